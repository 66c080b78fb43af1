// Reading and changing the TLVs and records of an NDEF area in memory, as the NFC Forum Type 2 Tag
// TLVs lay them out: no card access here. Every scan stays inside the area; a length that points
// past it ends the scan with VEL_WRONG_NDEF_CARD_FORMAT.
#pragma once

#include <cstdint>

#include "ndef/area.h"
#include "orvex/orvex.h"

namespace orvex::ndef {

// Takes the reserved area named by a Memory Control TLV ahead of the first NDEF message out of the
// image, so that TLVs and records run on across it as the tag format requires; the writes of the
// area map back around it.
VEL_STATUS drop_reserved_area(Area &area);

// An NDEF Message TLV: where it starts, its header size (2, or 4 for the three-byte length form)
// and the length of its value.
struct MessageTlv {
  uint16_t position;
  uint8_t header;
  uint16_t length;
};
// The n-th NDEF message, counting from 1 (0 selects the first); VEL_NDEF_MESSAGE_NOT_FOUND when
// the scan ends before it.
VEL_STATUS find_message(const Area &area, uint8_t number, MessageTlv &message);

// The stored bytes of record `record` (from 1) of message `message`.
VEL_STATUS get_ndef_record(const Area &area, uint8_t message, uint8_t record, uint16_t &start,
                           uint32_t &size);

struct RecordCount {
  uint8_t messages = 0;
  uint8_t records = 0;
  uint8_t empty_messages = 0;
  // Byte m-1 holds m and byte m the records of message m; table_used bytes of it were set.
  uint8_t table[256] = {};
  uint16_t table_used = 0;
};
VEL_STATUS count_ndef_record(const Area &area, RecordCount &count);

// Appends an encoded record (its MB and ME bits are set here) at the end of a message, changing the
// area and planning its writes. VEL_MAX_SIZE_EXCEEDED when it does not fit the free space behind
// the message; nothing is changed then.
VEL_STATUS put_ndef_record(Area &area, uint8_t message, uint8_t *record, uint16_t record_length,
                           WritePlan &plan);
// Removes the last record of a message, or all of them, changing the area and planning its writes.
VEL_STATUS erase_ndef_record(Area &area, uint8_t message, bool erase_all, WritePlan &plan);

// Whether every range can go to the card as it stands: on a MIFARE Classic card a range that
// would have to leap the reserved area is refused (VEL_WRONG_NDEF_CARD_FORMAT).
VEL_STATUS check_plan(const Area &area, const WritePlan &plan);

}  // namespace orvex::ndef
