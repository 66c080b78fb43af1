// The access-control commands 0x50 to 0x5C against the driver double: the frames and blocks put
// on the wire, the decoding of the reader's blocks, and the answers that fail.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "orvex/orvex.h"
#include "wire.h"

using namespace wire;
namespace dd = driver_double;

namespace {

using Call = std::function<VEL_STATUS(VEL_HANDLE)>;

// A reader opened on the double, then silent except for what a test queues; wire() is what the
// library wrote since the reader was opened.
class Tam : public ::testing::Test {
 protected:
  // The opening traffic already in dd::written() is counted here so that wire() can skip it.
  void SetUp() override {
    h = open_reader_on_double();
    ASSERT_NE(h, nullptr);
    opened = dd::written().size();
  }
  void TearDown() override { ReaderCloseM(h); }
  // Returns the bytes written since the last SetUp; tests that call TearDown and SetUp between
  // cases move this start forward each time.
  Bytes wire() const {
    const Bytes all = dd::written();
    return Bytes(all.begin() + static_cast<long>(opened), all.end());
  }
  VEL_HANDLE h = nullptr;
  size_t opened = 0;
};

const uint8_t kWorkdays[7] = {1, 1, 1, 1, 1, 0, 0};

// The process's local time zone for the life of one object (a POSIX zone string needs no zone
// database).
class LocalZone {
 public:
  // Saves any earlier TZ, sets the new zone, and calls tzset so local-time conversions see it at
  // once.
  explicit LocalZone(const char *zone) {
    if (const char *was = getenv("TZ")) saved_ = was;
    setenv("TZ", zone, 1);
    tzset();
  }
  // Restores the earlier TZ, or removes it if there was none, and calls tzset again so later tests
  // run in the old zone.
  ~LocalZone() {
    if (saved_.empty())
      unsetenv("TZ");
    else
      setenv("TZ", saved_.c_str(), 1);
    tzset();
  }

 private:
  std::string saved_;
};

// Signed 32-bit fields, so tests can pass day 0, negative months, hours past 23 and the INT32
// extremes straight to the setter.
struct Date {
  int32_t y, mo, d, h, mi;
};

}  // namespace

// Every setter, and every getter's frame: exactly these bytes, and the reader's success answers.
TEST_F(Tam, FramesAndBlocksOfEveryCommand) {
  // mixed_flags marks day 7 with 2, showing that any nonzero flag sets that day's bit: days 1 and
  // 7 give 0x41. In the same case, 23:59 and 24:00 go out as 1439 = 0x059F and 1440 = 0x05A0
  // minutes.
  const uint8_t mixed_flags[7] = {1, 0, 0, 0, 0, 0, 2}, no_days[7] = {};
  uint16_t r16 = 0;
  uint8_t b[10];
  uint32_t u32 = 0;
  int32_t i[11];
  // The right 3 case spells out the record layout. Readers 16 and 19 are little-endian words,
  // 08:00 and 16:30 are minutes since midnight (480 = 0x01E0, 990 = 0x03DE), and a day byte
  // follows with bit 0 for day 1, here 0x1F. Its checksum 0x27 is the XOR of those nine bytes,
  // 0x20, plus 7. An erased record is nine 0xFF bytes, whose checksum 0xFF + 7 wraps to 0x06.
  struct Case {
    const char *name;
    Call call;
    Bytes answers;
    Bytes wire;
  } cases[] = {
      {"right 3: readers 16-19, 08:00-16:30, days 1-5",
       [&](VEL_HANDLE x) { return tam_set_right_recordM(x, 3, 16, 19, 8, 0, 16, 30, kWorkdays); },
       ack(0x50, 10) + response(0x50),
       {0x55, 0x50, 0xAA, 0x0A, 0x03, 0x00, 0xAD, 0x10, 0x00, 0x13, 0x00, 0xE0, 0x01, 0xDE, 0x03, 0x1F,
        0x27}},
      {"right 9: 23:59 to 24:00, days 1 and 7, readers 0xFFFF-0x0102",
       [&](VEL_HANDLE x) { return tam_set_right_recordM(x, 9, 0xFFFF, 0x0102, 23, 59, 24, 0, mixed_flags); },
       ack(0x50, 10) + response(0x50),
       sealed({0x55, 0x50, 0xAA, 0x0A, 0x09, 0x00}) +
           Bytes{0xFF, 0xFF, 0x02, 0x01, 0x9F, 0x05, 0xA0, 0x05, 0x41, 0x84}},
      {"right 1: no days, taken by a response",
       [&](VEL_HANDLE x) { return tam_set_right_recordM(x, 1, 0, 0, 0, 0, 0, 0, no_days); },
       response(0x50, 10) + response(0x50),
       sealed({0x55, 0x50, 0xAA, 0x0A, 0x01, 0x00}) + sealed({0, 0, 0, 0, 0, 0, 0, 0, 0x00})},
      {"erase right 5", [&](VEL_HANDLE x) { return tam_erase_right_recordM(x, 5); },
       ack(0x50, 10) + response(0x50),
       sealed({0x55, 0x50, 0xAA, 0x0A, 0x05, 0x00}) +
           Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x06}},
      {"validity",
       [&](VEL_HANDLE x) { return tam_set_validate_recordM(x, 15, 1, 2, 8, 0, 16, 12, 31, 23, 59); },
       ack(0x52, 11) + response(0x52),
       sealed({0x55, 0x52, 0xAA, 0x0B, 0x00, 0x00}) + sealed({15, 1, 2, 8, 0, 16, 12, 31, 23, 59})},
      {"card type 7", [&](VEL_HANDLE x) { return tam_set_card_typeM(x, 7); }, response(0x54),
       sealed({0x55, 0x54, 0xAA, 0x00, 0x07, 0x00})},
      {"daily duration 0x1234",
       [&](VEL_HANDLE x) { return tam_set_card_daily_durationM(x, 0x1234); },
       ack(0x56, 0),
       {0x55, 0x56, 0xAA, 0x00, 0x34, 0x12, 0x96}},
      {"total duration", [&](VEL_HANDLE x) { return tam_set_card_total_durationM(x, 0x01020304); },
       ack(0x58, 5) + response(0x58),
       sealed({0x55, 0x58, 0xAA, 0x05, 0x00, 0x00}) + sealed({0x04, 0x03, 0x02, 0x01})},
      {"credit 1000, 2015-03-01 08:00 to 2016-02-29 23:59",
       [&](VEL_HANDLE x) {
         // The frame's checksum: 0x55 ^ 0x5C ^ 0xAA ^ 0x0F is 0xAC, and adding 7 gives 0xB3. The
         // block holds 1000 as E8 03 00 00, then for each date the year less 2000 (15, then 16)
         // and month, day, hour and minute, with 0xD4 last.
         return tam_set_credit_and_period_validityM(x, 1000, 2015, 3, 1, 8, 0, 2016, 2, 29, 23, 59);
       },
       ack(0x5C, 15) + response(0x5C),
       Bytes{0x55, 0x5C, 0xAA, 0x0F, 0x00, 0x00, 0xB3, 0xE8, 0x03, 0x00, 0x00,
             0x0F, 0x03, 0x01, 0x08, 0x00, 0x10, 0x02, 0x1D, 0x17, 0x3B, 0xD4}},
      {"credit -1, 1999 and month 13 sent unchanged",
       [&](VEL_HANDLE x) {
         // Credit -1 goes out as four 0xFF bytes, and 1999 as the byte 0xFF, since 1999 - 2000 =
         // -1.
         return tam_set_credit_and_period_validityM(x, -1, 1999, 13, 1, 0, 0, 2030, 6, 15, 12, 30);
       },
       ack(0x5C, 15) + response(0x5C),
       sealed({0x55, 0x5C, 0xAA, 0x0F, 0x00, 0x00}) +
           sealed({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 13, 1, 0, 0, 30, 6, 15, 12, 30})},
      {"get right 9",
       [&](VEL_HANDLE x) { return tam_get_right_recordM(x, 9, &r16, &r16, b, b, b, b, b); },
       response(0x51, 10) + sealed({0, 0, 0, 0, 0, 0, 0, 0, 0}),
       {0x55, 0x51, 0xAA, 0x00, 0x09, 0x00, 0xAE}},
      {"get validity",
       [&](VEL_HANDLE x) {
         return tam_get_validate_recordM(x, b, b + 1, b + 2, b + 3, b + 4, b + 5, b + 6, b + 7, b + 8, b + 9);
       },
       response(0x53, 11) + sealed({0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), sealed({0x55, 0x53, 0xAA, 0, 0, 0})},
      {"get card type", [&](VEL_HANDLE x) { return tam_get_card_typeM(x, b); }, response(0x55),
       sealed({0x55, 0x55, 0xAA, 0, 0, 0})},
      {"get daily duration", [&](VEL_HANDLE x) { return tam_get_card_daily_durationM(x, &r16); },
       response(0x57), sealed({0x55, 0x57, 0xAA, 0, 0, 0})},
      {"get total duration", [&](VEL_HANDLE x) { return tam_get_card_total_durationM(x, &u32); },
       response(0x59, 5) + sealed({0, 0, 0, 0}), sealed({0x55, 0x59, 0xAA, 0, 0, 0})},
      {"get card number", [&](VEL_HANDLE x) { return tam_get_card_numberM(x, &u32); },
       response(0x5A, 3) + sealed({0, 0}), sealed({0x55, 0x5A, 0xAA, 0, 0, 0})},
      {"get credit",
       [&](VEL_HANDLE x) {
         return tam_get_credit_and_period_validityM(x, i, i + 1, i + 2, i + 3, i + 4, i + 5, i + 6, i + 7,
                                                    i + 8, i + 9, i + 10);
       },
       response(0x5B, 16) + sealed(Bytes(15, 0)), sealed({0x55, 0x5B, 0xAA, 0, 0, 0})},
  };
  // TearDown then SetUp gives each case a freshly opened reader and a new start for wire().
  for (const auto &c : cases) {
    TearDown();
    SetUp();
    dd::queue(c.answers);
    EXPECT_EQ(c.call(h), VEL_OK) << c.name;
    EXPECT_EQ(wire(), c.wire) << c.name;
    EXPECT_EQ(c.call(nullptr), VEL_DEVICE_WRONG_HANDLE) << c.name;
  }
}

TEST_F(Tam, RightRecordsDecode) {
  struct Case {
    const char *name;
    Bytes block;
    uint16_t first, last;
    uint8_t start_hour, start_minute, end_hour, end_minute;
    uint8_t flags[7];
  } cases[] = {
      {"readers 16-19, 08:00-16:30, days 1-5",
       sealed({0x10, 0x00, 0x13, 0x00, 0xE0, 0x01, 0xDE, 0x03, 0x1F}),
       16,
       19,
       8,
       0,
       16,
       30,
       {1, 1, 1, 1, 1, 0, 0}},
      // An erased record: 0xFFFF minutes is 1092 hours kept in 8 bits (68) and 15 minutes.
      {"erased", sealed(Bytes(9, 0xFF)), 65535, 65535, 68, 15, 68, 15, {1, 1, 1, 1, 1, 1, 1}},
      {"days 1 and 7, bit 7 ignored",
       sealed({0, 0, 0, 0, 0x9F, 0x05, 0xA0, 0x05, 0xC1}),
       0,
       0,
       23,
       59,
       24,
       0,
       {1, 0, 0, 0, 0, 0, 1}},
  };
  for (const auto &c : cases) {
    dd::queue(response(0x51, 10) + c.block);
    uint16_t first = 0, last = 0;
    // Eight flag slots, the last a sentinel that an eighth write would overwrite.
    uint8_t sh = 0, sm = 0, eh = 0, em = 0, flags[8];
    flags[7] = 0xEE;
    // Record number 4 goes only into the frame; the decoded values come from each case's block.
    ASSERT_EQ(tam_get_right_recordM(h, 4, &first, &last, &sh, &sm, &eh, &em, flags), VEL_OK) << c.name;
    EXPECT_EQ(first, c.first) << c.name;
    EXPECT_EQ(last, c.last) << c.name;
    EXPECT_EQ((std::vector<int>{sh, sm, eh, em}),
              (std::vector<int>{c.start_hour, c.start_minute, c.end_hour, c.end_minute}))
        << c.name;
    EXPECT_EQ(Bytes(flags, flags + 7), Bytes(c.flags, c.flags + 7)) << c.name;
    EXPECT_EQ(flags[7], 0xEE) << "exactly seven flags are written";
  }
}

TEST_F(Tam, CardValuesDecode) {
  // Validity bytes come back exactly as sent, 255 included; nothing is range-checked on reading.
  dd::queue(response(0x53, 11) + sealed({15, 1, 2, 8, 0, 255, 12, 31, 23, 59}));
  uint8_t v[10] = {};
  ASSERT_EQ(tam_get_validate_recordM(h, v, v + 1, v + 2, v + 3, v + 4, v + 5, v + 6, v + 7, v + 8, v + 9),
            VEL_OK);
  EXPECT_EQ(Bytes(v, v + 10), (Bytes{15, 1, 2, 8, 0, 255, 12, 31, 23, 59}));

  uint8_t type = 0;
  // The card type comes in the answer frame itself, with no block. Of the two extra values, 0x21
  // is taken, and an acknowledgement serves here as well as a response.
  dd::queue(ack(0x55, 0, 0x21, 0x99));
  ASSERT_EQ(tam_get_card_typeM(h, &type), VEL_OK);
  EXPECT_EQ(type, 0x21);

  uint16_t daily = 0;
  // The daily duration likewise comes in the answer frame: 0x34 then 0x12, read low byte first as
  // 0x1234.
  dd::queue(response(0x57, 0, 0x34, 0x12));
  ASSERT_EQ(tam_get_card_daily_durationM(h, &daily), VEL_OK);
  EXPECT_EQ(daily, 0x1234);

  uint32_t total = 0;
  // 04 03 02 81 read low byte first gives 0x81020304, the top bit kept in the unsigned result.
  dd::queue(response(0x59, 5) + sealed({0x04, 0x03, 0x02, 0x81}));
  ASSERT_EQ(tam_get_card_total_durationM(h, &total), VEL_OK);
  EXPECT_EQ(total, 0x81020304u);

  // Pre-set to all ones to show that the two bytes CD AB fill the whole word: 0xABCD = 43981, with
  // the upper half cleared.
  uint32_t number = 0xFFFFFFFF;
  dd::queue(response(0x5A, 3) + sealed({0xCD, 0xAB}));
  ASSERT_EQ(tam_get_card_numberM(h, &number), VEL_OK);
  EXPECT_EQ(number, 43981u);

  // Byte 0 unused, credit in 1 to 4, then begin and end; years come back as the byte + 2000.
  int32_t c[11] = {};
  // Credit bytes E8 03 00 80 give 0x800003E8, negative as an int32; the 0x99 in byte 0 appears
  // nowhere, and the end year 255 becomes 2255.
  dd::queue(response(0x5B, 16) + sealed({0x99, 0xE8, 0x03, 0x00, 0x80, 15, 3, 1, 8, 0, 255, 2, 29, 23, 59}));
  ASSERT_EQ(tam_get_credit_and_period_validityM(h, c, c + 1, c + 2, c + 3, c + 4, c + 5, c + 6, c + 7, c + 8,
                                                c + 9, c + 10),
            VEL_OK);
  EXPECT_EQ(std::vector<int32_t>(c, c + 11),
            (std::vector<int32_t>{static_cast<int32_t>(0x800003E8u), 2015, 3, 1, 8, 0, 2255, 2, 29, 23, 59}));
}

// The date check runs after the reader has taken the 0x5C frame: a date-time outside
// 1970-01-01 00:00:00 .. 2038-01-19 03:14:07 (after normalising) ends the call with status 15 and
// no block; everything else is sent with its fields unchanged.
TEST_F(Tam, CreditPeriodDateCheck) {
  // UTC0 makes local time UTC, so the bounds in the comment above apply to the fields as given.
  const LocalZone utc("UTC0");
  const Date ok{2015, 3, 1, 8, 0};
  // The boundary cases trace as follows. 2038-01-19 03:14 means 03:14:00, inside 03:14:07, while
  // 03:15:00 is past it. Day 0 of January 1970 normalises to 1969-12-31, and month 0 of 1970 to
  // December 1969, so both are refused.
  struct Case {
    const char *name;
    Date begin, end;
    VEL_STATUS status;
  } cases[] = {
      {"begin 1960", {1960, 1, 1, 0, 0}, ok, VEL_PARAMETERS_ERROR},
      {"end 1960", ok, {1960, 1, 1, 0, 0}, VEL_PARAMETERS_ERROR},
      {"first minute of 1970", {1970, 1, 1, 0, 0}, ok, VEL_OK},
      {"last minute of 1969", {1969, 12, 31, 23, 59}, ok, VEL_PARAMETERS_ERROR},
      {"day 0 of January 1970", {1970, 1, 0, 23, 59}, ok, VEL_PARAMETERS_ERROR},
      {"month 0 of 1970", {1970, 0, 31, 0, 0}, ok, VEL_PARAMETERS_ERROR},
      {"month -11 of 1971 is January 1970", {1971, -11, 1, 0, 0}, ok, VEL_OK},
      {"2038-01-19 03:14", ok, {2038, 1, 19, 3, 14}, VEL_OK},
      {"2038-01-19 03:15", ok, {2038, 1, 19, 3, 15}, VEL_PARAMETERS_ERROR},
      {"hour 27 of 2038-01-18 is 03:00 next day", ok, {2038, 1, 18, 27, 14}, VEL_OK},
      {"minute 60 past 03:14 of the last day", ok, {2038, 1, 19, 2, 74}, VEL_OK},
      {"minute 60 past 03:15", ok, {2038, 1, 19, 2, 75}, VEL_PARAMETERS_ERROR},
      {"month 13 of 2015", {2015, 13, 1, 0, 0}, ok, VEL_OK},
      {"month 13 of 2037 is January 2038", ok, {2037, 13, 19, 3, 14}, VEL_OK},
      {"29 February 2037 is 1 March", ok, {2037, 2, 29, 0, 0}, VEL_OK},
      {"year 2100", ok, {2100, 1, 1, 0, 0}, VEL_PARAMETERS_ERROR},
      {"largest year", ok, {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX}, VEL_PARAMETERS_ERROR},
      {"smallest year", {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN}, ok, VEL_PARAMETERS_ERROR},
  };
  // A refused date leaves only the frame written; the queued final response is never read.
  const Bytes frame = sealed({0x55, 0x5C, 0xAA, 0x0F, 0x00, 0x00});
  for (const auto &c : cases) {
    TearDown();
    SetUp();
    dd::queue(ack(0x5C, 15) + response(0x5C));
    const Date &b = c.begin, &e = c.end;
    EXPECT_EQ(tam_set_credit_and_period_validityM(h, 5, b.y, b.mo, b.d, b.h, b.mi, e.y, e.mo, e.d, e.h, e.mi),
              c.status)
        << c.name;
    if (c.status != VEL_OK) {
      EXPECT_EQ(wire(), frame) << c.name;
      continue;
    }
    const Bytes w = wire();
    // 7 frame bytes plus 15 block bytes: 4 for the credit, 10 for the dates and 1 checksum.
    ASSERT_EQ(w.size(), 7u + 15u) << c.name;
    // Skips the 7-byte frame and the 4 credit bytes, and drops the checksum. y + 48 equals y -
    // 2000 in 8 bits (2000 = 7 * 256 + 208): 2015 gives 15 and 1971 gives 227, while month -11
    // goes out as 0xF5.
    EXPECT_EQ(Bytes(w.begin() + 11, w.end() - 1),
              (Bytes{uint8_t(b.y + 48), uint8_t(b.mo), uint8_t(b.d), uint8_t(b.h), uint8_t(b.mi),
                     uint8_t(e.y + 48), uint8_t(e.mo), uint8_t(e.d), uint8_t(e.h), uint8_t(e.mi)}))
        << c.name;
  }
}

// The fields are local time: the accepted range is 1970-01-01 00:00:00 .. 2038-01-19 03:14:07 UTC
// seen from the desk's zone, the same on every platform. Belgrade (UTC+1) refuses 1970-01-01 00:30
// and accepts 2038-01-19 03:30; a zone west of UTC accepts the last evening of 1969.
TEST_F(Tam, CreditPeriodDateCheckInLocalTime) {
  // CET-1 is UTC+1 in January, so local 1970-01-01 01:00 is 00:00 UTC and 2038-01-19 04:14 is
  // 03:14 UTC. EST5 is UTC-5, so 1969-12-31 19:00 local is the epoch and 2038-01-18 22:14 is 03:14
  // UTC the next day. No date here falls in daylight saving time.
  const Date ok{2015, 3, 1, 8, 0};
  struct Case {
    const char *zone;
    Date date;
    VEL_STATUS status;
  } cases[] = {
      {"CET-1CEST,M3.5.0,M10.5.0/3", {1970, 1, 1, 0, 30}, VEL_PARAMETERS_ERROR},
      {"CET-1CEST,M3.5.0,M10.5.0/3", {1970, 1, 1, 0, 59}, VEL_PARAMETERS_ERROR},
      {"CET-1CEST,M3.5.0,M10.5.0/3", {1970, 1, 1, 1, 0}, VEL_OK},
      {"CET-1CEST,M3.5.0,M10.5.0/3", {2038, 1, 19, 3, 30}, VEL_OK},
      {"CET-1CEST,M3.5.0,M10.5.0/3", {2038, 1, 19, 4, 14}, VEL_OK},
      {"CET-1CEST,M3.5.0,M10.5.0/3", {2038, 1, 19, 4, 15}, VEL_PARAMETERS_ERROR},
      {"EST5EDT,M3.2.0,M11.1.0", {1969, 12, 31, 19, 0}, VEL_OK},
      {"EST5EDT,M3.2.0,M11.1.0", {1969, 12, 31, 18, 59}, VEL_PARAMETERS_ERROR},
      {"EST5EDT,M3.2.0,M11.1.0", {2038, 1, 18, 22, 14}, VEL_OK},
      {"EST5EDT,M3.2.0,M11.1.0", {2038, 1, 18, 22, 15}, VEL_PARAMETERS_ERROR},
  };
  for (const auto &c : cases) {
    // The zone holds for one case and is restored when that case's iteration ends.
    const LocalZone zone(c.zone);
    // Each date is tried once as the begin and once as the end, with the other side a plain 2015
    // date, so both dates are checked.
    for (bool as_begin : {true, false}) {
      TearDown();
      SetUp();
      dd::queue(ack(0x5C, 15) + response(0x5C));
      const Date &b = as_begin ? c.date : ok, &e = as_begin ? ok : c.date;
      EXPECT_EQ(tam_set_credit_and_period_validityM(h, 5, b.y, b.mo, b.d, b.h, b.mi, e.y, e.mo, e.d, e.h, e.mi),
                c.status)
          << c.zone << " " << c.date.y << "-" << c.date.mo << "-" << c.date.d << " " << c.date.h << ":"
          << c.date.mi;
    }
  }
}

// The getters that take a block accept it only behind a response echoing their command, with
// enough data; anything else leaves their outputs as they were.
TEST_F(Tam, StrictBlockInRefusals) {
  // Sentinels: b and i are refilled before every answer. r16 and u32 are set only once, which
  // works because every case expects them unchanged.
  uint16_t r16 = 0x7777;
  uint8_t b[10];
  uint32_t u32 = 0x77777777;
  int32_t i[11];
  struct Getter {
    const char *name;
    // code is the command the getter's frame and a correct answer carry. data_length counts the
    // data bytes before the checksum, so a correct response announces data_length + 1.
    uint8_t code;
    uint8_t data_length;
    Call call;
  } getters[] = {
      {"right record", 0x51, 9,
       [&](VEL_HANDLE x) { return tam_get_right_recordM(x, 1, &r16, &r16, b, b, b, b, b); }},
      {"validity", 0x53, 10,
       [&](VEL_HANDLE x) {
         return tam_get_validate_recordM(x, b, b + 1, b + 2, b + 3, b + 4, b + 5, b + 6, b + 7, b + 8, b + 9);
       }},
      {"total duration", 0x59, 4, [&](VEL_HANDLE x) { return tam_get_card_total_durationM(x, &u32); }},
      {"card number", 0x5A, 2, [&](VEL_HANDLE x) { return tam_get_card_numberM(x, &u32); }},
      {"credit", 0x5B, 15,
       [&](VEL_HANDLE x) {
         return tam_get_credit_and_period_validityM(x, i, i + 1, i + 2, i + 3, i + 4, i + 5, i + 6, i + 7,
                                                    i + 8, i + 9, i + 10);
       }},
  };
  for (const auto &g : getters) {
    const Bytes data(g.data_length, 0x11);
    Bytes bad_checksum = sealed(data);
    // Flipping bit 0 of the last byte breaks only the checksum.
    bad_checksum.back() ^= 1;
    // Six wrong answers per getter. "Block one byte short" announces and sends one data byte too
    // few but is consistent with itself. "Block cut short" omits the checksum, so the read waits
    // for a byte never queued and ends in a break.
    const struct {
      const char *name;
      Bytes answer;
      VEL_STATUS status;
    } answers[] = {
        {"acknowledgement with a sound block", ack(g.code, uint8_t(g.data_length + 1)) + sealed(data),
         VEL_COMMUNICATION_ERROR},
        {"response for another command",
         response(uint8_t(g.code + 1), uint8_t(g.data_length + 1)) + sealed(data), VEL_COMMUNICATION_ERROR},
        {"block one byte short", response(g.code, g.data_length) + sealed(Bytes(g.data_length - 1, 0x11)),
         VEL_COMMUNICATION_ERROR},
        {"block checksum wrong", response(g.code, uint8_t(g.data_length + 1)) + bad_checksum,
         VEL_COMMUNICATION_ERROR},
        {"block cut short", response(g.code, uint8_t(g.data_length + 1)) + data, VEL_COMMUNICATION_BREAK},
        {"no card", error(VEL_NO_CARD), VEL_NO_CARD},
    };
    for (const auto &a : answers) {
      TearDown();
      SetUp();
      std::fill(std::begin(b), std::end(b), 0x77);
      // std::fill on the int32 array sets each element to the value 0x77, matching the vector of
      // 11 such values checked below.
      std::fill(std::begin(i), std::end(i), 0x77);
      dd::queue(a.answer);
      EXPECT_EQ(g.call(h), a.status) << g.name << ": " << a.name;
      EXPECT_EQ(r16, 0x7777) << g.name << ": " << a.name;
      EXPECT_EQ(u32, 0x77777777u) << g.name << ": " << a.name;
      EXPECT_EQ(Bytes(b, b + 10), Bytes(10, 0x77)) << g.name << ": " << a.name;
      EXPECT_EQ(std::vector<int32_t>(i, i + 11), std::vector<int32_t>(11, 0x77)) << g.name << ": " << a.name;
    }
  }
}

// The card type and daily duration read 0 after a failure; the plain setters hand back the code.
TEST_F(Tam, PlainCommandFailures) {
  // error(0x0E) becomes VEL_AUTH_ERROR, and the failed read clears type to 0.
  uint8_t type = 0x55;
  dd::queue(error(0x0E));
  EXPECT_EQ(tam_get_card_typeM(h, &type), VEL_AUTH_ERROR);
  EXPECT_EQ(type, 0);

  uint16_t daily = 0x5555;
  // The response names 0x56, the daily duration's set command, not 0x57; it is refused and daily
  // is still cleared.
  dd::queue(response(0x56, 0, 0x34, 0x12));
  EXPECT_EQ(tam_get_card_daily_durationM(h, &daily), VEL_COMMUNICATION_ERROR);
  EXPECT_EQ(daily, 0);

  // The setter returns the reader's error status as its own result.
  dd::queue(error(VEL_NO_CARD));
  EXPECT_EQ(tam_set_card_typeM(h, 1), VEL_NO_CARD);
  // When the next FT_Write fails with 4, the setter returns 0xA4, the value this test pins down.
  dd::fail_next("FT_Write", 4);
  EXPECT_EQ(tam_set_card_daily_durationM(h, 1), 0xA4u);
}

// Block-out answers: the first answer decides whether a block is sent, the final one the result.
TEST_F(Tam, BlockOutAnswers) {
  // The frame for right 2, and the nine-byte record block that follows it once the reader accepts.
  const Bytes frame = sealed({0x55, 0x50, 0xAA, 0x0A, 0x02, 0x00});
  const Bytes block = sealed({0x10, 0x00, 0x13, 0x00, 0xE0, 0x01, 0xDE, 0x03, 0x1F});
  // Either marker byte alone, 0xEC in byte 0 or 0xCE in byte 2, with 0x04 in byte 1, yields the
  // same VEL_WRITING_ERROR as error(0x04). The 12-byte request is 9 record bytes, 2 padding bytes
  // and the checksum.
  struct Case {
    const char *name;
    Bytes answers;
    VEL_STATUS status;
    Bytes wire;
  } cases[] = {
      {"no card at first", error(VEL_NO_CARD), VEL_NO_CARD, frame},
      {"final error frame", ack(0x50, 10) + error(0x04), VEL_WRITING_ERROR, frame + block},
      {"final error marker in byte 0 alone", ack(0x50, 10) + sealed({0xEC, 0x04, 0x00, 0, 0, 0}),
       VEL_WRITING_ERROR, frame + block},
      {"final error marker in byte 2 alone", ack(0x50, 10) + sealed({0x00, 0x04, 0xCE, 0, 0, 0}),
       VEL_WRITING_ERROR, frame + block},
      {"final acknowledgement", ack(0x50, 10) + ack(0x50, 0), VEL_COMMUNICATION_ERROR, frame + block},
      {"final response for another command", ack(0x50, 10) + response(0x51), VEL_COMMUNICATION_ERROR,
       frame + block},
      {"no final answer", ack(0x50, 10), VEL_COMMUNICATION_BREAK, frame + block},
      // A block too short for the record would cut it on the card: refused, nothing sent.
      {"reader asks for 9 bytes", ack(0x50, 9) + response(0x50), VEL_COMMUNICATION_ERROR, frame},
      {"reader asks for no block", ack(0x50, 0) + response(0x50), VEL_COMMUNICATION_ERROR, frame},
      // A longer block is padded with what the working buffer held there: zeros behind the answer.
      {"reader asks for 12 bytes", ack(0x50, 12, 0x21, 0x22) + response(0x50), VEL_OK,
       frame + sealed({0x10, 0x00, 0x13, 0x00, 0xE0, 0x01, 0xDE, 0x03, 0x1F, 0x00, 0x00})},
  };
  for (const auto &c : cases) {
    TearDown();
    SetUp();
    dd::queue(c.answers);
    EXPECT_EQ(tam_set_right_recordM(h, 2, 16, 19, 8, 0, 16, 30, kWorkdays), c.status) << c.name;
    EXPECT_EQ(wire(), c.wire) << c.name;
  }

  // Behind a record shorter than the answer frame the padding is the answer's own values 0 and 1.
  TearDown();
  SetUp();
  // 7 = 4 data bytes + 2 padding bytes + checksum; the padding is 0x21 and 0x22, the
  // acknowledgement's own extra values.
  dd::queue(ack(0x58, 7, 0x21, 0x22) + response(0x58));
  EXPECT_EQ(tam_set_card_total_durationM(h, 0x01020304), VEL_OK);
  EXPECT_EQ(wire(),
            sealed({0x55, 0x58, 0xAA, 0x05, 0x00, 0x00}) + sealed({0x04, 0x03, 0x02, 0x01, 0x21, 0x22}));
}

// The single-reader forms work on the reader ReaderOpen opened and put the same bytes on the wire
// as the handle forms.
TEST(TamSingleReader, SameBytesAsTheHandleForms) {
  // Acknowledges an announced block, answers a getter with a block of zeros, and takes any block.
  auto last_code = std::make_shared<uint8_t>(0);
  // last_code is shared, so every copy of this lambda taken by set_responder sees the code of the
  // last frame.
  auto reader = [last_code](const Bytes &w, uint32_t device, uint32_t rate) -> Bytes {
    if (w.size() == 7 && w[0] == 0x55 && w[1] >= 0x50 && w[1] <= 0x5C) {
      *last_code = w[1];
      // A nonzero byte 3 announces a block, so the frame is acknowledged with that length.
      if (w[3] != 0) return ack(w[1], w[3]);
      // Response lengths of the getters, indexed by code - 0x50 and matching the lengths used in
      // the tests above (0x51 gets 10, 0x5B gets 16). 0 means a plain response with no block.
      static const uint8_t block_length[13] = {0, 10, 0, 11, 0, 0, 0, 0, 0, 5, 3, 16, 0};
      const uint8_t n = block_length[w[1] - 0x50];
      // n - 1 zero data bytes, sealed to n bytes with their checksum.
      return n == 0 ? response(w[1]) : response(w[1], n) + sealed(Bytes(n - 1, 0));
    }
    // Any write that is not a 7-byte frame starting 0x55 is taken as a block and answered with the
    // final response for the last command.
    if (w.size() != 7 || w[0] != 0x55) return response(*last_code);
    // Every other frame, such as those sent while opening, goes to reader_at(250000).
    return reader_at(250000)(w, device, rate);
  };
  uint16_t r16;
  uint8_t b[10];
  uint32_t u32;
  int32_t i[11];
  const std::function<VEL_STATUS()> single[] = {
      [&] { return tam_set_right_record(3, 16, 19, 8, 0, 16, 30, kWorkdays); },
      [&] { return tam_get_right_record(3, &r16, &r16, b, b, b, b, b); },
      [&] { return tam_erase_right_record(3); },
      [&] { return tam_set_validate_record(1, 2, 3, 4, 5, 6, 7, 8, 9, 10); },
      [&] {
        return tam_get_validate_record(b, b + 1, b + 2, b + 3, b + 4, b + 5, b + 6, b + 7, b + 8, b + 9);
      },
      [&] { return tam_set_card_type(7); },
      [&] { return tam_get_card_type(b); },
      [&] { return tam_set_card_daily_duration(300); },
      [&] { return tam_get_card_daily_duration(&r16); },
      [&] { return tam_set_card_total_duration(70000); },
      [&] { return tam_get_card_total_duration(&u32); },
      [&] { return tam_get_card_number(&u32); },
      [&] {
        return tam_get_credit_and_period_validity(i, i + 1, i + 2, i + 3, i + 4, i + 5, i + 6, i + 7, i + 8,
                                                  i + 9, i + 10);
      },
      [&] { return tam_set_credit_and_period_validity(9, 2015, 1, 1, 0, 0, 2016, 1, 1, 0, 0); },
  };
  const std::function<VEL_STATUS(VEL_HANDLE)> handle[] = {
      [&](VEL_HANDLE x) { return tam_set_right_recordM(x, 3, 16, 19, 8, 0, 16, 30, kWorkdays); },
      [&](VEL_HANDLE x) { return tam_get_right_recordM(x, 3, &r16, &r16, b, b, b, b, b); },
      [&](VEL_HANDLE x) { return tam_erase_right_recordM(x, 3); },
      [&](VEL_HANDLE x) { return tam_set_validate_recordM(x, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10); },
      [&](VEL_HANDLE x) {
        return tam_get_validate_recordM(x, b, b + 1, b + 2, b + 3, b + 4, b + 5, b + 6, b + 7, b + 8, b + 9);
      },
      [&](VEL_HANDLE x) { return tam_set_card_typeM(x, 7); },
      [&](VEL_HANDLE x) { return tam_get_card_typeM(x, b); },
      [&](VEL_HANDLE x) { return tam_set_card_daily_durationM(x, 300); },
      [&](VEL_HANDLE x) { return tam_get_card_daily_durationM(x, &r16); },
      [&](VEL_HANDLE x) { return tam_set_card_total_durationM(x, 70000); },
      [&](VEL_HANDLE x) { return tam_get_card_total_durationM(x, &u32); },
      [&](VEL_HANDLE x) { return tam_get_card_numberM(x, &u32); },
      [&](VEL_HANDLE x) {
        return tam_get_credit_and_period_validityM(x, i, i + 1, i + 2, i + 3, i + 4, i + 5, i + 6, i + 7,
                                                   i + 8, i + 9, i + 10);
      },
      [&](VEL_HANDLE x) {
        return tam_set_credit_and_period_validityM(x, 9, 2015, 1, 1, 0, 0, 2016, 1, 1, 0, 0);
      },
  };
  // reset clears the double, so written() holds only the opening traffic and these calls.
  dd::reset();
  dd::set_device_count(1);
  dd::set_responder(reader);
  ASSERT_EQ(ReaderOpen(), VEL_OK);
  for (const auto &call : single) EXPECT_EQ(call(), VEL_OK);
  const Bytes by_single = dd::written();
  ReaderClose();

  dd::reset();
  dd::set_device_count(1);
  dd::set_responder(reader);
  VEL_HANDLE h = nullptr;
  ASSERT_EQ(ReaderOpenM(&h), VEL_OK);
  for (const auto &call : handle) EXPECT_EQ(call(h), VEL_OK);
  // The handle run must have written the same bytes as the single-reader run, opening included.
  EXPECT_EQ(dd::written(), by_single);
  ReaderCloseM(h);
}
