// One NDEF record between its decoded form and the bytes that stand on the card, in the record
// layout NFC Forum tags use (lengths most significant byte first).
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvex::ndef {

// Record header bits.
inline constexpr uint8_t kMessageBegin = 0x80;
inline constexpr uint8_t kMessageEnd = 0x40;
inline constexpr uint8_t kChunk = 0x20;
inline constexpr uint8_t kShortRecord = 0x10;
inline constexpr uint8_t kIdPresent = 0x08;
inline constexpr uint8_t kTnfMask = 0x07;

// The three buffers belong to the caller: read when encoding, written when decoding.
struct ndef_record {
  uint8_t header;
  uint8_t type_length;
  uint32_t payload_length;
  uint8_t id_length;
  const uint8_t *type;
  const uint8_t *id;
  const uint8_t *payload;
};

// Bytes the stored form of the record takes: 0 for TNF 0 (empty) and 7 (reserved), which have
// none; TNF 5 (unknown) and 6 (unchanged) carry no type, whatever type_length holds.
uint64_t encoded_length(const ndef_record &record);
// Writes the stored form; out must hold encoded_length(record) bytes. Returns that length.
uint32_t ndef_record_to_byte_array(const ndef_record &record, uint8_t *out);

// Bytes of the stored record that starts at b, from its header and length fields alone. False when
// the fields are not all within the available bytes or the record runs past them.
bool stored_record_size(const uint8_t *b, std::size_t available, uint32_t &size);

// Where a decoded record goes: type up to 255 bytes, ID up to 255, payload its stored length plus
// 25 (the longest URI prefix stands in for the one identifier code byte).
struct DecodeTarget {
  uint8_t *type;
  uint8_t *id;
  uint8_t *payload;
};
struct Decoded {
  uint8_t header;
  uint8_t type_length;
  uint32_t payload_length;
  uint8_t id_length;
};
// Decodes a stored record whose size stored_record_size has confirmed. A URI
// record (type "U") has its identifier code replaced by the prefix it stands for; one without a
// payload has no code and decodes to an empty payload.
Decoded ndef_record_from_byte_array(const uint8_t *b, const DecodeTarget &to);

// The URI prefix of an identifier code of the NFC Forum URI record type; empty for code 0 and for
// codes beyond the table.
const char *uri_prefix(uint8_t code);

}  // namespace orvex::ndef
