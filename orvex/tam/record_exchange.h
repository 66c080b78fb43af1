// The two exchanges every access-control command beyond the plain ones uses: a record sent as the
// block the reader asks for, and a record received in a block behind a response.
#pragma once

#include <cstdint>

#include "link/exchange.h"

namespace orvex {

// After the first answer of x: sends the record as a block of the length the reader's answer named,
// the record's bytes first and the checksum last, then judges the final answer. A named length too
// short to carry the record and its checksum would cut the record on the card, so it is refused as
// a broken answer with nothing sent.
VEL_STATUS send_record(Exchange &x, const uint8_t *record, uint8_t record_length);

// A whole block-out exchange of command with parameter 0 set: first answer, record, final answer.
VEL_STATUS write_record(VEL_HANDLE h, const Command &command, uint8_t param0, const uint8_t *record,
                        uint8_t record_length);

// The strict block-in exchange: the block behind a response echoing the command, holding at least
// record_length data bytes (a shorter block would leave the record made up of filler). The data
// are x.in_data() on success.
VEL_STATUS read_record(Exchange &x, uint8_t record_length);

inline uint16_t le16(const uint8_t *b) {
  return static_cast<uint16_t>(b[0] | b[1] << 8);
}
inline uint32_t le32(const uint8_t *b) {
  return b[0] | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}
inline void put_le16(uint8_t *b, uint16_t v) {
  b[0] = static_cast<uint8_t>(v);
  b[1] = static_cast<uint8_t>(v >> 8);
}
inline void put_le32(uint8_t *b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace orvex
