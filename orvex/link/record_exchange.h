// The two exchanges of the commands that carry a fixed-size record (access-control records, the
// card-identifier send configuration, the reader's lines): a record sent as the block the reader
// asks for, and a record received in a block behind a response.
#pragma once

#include <cstdint>

#include "link/byte_order.h"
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

}  // namespace orvex
