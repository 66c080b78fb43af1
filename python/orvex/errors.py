"""The one exception of the package: a library status other than VEL_OK."""

from __future__ import annotations

import threading

from . import _library

VEL_OK = 0x00
VEL_NO_CARD = 0x08
VEL_AUTH_ERROR = 0x0E
VEL_PARAMETERS_ERROR = 0x0F
VEL_READER_OPENING_ERROR = 0x54
VEL_READER_PORT_NOT_OPENED = 0x55
VEL_NDEF_MESSAGE_NOT_FOUND = 0x81
VEL_DEVICE_ALREADY_OPENED = 0x102

# VEL_Status2String answers in one static buffer.
_text_lock = threading.Lock()


def status_name(status: int) -> str:
    """The status's name as the library gives it ("VEL_NO_CARD"), "UNDEFINED ERROR" for a value
    without one."""
    with _text_lock:
        text = _library.load().VEL_Status2String(status & 0xFFFFFFFF)
    # The text reads "[0x08 (8)] VEL_NO_CARD".
    return text.decode("ascii", "replace").split("] ", 1)[-1]


class OrvexError(Exception):
    """A call of the library failed.

    Attributes:
        status: the VEL_STATUS value (8 for no card, 14 for a key that does not open the sector).
        name: its name from the library ("VEL_NO_CARD").
        operation: the export that gave it, or None.
        bytes_done: for linear reads and writes, the bytes that had completed; otherwise None.

    The text names the status and the operation only, never an argument, so a key handed to the
    failing call does not reach a log through the exception.
    """

    def __init__(self, status: int, operation: str | None = None, detail: str | None = None,
                 bytes_done: int | None = None) -> None:
        self.status = int(status)
        self.name = status_name(self.status)
        self.operation = operation
        self.detail = detail
        self.bytes_done = bytes_done
        text = f"{self.name} (status {self.status}, 0x{self.status:02X})"
        if operation:
            text = f"{operation}: {text}"
        if detail:
            text += f": {detail}"
        super().__init__(text)

    def __reduce__(self):  # keeps the attributes through pickling (multiprocessing, logging queues)
        return (type(self), (self.status, self.operation, self.detail, self.bytes_done))


def check(status: int, operation: str | None = None, bytes_done: int | None = None) -> None:
    """Raises OrvexError for any status but VEL_OK; operation names the call in the error's text."""
    if status != VEL_OK:
        raise OrvexError(status, operation, bytes_done=bytes_done)
