#!/usr/bin/python3
"""Writes the card dumps of this folder from NFC software packaged in Debian that this project did
not write: Qt's NFC module (python3-pyqt6.qtnfc) encodes the NDEF messages, libfreefare (libfreefare0)
encodes the NDEF TLVs and builds the MIFARE Application Directory with its CRC and the sector
trailers. The rest of each card (UID pages, capability container, Lock and Memory Control TLVs,
NULL TLVs, reserved bytes) is laid byte by byte as the NFC Forum Type 2 Tag and MIFARE Classic
NDEF mappings publish it. See README.md for what each dump holds.

    apt-get install python3-pyqt6.qtnfc libfreefare0
    /usr/bin/python3 make_dumps.py
"""
import ctypes
import os

from PyQt6.QtCore import QUrl
from PyQt6.QtNfc import QNdefMessage, QNdefNfcTextRecord, QNdefNfcUriRecord, QNdefRecord

here = os.path.dirname(os.path.abspath(__file__))
ff = ctypes.CDLL("libfreefare.so.0")


class MadAid(ctypes.Structure):
    _fields_ = [("application_code", ctypes.c_uint8), ("function_cluster_code", ctypes.c_uint8)]


ff.mad_new.restype = ctypes.c_void_p
ff.mad_new.argtypes = [ctypes.c_uint8]
ff.mad_set_aid.argtypes = [ctypes.c_void_p, ctypes.c_uint8, MadAid]
ff.mad_set_aid.restype = ctypes.c_int
ff.sector_0x00_crc8.argtypes = [ctypes.c_void_p]
ff.sector_0x00_crc8.restype = ctypes.c_uint8
ff.sector_0x10_crc8.argtypes = [ctypes.c_void_p]
ff.sector_0x10_crc8.restype = ctypes.c_uint8
ff.tlv_encode.restype = ctypes.POINTER(ctypes.c_uint8)
ff.tlv_encode.argtypes = [ctypes.c_uint8, ctypes.c_char_p, ctypes.c_uint16, ctypes.POINTER(ctypes.c_size_t)]
ff.mifare_classic_trailer_block.argtypes = [ctypes.c_char_p, ctypes.c_char_p] + [ctypes.c_uint8] * 5 + [ctypes.c_char_p]

NFCFORUM_KEY_A = bytes((ctypes.c_uint8 * 6).in_dll(ff, "mifare_classic_nfcforum_public_key_a"))
MAD_KEY_A = bytes((ctypes.c_uint8 * 6).in_dll(ff, "mad_public_key_a"))
NDEF_AID = MadAid.in_dll(ff, "mad_nfcforum_aid")
KEY_B = b"\xff" * 6


def tlv(value):
    """An NDEF Message TLV and the terminator behind it, as libfreefare encodes them."""
    n = ctypes.c_size_t()
    p = ff.tlv_encode(0x03, value, len(value), ctypes.byref(n))
    return bytes(p[: n.value])


# libfreefare takes each block's access condition with C1 as bit 0 and C3 as bit 2: 0 is 000
# (data open to both keys), 1 is 100 (data read with either key, written with key B), 6 is 011
# (trailer written with key B). These are the values its MAD and NDEF writers use.
def trailer(key_a, access, trailer_access, gpb):
    block = ctypes.create_string_buffer(16)
    ff.mifare_classic_trailer_block(block, key_a, *access, trailer_access, gpb, KEY_B)
    return block.raw


def message(*records):
    return bytes(QNdefMessage(list(records)).toByteArray())


def uri(text):
    r = QNdefNfcUriRecord()
    r.setUri(QUrl(text))
    return r


def text(t, locale):
    r = QNdefNfcTextRecord()
    r.setText(t)
    r.setLocale(locale)
    return r


def mime(kind, payload, record_id=b""):
    r = QNdefRecord()
    r.setTypeNameFormat(QNdefRecord.TypeNameFormat.Mime)
    r.setType(kind)
    r.setPayload(payload)
    if record_id:
        r.setId(record_id)
    return r


def pattern(n, seed):
    return bytes((seed + 7 * i) % 256 for i in range(n))


def classic(path, sectors, ndef_sectors, other_sectors, data):
    """A MIFARE Classic image: the directory from libfreefare, NDEF sectors holding `data` in sector
    order, sectors of another application, and every other sector in its transport state."""
    version = 2 if sectors > 16 else 1
    mad = ff.mad_new(version)
    for s in ndef_sectors:
        assert ff.mad_set_aid(mad, s, NDEF_AID) == 0
    for s in other_sectors:
        assert ff.mad_set_aid(mad, s, MadAid(0x48, 0x01)) == 0
    raw = ctypes.string_at(mad, 32 + 48)
    mad1 = bytearray(raw[:32])
    mad1[0] = ff.sector_0x00_crc8(mad)
    mad2 = bytearray(raw[32:80])
    mad2[0] = ff.sector_0x10_crc8(mad)

    def blocks(s):
        return 4 if s < 32 else 16

    image = bytearray()
    transport = b"\xff" * 6 + b"\xff\x07\x80\x69" + b"\xff" * 6
    rest = bytearray(data)
    for s in range(sectors):
        n = blocks(s)
        body = bytearray(16 * (n - 1))
        if s == 0:
            # Manufacturer block: UID, its check byte, SAK and ATQA.
            body[:8] = bytes([0x5C, 0x3A, 0x91, 0x0E, 0x5C ^ 0x3A ^ 0x91 ^ 0x0E, 0x08 if sectors == 16 else 0x18, 0x04, 0x00])
            body[16:48] = mad1
            t = trailer(MAD_KEY_A, (0, 1, 1), 6, 0xC0 | version)
        elif s == 16:
            body[:48] = mad2
            t = trailer(MAD_KEY_A, (1, 1, 1), 6, 0xC0 | version)
        elif s in ndef_sectors:
            take = rest[: len(body)]
            body[: len(take)] = take
            del rest[: len(body)]
            t = trailer(NFCFORUM_KEY_A, (0, 0, 0), 6, 0x40)
        elif s in other_sectors:
            body[:] = b"\x5a" * len(body)
            t = transport
        else:
            t = transport
        image += body + t
    assert not rest, "data does not fit the NDEF sectors"
    with open(os.path.join(here, path), "wb") as f:
        f.write(image)


def type2(path, pages, size_byte, area, access=0x00):
    """A Type 2 tag image: 7-byte UID with its check bytes, no lock bits, the capability container
    (access byte 0x00 read and write, 0x0F read only), then the area."""
    uid = bytes([0x04, 0x6F, 0x21, 0x8A, 0x52, 0x3B, 0x80])
    head = bytearray(16)
    head[0:3] = uid[0:3]
    head[3] = 0x88 ^ uid[0] ^ uid[1] ^ uid[2]
    head[4:8] = uid[3:7]
    head[8] = uid[3] ^ uid[4] ^ uid[5] ^ uid[6]
    head[9] = 0x48
    head[12:16] = bytes([0xE1, 0x10, size_byte, access])
    image = bytearray(pages * 4)
    image[:16] = head
    assert len(area) <= size_byte * 8
    image[16 : 16 + len(area)] = area
    with open(os.path.join(here, path), "wb") as f:
        f.write(image)


# 1 KB card: NDEF sectors 1 and 3 to 11 around sector 2 of another application; three records, the
# last one a long record (payload above 255 bytes), so the TLV takes the three-byte length form.
classic_1k = message(
    uri("https://www.example.org/orvex"),
    text("Zdravo svete", "sr"),
    mime(b"application/octet-stream", pattern(300, 11), b"blob"),
)
classic("classic1k_three_records.mfd", 16, [1] + list(range(3, 12)), [2], tlv(classic_1k))

# 4 KB card with a version 2 directory: NDEF sectors 1 to 15 and 17 to 39, a message across the
# second directory sector and into the 240-byte sectors.
classic_4k = message(mime(b"text/plain", pattern(1900, 3)), uri("tel:+381111234567"))
classic("classic4k_across_sector16.mfd", 40, list(range(1, 16)) + list(range(17, 40)), [], tlv(classic_4k))

# Type 2 tag of 48 bytes: one URI record.
ul = tlv(message(uri("http://nfc-forum.org")))
type2("type2_48_uri.bin", 16, 0x06, ul)

# Type 2 tag of 144 bytes: NULL TLV, Lock Control TLV, Memory Control TLV naming 8 reserved bytes
# at page 8 of 8-byte pages (area offset 48), then the message, whose bytes run on behind them.
small = message(text("Hello, world", "en"), uri("mailto:info@example.org"), mime(b"text/x-vcard", pattern(40, 5)))
area = bytearray(b"\x00" + bytes([0x01, 0x03, 0xA0, 0x10, 0x44]) + bytes([0x02, 0x03, 0x80, 0x08, 0x03]))
stream = area + tlv(small)
reserved_at = 48
laid = stream[:reserved_at] + b"\xa5" * 8 + stream[reserved_at:]
type2("type2_144_memory_control.bin", 48, 0x12, laid)

# Type 2 tag of 504 bytes: Lock Control TLV, two NULL TLVs, a message of short and long records.
ntag = message(uri("https://example.com/a/very/long/path/that/goes/on"), mime(b"image/x-test", pattern(280, 9)),
               text("kraj", "sr-Latn"))
type2("type2_504_lock_control.bin", 135, 0x3F, bytes([0x01, 0x03, 0x88, 0x08, 0x66, 0x00, 0x00]) + tlv(ntag))

# NTAG215- and NTAG216-class tags as they leave the chip maker: the capability container's size
# byte leaves out the last 8 bytes of the data area (0x3E for 504 bytes, 0x6D for 888), and a phone
# has written a message to them.
factory = message(uri("https://example.net/factory"), text("tvornica", "hr"))
type2("type2_504_factory_cc.bin", 135, 0x3E, tlv(factory))
type2("type2_888_factory_cc.bin", 231, 0x6D, tlv(message(mime(b"text/plain", pattern(600, 4)))))

# Type 2 tag of 48 bytes whose capability container grants reading only (byte 3 0x0F).
type2("type2_48_read_only.bin", 16, 0x06, tlv(message(uri("https://example.org/ro"))), access=0x0F)
