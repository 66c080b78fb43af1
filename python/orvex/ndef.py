"""NDEF records as plain objects: what a record holds and the URI or text it carries.

The library stores and reads the records; this module only decodes the two well-known record types
integrators meet most (URI "U" and text "T") and builds their payloads for writing.
"""

from __future__ import annotations

from dataclasses import dataclass

from ._exports import URI_PREFIXES

TNF_EMPTY = 0
TNF_WELL_KNOWN = 1
TNF_MEDIA = 2
TNF_ABSOLUTE_URI = 3
TNF_EXTERNAL = 4
TNF_UNKNOWN = 5
TNF_UNCHANGED = 6

# Text record status byte: bit 7 marks UTF-16 text, bits 0 to 5 the language code's length.
_UTF16 = 0x80
_LANG_LENGTH = 0x3F


@dataclass(frozen=True)
class NdefRecord:
    """One record as stored on the card.

    message is the message's number (from 1); tnf the type name format (0 to 7); type, id and
    payload the record's bytes. A URI record's payload comes with its identifier code already
    expanded by the library, so payload is the whole URI. uri is set for a well-known URI record,
    text and lang for a well-known text record whose payload decodes; otherwise they are None.
    """

    message: int
    tnf: int
    type: bytes
    id: bytes
    payload: bytes
    uri: str | None = None
    text: str | None = None
    lang: str | None = None


def decode(message: int, tnf: int, type_: bytes, id_: bytes, payload: bytes) -> NdefRecord:
    """A record with its URI or text decoded where it is a well-known URI or text record."""
    uri = text = lang = None
    if tnf == TNF_WELL_KNOWN and type_ == b"U":
        uri = payload.decode("utf-8", "replace")
    elif tnf == TNF_WELL_KNOWN and type_ == b"T":
        decoded = _decode_text(payload)
        if decoded is not None:
            text, lang = decoded
    return NdefRecord(message, tnf, type_, id_, payload, uri, text, lang)


def _decode_text(payload: bytes) -> tuple[str, str] | None:
    if not payload:
        return None
    status = payload[0]
    end = 1 + (status & _LANG_LENGTH)
    if end > len(payload):
        return None
    try:
        lang = payload[1:end].decode("ascii")
        body = payload[end:]
        # UTF-16 text without a byte order mark is big-endian.
        text = body.decode("utf-16" if body[:2] in (b"\xff\xfe", b"\xfe\xff") else "utf-16-be") \
            if status & _UTF16 else body.decode("utf-8")
    except UnicodeDecodeError:
        return None
    return text, lang


def uri_payload(uri: str) -> bytes:
    """A URI record's payload: the code of the longest prefix the URI starts with, then the rest."""
    if not isinstance(uri, str) or not uri:
        raise ValueError("a URI record wants a non-empty URI")
    matching = [code for code, prefix in enumerate(URI_PREFIXES) if uri.startswith(prefix)]
    code = max(matching, key=lambda c: len(URI_PREFIXES[c]))  # code 0, the empty prefix, always matches
    return bytes([code]) + uri[len(URI_PREFIXES[code]):].encode("utf-8")


def text_payload(text: str, lang: str = "en") -> bytes:
    """A text record's payload in UTF-8: status byte, language code, text."""
    if not isinstance(text, str):
        raise ValueError("a text record wants a str")
    try:
        code = lang.encode("ascii")
    except (AttributeError, UnicodeEncodeError):
        raise ValueError("the language code must be ASCII, such as 'en' or 'de-CH'") from None
    if not 1 <= len(code) <= _LANG_LENGTH:
        raise ValueError(f"the language code must be 1 to {_LANG_LENGTH} characters")
    return bytes([len(code)]) + code + text.encode("utf-8")
