"""orvex: the Orvex1x card reader library for Python.

    import orvex

    with orvex.open_reader() as reader:
        card = reader.card_id()
        print(card.uid.hex(), [r.uri for r in reader.ndef_records() if r.uri])

orvex.lib is the library itself (ctypes), every export typed from its table of exports: call any
of the 279 C functions directly, checking the status with orvex.check(). The reader layer
(open_reader, Reader) covers the common jobs and raises OrvexError for every failing status.

The library is found through ORVEX_LIBRARY (a path) when it is set; otherwise beside the package,
then by the system's search (libOrvex1x.so.1, libOrvex1x.so; Orvex1x.dll on Windows). It is
loaded on first use, so importing the package never fails for want of it.
"""

from __future__ import annotations

import ctypes

from . import ndef
from ._library import candidates as library_candidates
from ._library import path as library_path
from .errors import OrvexError, check, status_name
from .ndef import NdefRecord
from .reader import AUTH1A, AUTH1B, CardId, Reader, ReaderInfo, Right, Validity, open_reader, readers, version

__all__ = [
    "AUTH1A", "AUTH1B", "CardId", "NdefRecord", "OrvexError", "Reader", "ReaderInfo", "Right", "Validity",
    "check", "library_candidates", "library_path", "lib", "ndef", "open_reader", "readers", "status_name",
    "version",
]

lib: ctypes.CDLL


def __getattr__(name: str) -> object:
    # orvex.lib loads the library on first access.
    if name == "lib":
        from ._library import load

        return load()
    raise AttributeError(f"module 'orvex' has no attribute {name!r}")
