// The card's validity record and its single values: card type, daily and total duration, card
// number, and the credit with a period of validity of its own.
#include "link/record_exchange.h"
#include "link/required.h"
#include "link/workers.h"
#include "tam/civil_time.h"

namespace orvex {
namespace {

constexpr Command kSetValidity{0x52, 11, 0, 0};
constexpr Command kGetValidity{0x53, 0, 0, 0};
constexpr Command kSetCardType{0x54, 0, 0, 0};
constexpr Command kGetCardType{0x55, 0, 0, 0};
constexpr Command kSetDailyDuration{0x56, 0, 0, 0};
constexpr Command kGetDailyDuration{0x57, 0, 0, 0};
constexpr Command kSetTotalDuration{0x58, 5, 0, 0};
constexpr Command kGetTotalDuration{0x59, 0, 0, 0};
constexpr Command kGetCardNumber{0x5A, 0, 0, 0};
constexpr Command kGetCredit{0x5B, 0, 0, 0};
constexpr Command kSetCredit{0x5C, 15, 0, 0};

// Begin and end, each as year, month, day, hour, minute.
constexpr uint8_t kValiditySize = 10;
// The credit and period as sent: credit, then the two date-times.
constexpr uint8_t kCreditSentSize = 14;
// As returned: one unused byte in front of the same fields.
constexpr uint8_t kCreditReturnedSize = 15;
constexpr int32_t kYearBase = 2000;

// Years travel in one byte as the year minus 2000; the low 8 bits of year + 48 are that for 2000
// to 2255 and wrap outside it.
uint8_t year_byte(int32_t year) {
  return static_cast<uint8_t>(year + 48);
}

}  // namespace

VEL_STATUS tam_set_validate_recordHnd(VEL_HANDLE hnd, uint8_t begin_year, uint8_t begin_month,
                                      uint8_t begin_day, uint8_t begin_hour, uint8_t begin_minute,
                                      uint8_t end_year, uint8_t end_month, uint8_t end_day, uint8_t end_hour,
                                      uint8_t end_minute) {
  const uint8_t record[kValiditySize] = {begin_year, begin_month, begin_day, begin_hour, begin_minute,
                                         end_year,   end_month,   end_day,   end_hour,   end_minute};
  return write_record(hnd, kSetValidity, 0, record, sizeof record);
}

VEL_STATUS tam_get_validate_recordHnd(VEL_HANDLE hnd, uint8_t *begin_year, uint8_t *begin_month,
                                      uint8_t *begin_day, uint8_t *begin_hour, uint8_t *begin_minute,
                                      uint8_t *end_year, uint8_t *end_month, uint8_t *end_day,
                                      uint8_t *end_hour, uint8_t *end_minute) {
  if (VEL_STATUS s = require({begin_year, begin_month, begin_day, begin_hour, begin_minute, end_year,
                              end_month, end_day, end_hour, end_minute});
      s != VEL_OK)
    return s;
  Exchange x(hnd, kGetValidity);
  VEL_STATUS s = read_record(x, kValiditySize);
  if (s != VEL_OK) return s;
  uint8_t *const outs[kValiditySize] = {begin_year, begin_month, begin_day, begin_hour, begin_minute,
                                        end_year,   end_month,   end_day,   end_hour,   end_minute};
  for (int i = 0; i < kValiditySize; ++i) *outs[i] = x.in_data()[i];
  return VEL_OK;
}

VEL_STATUS tam_set_card_typeHnd(VEL_HANDLE hnd, uint8_t card_type) {
  Exchange x(hnd, kSetCardType);
  x.set_param0(card_type);
  return x.handshake();
}

// The card type reads 0 after a failure, as callers of this value have always found it.
VEL_STATUS tam_get_card_typeHnd(VEL_HANDLE hnd, uint8_t *card_type) {
  if (VEL_STATUS s = require({card_type}); s != VEL_OK) return s;
  *card_type = 0;
  Exchange x(hnd, kGetCardType);
  VEL_STATUS s = x.handshake();
  if (s != VEL_OK) return s;
  *card_type = x.value0();
  return VEL_OK;
}

VEL_STATUS tam_set_card_daily_durationHnd(VEL_HANDLE hnd, uint16_t duration) {
  Exchange x(hnd, kSetDailyDuration);
  x.set_param0(static_cast<uint8_t>(duration));
  x.set_param1(static_cast<uint8_t>(duration >> 8));
  return x.handshake();
}

// Like the card type, the daily duration reads 0 after a failure.
VEL_STATUS tam_get_card_daily_durationHnd(VEL_HANDLE hnd, uint16_t *duration) {
  if (VEL_STATUS s = require({duration}); s != VEL_OK) return s;
  *duration = 0;
  Exchange x(hnd, kGetDailyDuration);
  VEL_STATUS s = x.handshake();
  if (s != VEL_OK) return s;
  *duration = static_cast<uint16_t>(x.value0() | x.value1() << 8);
  return VEL_OK;
}

VEL_STATUS tam_set_card_total_durationHnd(VEL_HANDLE hnd, uint32_t duration) {
  uint8_t record[4];
  put_le32(record, duration);
  return write_record(hnd, kSetTotalDuration, 0, record, sizeof record);
}

VEL_STATUS tam_get_card_total_durationHnd(VEL_HANDLE hnd, uint32_t *duration) {
  if (VEL_STATUS s = require({duration}); s != VEL_OK) return s;
  Exchange x(hnd, kGetTotalDuration);
  VEL_STATUS s = read_record(x, 4);
  if (s != VEL_OK) return s;
  *duration = le32(x.in_data());
  return VEL_OK;
}

VEL_STATUS tam_get_card_numberHnd(VEL_HANDLE hnd, uint32_t *card_number) {
  if (VEL_STATUS s = require({card_number}); s != VEL_OK) return s;
  Exchange x(hnd, kGetCardNumber);
  VEL_STATUS s = read_record(x, 2);
  if (s != VEL_OK) return s;
  *card_number = le16(x.in_data());
  return VEL_OK;
}

VEL_STATUS tam_get_credit_and_period_validityHnd(VEL_HANDLE hnd, int32_t *credit, int32_t *begin_year,
                                                 int32_t *begin_month, int32_t *begin_day,
                                                 int32_t *begin_hour, int32_t *begin_minute,
                                                 int32_t *end_year, int32_t *end_month, int32_t *end_day,
                                                 int32_t *end_hour, int32_t *end_minute) {
  if (VEL_STATUS s = require({credit, begin_year, begin_month, begin_day, begin_hour, begin_minute, end_year,
                              end_month, end_day, end_hour, end_minute});
      s != VEL_OK)
    return s;
  Exchange x(hnd, kGetCredit);
  VEL_STATUS s = read_record(x, kCreditReturnedSize);
  if (s != VEL_OK) return s;
  const uint8_t *b = x.in_data();
  *credit = static_cast<int32_t>(le32(b + 1));
  int32_t *const begin[5] = {begin_year, begin_month, begin_day, begin_hour, begin_minute};
  int32_t *const end[5] = {end_year, end_month, end_day, end_hour, end_minute};
  for (int i = 0; i < 5; ++i) {
    *begin[i] = b[5 + i];
    *end[i] = b[10 + i];
  }
  *begin_year += kYearBase;
  *end_year += kYearBase;
  return VEL_OK;
}

// The reader has already taken the frame when the dates are checked; a date-time outside the card's
// 32-bit calendar time then ends the exchange with no block sent.
VEL_STATUS tam_set_credit_and_period_validityHnd(VEL_HANDLE hnd, int32_t credit, int32_t begin_year,
                                                 int32_t begin_month, int32_t begin_day, int32_t begin_hour,
                                                 int32_t begin_minute, int32_t end_year, int32_t end_month,
                                                 int32_t end_day, int32_t end_hour, int32_t end_minute) {
  Exchange x(hnd, kSetCredit);
  VEL_STATUS s = x.handshake();
  if (s != VEL_OK) return s;
  if (!fits_calendar_time32(begin_year, begin_month, begin_day, begin_hour, begin_minute) ||
      !fits_calendar_time32(end_year, end_month, end_day, end_hour, end_minute))
    return x.abandon(VEL_PARAMETERS_ERROR);
  uint8_t record[kCreditSentSize];
  put_le32(record, static_cast<uint32_t>(credit));
  const int32_t fields[10] = {begin_year, begin_month, begin_day, begin_hour, begin_minute,
                              end_year,   end_month,   end_day,   end_hour,   end_minute};
  for (int i = 0; i < 10; ++i) record[4 + i] = static_cast<uint8_t>(fields[i]);
  record[4] = year_byte(begin_year);
  record[9] = year_byte(end_year);
  return send_record(x, record, sizeof record);
}

}  // namespace orvex
