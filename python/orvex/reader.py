"""A reader as a Python object: open it, use it, close it; every failure raises OrvexError."""

from __future__ import annotations

import ctypes
import datetime
import threading
from dataclasses import dataclass
from types import TracebackType
from typing import Iterable

from . import _library, ndef
from .errors import (VEL_DEVICE_ALREADY_OPENED, VEL_NDEF_MESSAGE_NOT_FOUND, VEL_READER_OPENING_ERROR,
                     VEL_READER_PORT_NOT_OPENED, OrvexError, check)

AUTH1A = 0x60
AUTH1B = 0x61
_AUTH = {"A": AUTH1A, "B": AUTH1B, AUTH1A: AUTH1A, AUTH1B: AUTH1B}
KEY_SIZE = 6
BLOCK_SIZE = 16
UID_SIZE = 10
# The library's buffers for one NDEF record: type and ID up to 255 bytes, the payload with room for
# an expanded URI prefix.
_NDEF_FIELD = 255
_NDEF_PAYLOAD = 3385
# Right records the desk program writes.
RIGHT_RECORDS = range(1, 10)

# Reader records the library keeps for all readers of the process: ReaderOpenM has one record, and
# a device-list update closes every reader opened from the list. The library takes no locks, so the
# package serialises these calls, and NDEF calls, which share the library's directory image.
_records_lock = threading.RLock()
_ndef_lock = threading.Lock()
_implicit_in_use = False
_list_in_use = 0
_list_ready = False

_U8 = ctypes.c_uint8


def _range(name: str, value: int, top: int) -> int:
    if isinstance(value, bool) or not isinstance(value, int) or not 0 <= value <= top:
        raise ValueError(f"{name} must be an integer from 0 to {top}, got {value!r}")
    return value


def _bytes(name: str, data: bytes | bytearray | memoryview, size: int | None = None) -> bytes:
    if not isinstance(data, (bytes, bytearray, memoryview)):
        raise ValueError(f"{name} must be bytes")
    data = bytes(data)
    if size is not None and len(data) != size:
        raise ValueError(f"{name} must be {size} bytes, got {len(data)}")
    return data


def _buffer(data: bytes) -> ctypes.Array:
    return (_U8 * max(len(data), 1)).from_buffer_copy(data.ljust(1, b"\0"))


@dataclass(frozen=True)
class CardId:
    """The card in the reader's field: its whole UID and the reader's card-type byte (0x21 for a
    MIFARE Classic 1K, for instance)."""

    uid: bytes
    card_type: int


@dataclass(frozen=True)
class ReaderInfo:
    """One entry of the device list."""

    index: int
    serial: int
    description: str
    reader_type: int
    ftdi_serial: str
    ftdi_description: str


@dataclass(frozen=True)
class Right:
    """An access right: the door readers first_reader to last_reader may be passed daily from start
    to end on the days flagged in days (seven flags, day 1 first)."""

    first_reader: int
    last_reader: int
    start: datetime.time
    end: datetime.time
    days: tuple[bool, bool, bool, bool, bool, bool, bool] = (True,) * 7


@dataclass(frozen=True)
class Validity:
    """The card's period of validity, to the minute."""

    begin: datetime.datetime
    end: datetime.datetime


def version() -> str:
    """The library's version, such as "3.4.3"."""
    value = _library.load().GetDllVersion()
    return f"{value >> 16 & 0xFF}.{value >> 8 & 0xFF}.{value & 0xFF}"


def _update_list() -> int:
    global _list_ready
    if _list_in_use:
        # An update would close the readers opened from the list under their owners.
        raise OrvexError(VEL_DEVICE_ALREADY_OPENED, "ReaderList_UpdateAndGetCount",
                         "close the readers opened by index or serial before listing again")
    count = ctypes.c_uint32()
    check(_library.load().ReaderList_UpdateAndGetCount(ctypes.byref(count)), "ReaderList_UpdateAndGetCount")
    _list_ready = True
    return count.value


def _list_entry(lib: ctypes.CDLL, index: int) -> ReaderInfo:
    serial, reader_type = ctypes.c_uint32(), ctypes.c_uint32()
    description = (_U8 * 8)()
    ftdi_serial, ftdi_description = ctypes.c_char_p(), ctypes.c_char_p()
    check(lib.ReaderList_GetSerialByIndex(index, ctypes.byref(serial)), "ReaderList_GetSerialByIndex")
    check(lib.ReaderList_GetSerialDescriptionByIndex(index, description), "ReaderList_GetSerialDescriptionByIndex")
    check(lib.ReaderList_GetTypeByIndex(index, ctypes.byref(reader_type)), "ReaderList_GetTypeByIndex")
    check(lib.ReaderList_GetFTDISerialByIndex(index, ctypes.byref(ftdi_serial)), "ReaderList_GetFTDISerialByIndex")
    check(lib.ReaderList_GetFTDIDescriptionByIndex(index, ctypes.byref(ftdi_description)),
          "ReaderList_GetFTDIDescriptionByIndex")
    return ReaderInfo(index, serial.value, bytes(description).rstrip(b"\0").decode("latin-1"), reader_type.value,
                      (ftdi_serial.value or b"").decode("latin-1"), (ftdi_description.value or b"").decode("latin-1"))


def readers() -> list[ReaderInfo]:
    """Lists the attached readers, asking each for its serial number, description and type.

    Takes seconds per device that does not answer. Refused with VEL_DEVICE_ALREADY_OPENED while a
    reader opened by index or serial is open, since a new list closes those readers."""
    with _records_lock:
        count = _update_list()
        lib = _library.load()
        return [_list_entry(lib, i) for i in range(count)]


def open_reader(index: int | None = None, serial: int | None = None) -> Reader:
    """Opens a reader and returns it; use it in a with statement so it is closed on exit.

    With neither argument, the first attached reader that answers. With index, entry index of the
    device list; with serial, the listed reader with that serial number (VEL_READER_OPENING_ERROR
    when none has it). Several readers may be open at once when opened by index or serial; a
    second reader opened without arguments is refused while the first is open.
    """
    global _implicit_in_use, _list_in_use
    if index is not None and serial is not None:
        raise ValueError("give index or serial, not both")
    lib = _library.load()
    handle = ctypes.c_void_p()
    with _records_lock:
        if index is None and serial is None:
            if _implicit_in_use:
                # ReaderOpenM reuses its one record: a second open would close the first reader.
                raise OrvexError(VEL_DEVICE_ALREADY_OPENED, "ReaderOpenM",
                                 "a reader opened without index or serial is still open")
            check(lib.ReaderOpenM(ctypes.byref(handle)), "ReaderOpenM")
            _implicit_in_use = True
            return Reader(handle.value, from_list=False)
        # The list is rebuilt only while none of its readers is open; otherwise its entries stand.
        count = _listed_count(lib) if _list_in_use and _list_ready else _update_list()
        if serial is not None:
            _range("serial", serial, 0xFFFFFFFF)
            found = [i for i in range(count) if _list_entry(lib, i).serial == serial]
            if not found:
                raise OrvexError(VEL_READER_OPENING_ERROR, "open_reader", f"no reader with serial {serial:08X}")
            index = found[0]
        _range("index", index, 0x7FFFFFFF)
        check(lib.ReaderList_OpenByIndex(index, ctypes.byref(handle)), "ReaderList_OpenByIndex")
        _list_in_use += 1
        return Reader(handle.value, from_list=True)


def _listed_count(lib: ctypes.CDLL) -> int:
    # The list's length without rebuilding it: entries answer until the first index out of range.
    serial = ctypes.c_uint32()
    count = 0
    while lib.ReaderList_GetSerialByIndex(count, ctypes.byref(serial)) == 0:
        count += 1
    return count


class Reader:
    """An open reader. Obtain one from open_reader(); close it with close() or a with statement.

    Card-memory methods take the sector key in one of three ways: key (6 bytes, sent with the
    command), key_index (a key slot stored in the reader), or neither, in which case the reader
    picks a stored key by its automatic key mode akm (1 or 2). auth names key "A" or "B" of the
    sector (or AUTH1A, AUTH1B). Every failing status raises OrvexError; nothing returns a status code.
    """

    def __init__(self, handle: int | None, *, from_list: bool) -> None:
        self._handle = handle
        self._from_list = from_list
        self._lib = _library.load()

    @property
    def handle(self) -> int:
        """The library's VEL_HANDLE, for calling the M forms of orvex.lib directly."""
        if self._handle is None:
            raise OrvexError(VEL_READER_PORT_NOT_OPENED, None, "the reader is closed")
        return self._handle

    @property
    def closed(self) -> bool:
        """True once the reader is closed."""
        return self._handle is None

    def close(self) -> None:
        """Closes the reader; closing a closed reader does nothing."""
        global _implicit_in_use, _list_in_use
        if self._handle is None:
            return
        with _records_lock:
            handle, self._handle = self._handle, None
            if self._from_list:
                _list_in_use -= 1
            else:
                _implicit_in_use = False
            # The library marks the record closed whatever the driver says.
            check(self._lib.ReaderCloseM(handle), "ReaderCloseM")

    def __enter__(self) -> Reader:
        return self

    def __exit__(self, kind: type[BaseException] | None, error: BaseException | None,
                 trace: TracebackType | None) -> None:
        try:
            self.close()
        except OrvexError:
            if kind is None:
                raise  # a failed close shows, unless it would hide the error already on its way

    def __del__(self) -> None:
        try:
            self.close()
        except Exception:
            pass

    def __repr__(self) -> str:
        return f"<orvex.Reader {'closed' if self._handle is None else 'open'}>"

    def _call(self, name: str, *args: object) -> None:
        check(getattr(self._lib, name)(self.handle, *args), name)

    def _keyed(self, operation: str, args: tuple, key: bytes | None, key_index: int | None, akm: int,
               auth: str | int) -> tuple[str, tuple]:
        """The export and arguments for a card-memory operation in the key mode the caller chose."""
        if auth not in _AUTH:
            raise ValueError("auth must be 'A' or 'B'")
        args = (*args, _AUTH[auth])
        if key is not None and key_index is not None:
            raise ValueError("give key or key_index, not both")
        if key is not None:
            return f"{operation}_PKM", (*args, _buffer(_bytes("key", key, KEY_SIZE)))
        if key_index is not None:
            return f"{operation}M", (*args, _range("key_index", key_index, 0xFF))
        if akm not in (1, 2):
            raise ValueError("akm must be 1 or 2")
        return f"{operation}_AKM{akm}M", args

    # ---- card -----------------------------------------------------------------------------------

    def card_id(self) -> CardId:
        """The card in the field: its UID and type. OrvexError status 8 (VEL_NO_CARD) without one."""
        card_type, size = _U8(), _U8()
        uid = (_U8 * UID_SIZE)()
        self._call("GetCardIdExM", ctypes.byref(card_type), uid, ctypes.byref(size))
        return CardId(bytes(uid)[: size.value], card_type.value)

    def block_read(self, block: int, key: bytes | None = None, key_index: int | None = None, auth: str | int = "A",
                   *, akm: int = 1) -> bytes:
        """Reads the 16 bytes of block number block (counted over the whole card)."""
        data = (_U8 * BLOCK_SIZE)()
        name, args = self._keyed("BlockRead", (data, _range("block", block, 0xFF)), key, key_index, akm, auth)
        self._call(name, *args)
        return bytes(data)

    def block_write(self, block: int, data: bytes, key: bytes | None = None, key_index: int | None = None,
                    auth: str | int = "A", *, akm: int = 1) -> None:
        """Writes 16 bytes to block number block. Sector trailers are refused by the reader."""
        buffer = _buffer(_bytes("data", data, BLOCK_SIZE))
        name, args = self._keyed("BlockWrite", (buffer, _range("block", block, 0xFF)), key, key_index, akm, auth)
        self._call(name, *args)

    def linear_read(self, address: int, length: int, key: bytes | None = None, key_index: int | None = None,
                    auth: str | int = "A", *, akm: int = 1) -> bytes:
        """Reads length bytes from address of the linear data space (the data blocks only).

        On failure the OrvexError's bytes_done counts the bytes that had been read."""
        _range("address", address, 0xFFFF)
        _range("length", length, 0xFFFF)
        data, done = (_U8 * max(length, 1))(), ctypes.c_uint16()
        name, args = self._keyed("LinearRead", (data, address, length, ctypes.byref(done)), key, key_index, akm,
                                 auth)
        check(getattr(self._lib, name)(self.handle, *args), name, bytes_done=done.value)
        return bytes(data)[:length]

    def linear_write(self, address: int, data: bytes, key: bytes | None = None, key_index: int | None = None,
                     auth: str | int = "A", *, akm: int = 1) -> None:
        """Writes data at address of the linear data space.

        On failure the OrvexError's bytes_done counts the bytes already on the card (they stay)."""
        data = _bytes("data", data)
        _range("address", address, 0xFFFF)
        _range("data length", len(data), 0xFFFF)
        done = ctypes.c_uint16()
        name, args = self._keyed("LinearWrite", (_buffer(data), address, len(data), ctypes.byref(done)), key,
                                 key_index, akm, auth)
        check(getattr(self._lib, name)(self.handle, *args), name, bytes_done=done.value)

    # ---- NDEF -----------------------------------------------------------------------------------

    def ndef_records(self) -> list[ndef.NdefRecord]:
        """Every record of every NDEF message on the card, in order, decoded."""
        messages, records, empty = _U8(), _U8(), _U8()
        per_message = (_U8 * 256)()
        out: list[ndef.NdefRecord] = []
        with _ndef_lock:
            self._call("get_ndef_record_countM", ctypes.byref(messages), ctypes.byref(records), per_message,
                       ctypes.byref(empty))
            for message in range(1, messages.value + 1):
                for number in range(1, 256):
                    record = self._read_ndef(message, number)
                    if record is None:
                        break
                    out.append(record)
        return out

    def _read_ndef(self, message: int, number: int) -> ndef.NdefRecord | None:
        tnf, type_length, id_length, payload_length = _U8(), _U8(), _U8(), ctypes.c_uint32()
        type_, id_, payload = (_U8 * _NDEF_FIELD)(), (_U8 * _NDEF_FIELD)(), (_U8 * _NDEF_PAYLOAD)()
        status = self._lib.read_ndef_recordM(self.handle, message, number, ctypes.byref(tnf), type_,
                                             ctypes.byref(type_length), id_, ctypes.byref(id_length), payload,
                                             ctypes.byref(payload_length))
        if status == VEL_NDEF_MESSAGE_NOT_FOUND:
            return None
        check(status, "read_ndef_recordM")
        return ndef.decode(message, tnf.value, bytes(type_)[: type_length.value], bytes(id_)[: id_length.value],
                           bytes(payload)[: payload_length.value])

    def ndef_write(self, tnf: int, type_: bytes, payload: bytes, id_: bytes = b"", message: int = 1) -> None:
        """Appends a record to NDEF message message, formatting the card for NDEF first if it is not."""
        _range("tnf", tnf, 7)
        type_, id_, payload = _bytes("type", type_), _bytes("id", id_), _bytes("payload", payload)
        _range("type length", len(type_), 0xFF)
        _range("id length", len(id_), 0xFF)
        _range("message", message, 0xFF)
        formatted = _U8()
        with _ndef_lock:
            self._call("write_ndef_recordM", message, ctypes.byref(_U8(tnf)), _buffer(type_),
                       ctypes.byref(_U8(len(type_))), _buffer(id_), ctypes.byref(_U8(len(id_))), _buffer(payload),
                       ctypes.byref(ctypes.c_uint32(len(payload))), ctypes.byref(formatted))

    def ndef_write_uri(self, uri: str, message: int = 1) -> None:
        """Appends a URI record ("https://example.com/room/12") to NDEF message message."""
        self.ndef_write(ndef.TNF_WELL_KNOWN, b"U", ndef.uri_payload(uri), message=message)

    def ndef_write_text(self, text: str, lang: str = "en", message: int = 1) -> None:
        """Appends a UTF-8 text record in language lang to NDEF message message."""
        self.ndef_write(ndef.TNF_WELL_KNOWN, b"T", ndef.text_payload(text, lang), message=message)

    def ndef_erase(self, message: int = 1) -> None:
        """Erases every record of NDEF message message, leaving it empty."""
        with _ndef_lock:
            self._call("erase_all_ndef_recordsM", _range("message", message, 0xFF))

    def ndef_format(self) -> None:
        """Formats the card for NDEF with one empty message; any earlier message is gone."""
        with _ndef_lock:
            self._call("ndef_card_initializationM")

    # ---- access-control records -----------------------------------------------------------------

    def rights(self, numbers: Iterable[int] = RIGHT_RECORDS) -> dict[int, Right]:
        """The card's right records by number (1 to 9 by default), erased records left out.

        Raises ValueError for a record whose times are not clock times."""
        out: dict[int, Right] = {}
        for number in numbers:
            first, last = ctypes.c_uint16(), ctypes.c_uint16()
            times = [_U8() for _ in range(4)]
            days = (_U8 * 7)()
            self._call("tam_get_right_recordM", _range("record number", number, 0xFF), ctypes.byref(first),
                       ctypes.byref(last), *(ctypes.byref(t) for t in times), days)
            # An erased record reads as readers 65535 to 65535.
            if first.value == 0xFFFF and last.value == 0xFFFF:
                continue
            h1, m1, h2, m2 = (t.value for t in times)
            try:
                start, end = datetime.time(h1, m1), datetime.time(h2, m2)
            except ValueError:
                raise ValueError(f"right record {number} holds the times {h1}:{m1:02} to {h2}:{m2:02}") from None
            out[number] = Right(first.value, last.value, start, end, tuple(bool(d) for d in days))
        return out

    def set_right(self, number: int, right: Right) -> None:
        """Writes right record number (the desk program uses 1 to 9)."""
        _range("record number", number, 0xFF)
        _range("first_reader", right.first_reader, 0xFFFF)
        _range("last_reader", right.last_reader, 0xFFFF)
        if right.first_reader > right.last_reader:
            raise ValueError("first_reader must not be above last_reader")
        if len(right.days) != 7:
            raise ValueError("days holds seven flags")
        days = (_U8 * 7)(*(1 if d else 0 for d in right.days))
        self._call("tam_set_right_recordM", number, right.first_reader, right.last_reader, right.start.hour,
                   right.start.minute, right.end.hour, right.end.minute, days)

    def erase_right(self, number: int) -> None:
        """Erases right record number."""
        self._call("tam_erase_right_recordM", _range("record number", number, 0xFF))

    def validity(self) -> Validity | None:
        """The card's period of validity; None while the record holds no date (a blank record).

        Raises ValueError for a record whose bytes are not a date and time."""
        fields = [_U8() for _ in range(10)]
        self._call("tam_get_validate_recordM", *(ctypes.byref(f) for f in fields))
        raw = [f.value for f in fields]
        if all(v == 0xFF for v in raw) or not any(raw):
            return None
        try:
            begin = datetime.datetime(2000 + raw[0], *raw[1:5])
            end = datetime.datetime(2000 + raw[5], *raw[6:10])
        except ValueError:
            raise ValueError(f"the validity record holds no date: {bytes(raw).hex(' ')}") from None
        return Validity(begin, end)

    def set_validity(self, begin: datetime.datetime, end: datetime.datetime) -> None:
        """Writes the card's period of validity (years 2000 to 2255, to the minute)."""
        if end < begin:
            raise ValueError("the period ends before it begins")
        fields = []
        for moment in (begin, end):
            if not 2000 <= moment.year <= 2255:
                raise ValueError(f"a year travels as year - 2000 in one byte: 2000 to 2255, got {moment.year}")
            fields += [moment.year - 2000, moment.month, moment.day, moment.hour, moment.minute]
        self._call("tam_set_validate_recordM", *fields)

    # ---- reader ---------------------------------------------------------------------------------

    def signal(self, light: int, sound: int) -> None:
        """Makes the reader signal with light mode light and sound mode sound (values the reader
        defines; the desk program shows success with light 4, failure with light 2, sound 0)."""
        self._call("ReaderUISignalM", _range("light", light, 0xFF), _range("sound", sound, 0xFF))
