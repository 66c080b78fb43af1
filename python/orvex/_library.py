"""Finding and loading Orvex1x, with every export typed from the generated table."""

from __future__ import annotations

import ctypes
import os
import sys
import threading
from pathlib import Path

from ._exports import EXPORTS

if sys.platform == "win32":
    _NAMES = ("Orvex1x.dll",)
    # 32-bit Windows exports use stdcall; on 64-bit Windows WinDLL and CDLL are the same.
    _Loader = ctypes.WinDLL  # type: ignore[attr-defined]
else:
    # The versioned name first: it is what an installed library answers to; the plain name is what
    # a build tree holds.
    _NAMES = ("libOrvex1x.so.1", "libOrvex1x.so")
    _Loader = ctypes.CDLL

_lock = threading.Lock()
_library: ctypes.CDLL | None = None


def candidates() -> list[str]:
    """The places tried, in order: ORVEX_LIBRARY alone when it is set; otherwise the package's own
    folder, the folder holding the package (an installed layout that ships the library beside it),
    and last the bare names for the system's own search."""
    named = os.environ.get("ORVEX_LIBRARY")
    if named:
        return [named]
    package = Path(__file__).resolve().parent
    found = [str(folder / name) for folder in (package, package.parent) for name in _NAMES
             if (folder / name).is_file()]
    return found + list(_NAMES)


def _typed(library: ctypes.CDLL) -> ctypes.CDLL:
    for name, (restype, argtypes) in EXPORTS.items():
        function = getattr(library, name)
        function.restype = restype
        function.argtypes = argtypes
    return library


def load() -> ctypes.CDLL:
    """The loaded library with restype and argtypes set on every export; loaded once.

    Raises OSError naming every place tried when none gives the library, or when the library found
    lacks an export the table names (an older build)."""
    global _library
    with _lock:
        if _library is None:
            failures = []
            for place in candidates():
                try:
                    library = _Loader(place)
                except OSError as error:
                    failures.append(f"  {place}: {error}")
                    continue
                try:
                    _library = _typed(library)
                except AttributeError as error:
                    raise OSError(f"{place} is not a complete Orvex1x library: {error}") from None
                break
            else:
                raise OSError("cannot load the Orvex1x library; set ORVEX_LIBRARY to its path. Tried:\n"
                              + "\n".join(failures))
        return _library


def path() -> str:
    """The file the library was loaded from (or the name the system resolved)."""
    return load()._name
