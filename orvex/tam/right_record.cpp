// The nine numbered right records on the card: which door readers a card opens, in which daily
// time window and on which days. The record number travels in parameter 0 of the frame; the reader
// finds the card and stores the record itself.
#include <cstring>

#include "link/record_exchange.h"
#include "link/required.h"
#include "link/workers.h"

namespace orvex {
namespace {

constexpr Command kSetRightRecord{0x50, 10, 0, 0};
constexpr Command kGetRightRecord{0x51, 0, 0, 0};

// First reader, last reader, start and end of the daily window in minutes since midnight (all
// 16-bit), then the day mask.
constexpr uint8_t kRightRecordSize = 9;
constexpr uint8_t kDays = 7;

}  // namespace

VEL_STATUS tam_set_right_recordHnd(VEL_HANDLE hnd, uint8_t record_number, uint16_t first_reader,
                                   uint16_t last_reader, uint8_t start_hour, uint8_t start_minute,
                                   uint8_t end_hour, uint8_t end_minute, const uint8_t *day_flags) {
  if (VEL_STATUS s = require({day_flags}); s != VEL_OK) return s;
  uint8_t record[kRightRecordSize];
  put_le16(record, first_reader);
  put_le16(record + 2, last_reader);
  put_le16(record + 4, static_cast<uint16_t>(start_hour * 60 + start_minute));
  put_le16(record + 6, static_cast<uint16_t>(end_hour * 60 + end_minute));
  uint8_t mask = 0;
  for (int i = 0; i < kDays; ++i)
    if (day_flags[i] != 0) mask = static_cast<uint8_t>(mask | 1u << i);
  record[8] = mask;
  return write_record(hnd, kSetRightRecord, record_number, record, sizeof record);
}

// An erased record is the same block with every byte 0xFF.
VEL_STATUS tam_erase_right_recordHnd(VEL_HANDLE hnd, uint8_t record_number) {
  uint8_t record[kRightRecordSize];
  std::memset(record, 0xFF, sizeof record);
  return write_record(hnd, kSetRightRecord, record_number, record, sizeof record);
}

VEL_STATUS tam_get_right_recordHnd(VEL_HANDLE hnd, uint8_t record_number, uint16_t *first_reader,
                                   uint16_t *last_reader, uint8_t *start_hour, uint8_t *start_minute,
                                   uint8_t *end_hour, uint8_t *end_minute, uint8_t *day_flags) {
  if (VEL_STATUS s =
          require({first_reader, last_reader, start_hour, start_minute, end_hour, end_minute, day_flags});
      s != VEL_OK)
    return s;
  Exchange x(hnd, kGetRightRecord);
  x.set_param0(record_number);
  VEL_STATUS s = read_record(x, kRightRecordSize);
  if (s != VEL_OK) return s;
  const uint8_t *b = x.in_data();
  const uint16_t start = le16(b + 4), end = le16(b + 6);
  *first_reader = le16(b);
  *last_reader = le16(b + 2);
  // An erased window (0xFFFF) decodes to hour 68 minute 15: the hour is kept in 8 bits.
  *start_hour = static_cast<uint8_t>(start / 60);
  *start_minute = static_cast<uint8_t>(start % 60);
  *end_hour = static_cast<uint8_t>(end / 60);
  *end_minute = static_cast<uint8_t>(end % 60);
  for (int i = 0; i < kDays; ++i) day_flags[i] = (b[8] >> i) & 1;
  return VEL_OK;
}

}  // namespace orvex
