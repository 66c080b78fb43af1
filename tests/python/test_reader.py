"""The reader layer against orvex-readersim: main paths, statuses raised, input refused early."""

from __future__ import annotations

import datetime
import pickle
import traceback

import pytest

import orvex
from conftest import UID

TRANSPORT_KEY = b"\xff" * 6
WRONG_KEY = bytes.fromhex("A0A1A2A3A4A5")


def test_open_reader_reads_the_uid(reader: orvex.Reader) -> None:
    card = reader.card_id()
    assert card == orvex.CardId(bytes.fromhex(UID), 0x21)


def test_no_card_raises_status_8(sim, reader: orvex.Reader) -> None:
    assert sim.command("remove").startswith("OK")
    with pytest.raises(orvex.OrvexError) as caught:
        reader.card_id()
    assert (caught.value.status, caught.value.name, caught.value.operation) == (8, "VEL_NO_CARD", "GetCardIdExM")


def test_blocks_written_and_read_under_each_key_mode(reader: orvex.Reader) -> None:
    data = bytes(range(16))
    reader.block_write(4, data, key=TRANSPORT_KEY)
    assert reader.block_read(4, key=TRANSPORT_KEY) == data
    # A key slot of the reader, filled through the raw library with the reader's handle.
    import ctypes

    slot = (ctypes.c_uint8 * 6)(*TRANSPORT_KEY)
    orvex.check(orvex.lib.ReaderKeyWriteM(reader.handle, slot, 3), "ReaderKeyWriteM")
    assert reader.block_read(4, key_index=3) == data


def test_linear_data_round_trip(reader: orvex.Reader) -> None:
    data = bytes(i * 7 & 0xFF for i in range(300))  # more than one 184-byte chunk, across sectors
    reader.linear_write(40, data, key=TRANSPORT_KEY)
    assert reader.linear_read(40, 300, key=TRANSPORT_KEY) == data
    assert reader.linear_read(0, 0, key=TRANSPORT_KEY) == b""


@pytest.mark.parametrize("call", [
    lambda r: r.block_read(4, key=WRONG_KEY),
    lambda r: r.block_write(4, bytes(16), key=WRONG_KEY, auth="B"),
    lambda r: r.linear_read(0, 64, key=WRONG_KEY),
    lambda r: r.linear_write(0, bytes(64), key=WRONG_KEY),
], ids=["block read", "block write", "linear read", "linear write"])
def test_a_wrong_key_raises_14_and_its_text_never_shows_the_key(reader: orvex.Reader, call) -> None:
    with pytest.raises(orvex.OrvexError) as caught:
        call(reader)
    error = caught.value
    assert (error.status, error.name) == (14, "VEL_AUTH_ERROR")
    shown = "".join(traceback.format_exception(error)) + repr(error) + repr(error.args) + repr(vars(error))
    for form in (WRONG_KEY.hex(), WRONG_KEY.hex().upper(), WRONG_KEY.hex(" "), repr(WRONG_KEY),
                 repr(list(WRONG_KEY)), "160, 161"):
        assert form not in shown
    # The attributes survive pickling, as for an error handed to another process.
    copy = pickle.loads(pickle.dumps(error))
    assert (copy.status, copy.name, copy.operation, str(copy)) == (14, error.name, error.operation, str(error))


def test_a_key_of_the_wrong_size_is_refused_without_showing_it(sim, reader: orvex.Reader) -> None:
    sim.command("log clear")
    with pytest.raises(ValueError) as caught:
        reader.block_read(4, key=WRONG_KEY[:5])
    assert "5 bytes" in str(caught.value) or "got 5" in str(caught.value)
    assert WRONG_KEY[:5].hex() not in str(caught.value) and repr(WRONG_KEY[:5]) not in str(caught.value)
    assert sim.listing("log") == []


@pytest.mark.parametrize("call, complaint", [
    (lambda r: r.block_read(256, key=TRANSPORT_KEY), "block"),
    (lambda r: r.block_read(-1, key=TRANSPORT_KEY), "block"),
    (lambda r: r.block_read(4, key=TRANSPORT_KEY, key_index=0), "not both"),
    (lambda r: r.block_read(4, key_index=256), "key_index"),
    (lambda r: r.block_read(4, auth="C"), "auth"),
    (lambda r: r.block_read(4, akm=3), "akm"),
    (lambda r: r.block_write(4, bytes(15), key=TRANSPORT_KEY), "16 bytes"),
    (lambda r: r.block_write(4, "text", key=TRANSPORT_KEY), "bytes"),
    (lambda r: r.linear_read(65536, 1), "address"),
    (lambda r: r.linear_write(0, bytes(65536)), "data length"),
    (lambda r: r.signal(256, 0), "light"),
    (lambda r: r.ndef_write_uri(""), "URI"),
    (lambda r: r.ndef_write_text("t", lang=""), "language"),
    (lambda r: r.ndef_write_text("t", lang="ü"), "ASCII"),
    (lambda r: r.set_right(1, orvex.Right(70000, 70000, datetime.time(8), datetime.time(9))), "first_reader"),
    (lambda r: r.set_right(1, orvex.Right(5, 4, datetime.time(8), datetime.time(9))), "above"),
    (lambda r: r.set_validity(datetime.datetime(2030, 1, 1), datetime.datetime(2029, 1, 1)), "ends before"),
    (lambda r: r.set_validity(datetime.datetime(1999, 1, 1), datetime.datetime(2029, 1, 1)), "2000 to 2255"),
], ids=lambda v: v if isinstance(v, str) else "")
def test_out_of_range_input_is_refused_before_anything_is_sent(sim, reader: orvex.Reader, call,
                                                                complaint: str) -> None:
    # ctypes would cut block 256 to block 0 and write the wrong block; the layer refuses it.
    sim.command("log clear")
    with pytest.raises(ValueError, match=complaint):
        call(reader)
    assert sim.listing("log") == []


def test_ndef_uri_and_text_records(reader: orvex.Reader) -> None:
    # The card is in its factory state: the first write formats it for NDEF.
    reader.ndef_write_uri("https://www.example.com/room/12")
    reader.ndef_write_text("Zimmer 12 – Süd", lang="de")
    records = reader.ndef_records()
    assert [(r.message, r.tnf, r.type, r.uri, r.text, r.lang) for r in records] == [
        (1, 1, b"U", "https://www.example.com/room/12", None, None),
        (1, 1, b"T", None, "Zimmer 12 – Süd", "de"),
    ]
    reader.ndef_erase()
    assert reader.ndef_records() == []


def test_access_rights_and_validity(reader: orvex.Reader) -> None:
    right = orvex.Right(12, 14, datetime.time(7, 30), datetime.time(23, 59),
                        (True, True, True, True, True, False, False))
    reader.set_right(2, right)
    assert reader.rights() == {2: right}
    reader.erase_right(2)
    assert reader.rights() == {}
    assert reader.validity() is None  # a blank record
    period = orvex.Validity(datetime.datetime(2026, 12, 17, 14, 0), datetime.datetime(2026, 12, 20, 11, 0))
    reader.set_validity(period.begin, period.end)
    assert reader.validity() == period


def test_access_records_without_a_card_raise_8(sim, reader: orvex.Reader) -> None:
    sim.command("remove")
    for call in (reader.rights, reader.validity, lambda: reader.erase_right(1)):
        with pytest.raises(orvex.OrvexError) as caught:
            call()
        assert caught.value.status == 8


def test_signal_reaches_the_reader(sim, reader: orvex.Reader) -> None:
    reader.signal(4, 0)
    assert sim.listing("signals")[-1:] == ["04 00"]


def test_a_silent_reader_raises_and_the_reader_serves_again_afterwards(sim, reader: orvex.Reader) -> None:
    sim.command("fault silent")
    with pytest.raises(orvex.OrvexError) as caught:
        reader.card_id()
    assert caught.value.name == "VEL_COMMUNICATION_BREAK"
    sim.command("fault clear")
    assert reader.card_id().uid == bytes.fromhex(UID)


def test_reader_lifecycle(sim) -> None:
    with orvex.open_reader() as first:
        # ReaderOpenM has one record: a second open would close the first reader under its owner.
        with pytest.raises(orvex.OrvexError) as caught:
            orvex.open_reader()
        assert caught.value.name == "VEL_DEVICE_ALREADY_OPENED"
        assert first.card_id().uid == bytes.fromhex(UID)
    assert first.closed
    first.close()  # a second close does nothing
    with pytest.raises(orvex.OrvexError):
        first.card_id()
    with orvex.open_reader() as again:
        assert again.card_id().card_type == 0x21


def test_exit_keeps_the_callers_exception(sim) -> None:
    with pytest.raises(KeyError):
        with orvex.open_reader():
            raise KeyError("the caller's")


def test_list_and_open_by_index_and_serial(sim) -> None:
    [entry] = orvex.readers()
    assert (entry.index, entry.serial, entry.description, entry.reader_type) == (0, 0x162E, "SIM00001", 0x01020304)
    with orvex.open_reader(index=0) as r:
        assert r.card_id().uid == bytes.fromhex(UID)
        # A new list would close this reader: refused while it is open.
        with pytest.raises(orvex.OrvexError) as caught:
            orvex.readers()
        assert caught.value.name == "VEL_DEVICE_ALREADY_OPENED"
    with orvex.open_reader(serial=0x162E) as r:
        assert r.card_id().uid == bytes.fromhex(UID)
    with pytest.raises(orvex.OrvexError) as caught:
        orvex.open_reader(serial=0x1234)
    assert caught.value.name == "VEL_READER_OPENING_ERROR"
    with pytest.raises(orvex.OrvexError) as caught:
        orvex.open_reader(index=5)
    assert caught.value.name == "VEL_DEVICE_INDEX_OUT_OF_BOUND"
    with pytest.raises(ValueError):
        orvex.open_reader(index=0, serial=0x162E)


def test_no_reader_attached_raises(monkeypatch) -> None:
    monkeypatch.setenv("ORVEX_SERIAL_PORTS", "/nonexistent/port")
    with pytest.raises(orvex.OrvexError) as caught:
        orvex.open_reader()
    assert caught.value.name == "VEL_READER_OPENING_ERROR"
    assert orvex.readers() == []


@pytest.mark.parametrize("uri, payload", [
    ("https://www.example.com", b"\x02example.com"),  # the longest prefix, not "https://"
    ("https://example.com", b"\x04example.com"),
    ("tel:+3851234", b"\x05+3851234"),
    ("urn:epc:id:sgtin:1", b"\x1esgtin:1"),
    ("urn:x", b"\x13x"),
    ("door://12", b"\x00door://12"),
    ("https://", b"\x04"),
])
def test_uri_payloads_take_the_code_of_the_longest_prefix(uri: str, payload: bytes) -> None:
    assert orvex.ndef.uri_payload(uri) == payload


@pytest.mark.parametrize("payload, text, lang", [
    (b"\x02enHello", "Hello", "en"),
    (b"\x05de-CHGr\xc3\xbcezi", "Grüezi", "de-CH"),
    (b"\x82en" + "Süd".encode("utf-16"), "Süd", "en"),       # UTF-16 with its byte order mark
    (b"\x82en" + "Süd".encode("utf-16-be"), "Süd", "en"),    # UTF-16 without one: big-endian
    (b"\x02en", "", "en"),
    (b"\x09en", None, None),                                  # language longer than the payload
    (b"\x02en\xff\xfe\xfd", None, None),                     # not UTF-8
    (b"", None, None),
])
def test_text_records_decode_or_stay_undecoded(payload: bytes, text, lang) -> None:
    record = orvex.ndef.decode(1, orvex.ndef.TNF_WELL_KNOWN, b"T", b"", payload)
    assert (record.text, record.lang, record.payload) == (text, lang, payload)


def test_only_well_known_records_are_decoded() -> None:
    record = orvex.ndef.decode(1, orvex.ndef.TNF_MEDIA, b"U", b"", b"https://x")
    assert (record.uri, record.text) == (None, None)
