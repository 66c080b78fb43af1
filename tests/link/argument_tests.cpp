// Null pointers handed to the exports: every pointer an export must read or write is refused with
// VEL_PARAMETERS_ERROR before anything reaches the driver.
#include <gtest/gtest.h>

#include <functional>

#include "orvex/orvex.h"
#include "wire.h"

using namespace wire;
namespace dd = driver_double;

namespace {

// One export call under test. The name labels failures, and call receives the handle opened on the
// driver double, which some cases ignore.
struct NullCase {
  const char *name;
  std::function<VEL_STATUS(VEL_HANDLE)> call;
};

}  // namespace

TEST(NullPointers, ReaderCommandsRefuseThemBeforeSending) {
  uint8_t b = 0, b10[10] = {};
  uint16_t w = 0;
  uint32_t u = 0;
  int32_t i = 0;
  // Each case passes exactly one null pointer and makes every other pointer a valid local, so a
  // VEL_PARAMETERS_ERROR can come only from that null.
  const NullCase cases[] = {
      {"GetReaderType", [&](VEL_HANDLE h) { return GetReaderTypeM(h, nullptr); }},
      {"GetReaderSerialNumber", [&](VEL_HANDLE h) { return GetReaderSerialNumberM(h, nullptr); }},
      {"GetReaderSerialDescription", [&](VEL_HANDLE h) { return GetReaderSerialDescriptionM(h, nullptr); }},
      {"GetReaderHardwareVersion major",
       [&](VEL_HANDLE h) { return GetReaderHardwareVersionM(h, nullptr, &b); }},
      {"GetReaderHardwareVersion minor",
       [&](VEL_HANDLE h) { return GetReaderHardwareVersionM(h, &b, nullptr); }},
      {"GetReaderFirmwareVersion", [&](VEL_HANDLE h) { return GetReaderFirmwareVersionM(h, &b, nullptr); }},
      {"GetBuildNumber", [&](VEL_HANDLE h) { return GetBuildNumberM(h, nullptr); }},
      {"GetCardId type", [&](VEL_HANDLE h) { return GetCardIdM(h, nullptr, &u); }},
      {"GetCardId serial", [&](VEL_HANDLE h) { return GetCardIdM(h, &b, nullptr); }},
      {"GetCardIdEx uid", [&](VEL_HANDLE h) { return GetCardIdExM(h, &b, nullptr, &b); }},
      {"GetCardIdEx size", [&](VEL_HANDLE h) { return GetCardIdExM(h, &b, b10, nullptr); }},
      {"GetKestraCardType", [&](VEL_HANDLE h) { return GetKestraCardTypeM(h, nullptr); }},
      {"tam_set_right_record day flags",
       [&](VEL_HANDLE h) { return tam_set_right_recordM(h, 1, 16, 19, 8, 0, 16, 0, nullptr); }},
      {"tam_get_right_record day flags",
       [&](VEL_HANDLE h) { return tam_get_right_recordM(h, 1, &w, &w, &b, &b, &b, &b, nullptr); }},
      {"tam_get_right_record first reader",
       [&](VEL_HANDLE h) { return tam_get_right_recordM(h, 1, nullptr, &w, &b, &b, &b, &b, b10); }},
      {"tam_get_validate_record",
       [&](VEL_HANDLE h) {
         // Only the last of the ten pointers is null here.
         return tam_get_validate_recordM(h, &b, &b, &b, &b, &b, &b, &b, &b, &b, nullptr);
       }},
      {"tam_get_card_type", [&](VEL_HANDLE h) { return tam_get_card_typeM(h, nullptr); }},
      {"tam_get_card_daily_duration", [&](VEL_HANDLE h) { return tam_get_card_daily_durationM(h, nullptr); }},
      {"tam_get_card_total_duration", [&](VEL_HANDLE h) { return tam_get_card_total_durationM(h, nullptr); }},
      {"tam_get_card_number", [&](VEL_HANDLE h) { return tam_get_card_numberM(h, nullptr); }},
      {"tam_get_credit_and_period_validity",
       [&](VEL_HANDLE h) {
         // The sixth of the eleven pointers is null.
         return tam_get_credit_and_period_validityM(h, &i, &i, &i, &i, &i, nullptr, &i, &i, &i, &i, &i);
       }},
      {"tam_set_right_record on the implicit reader",
       [&](VEL_HANDLE) { return tam_set_right_record(1, 16, 19, 8, 0, 16, 0, nullptr); }},
  };
  // A reader that would answer every command with success: only the refusal keeps it silent.
  VEL_HANDLE h = open_reader_on_double();
  ASSERT_NE(h, nullptr);
  for (const auto &c : cases) {
    // The double's call log is measured before and after each call; an unchanged length proves the
    // refusal came before any driver call.
    const size_t calls = dd::calls().size();
    EXPECT_EQ(c.call(h), VEL_PARAMETERS_ERROR) << c.name;
    EXPECT_EQ(dd::calls().size(), calls) << c.name << ": the driver was called";
  }
  ReaderCloseM(h);
}

// The double is reset and given one device and the responder reader_at(250000), so a wrong status
// below cannot be blamed on a missing reader.
TEST(NullPointers, OpenAndListCallsRefuseThem) {
  dd::reset();
  dd::set_device_count(1);
  dd::set_responder(reader_at(250000));
  EXPECT_EQ(ReaderOpenM(nullptr), VEL_PARAMETERS_ERROR);
  EXPECT_EQ(ReaderList_UpdateAndGetCount(nullptr), VEL_PARAMETERS_ERROR);
  // Neither null refusal may touch the driver, not even to count devices for the list.
  EXPECT_TRUE(dd::calls().empty());
  uint32_t count = 0;
  // A real listing makes index 0 valid, so each list getter below fails on its null pointer alone.
  ASSERT_EQ(ReaderList_UpdateAndGetCount(&count), VEL_OK);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(ReaderList_GetSerialByIndex(0, nullptr), VEL_PARAMETERS_ERROR);
  EXPECT_EQ(ReaderList_GetSerialDescriptionByIndex(0, nullptr), VEL_PARAMETERS_ERROR);
  EXPECT_EQ(ReaderList_GetTypeByIndex(0, nullptr), VEL_PARAMETERS_ERROR);
  EXPECT_EQ(ReaderList_GetFTDISerialByIndex(0, nullptr), VEL_PARAMETERS_ERROR);
  EXPECT_EQ(ReaderList_GetFTDIDescriptionByIndex(0, nullptr), VEL_PARAMETERS_ERROR);
  // Only FT_Open is counted: the null handle pointer must be refused before any device is opened.
  const size_t opens = dd::calls_named("FT_Open").size();
  EXPECT_EQ(ReaderList_OpenByIndex(0, nullptr), VEL_PARAMETERS_ERROR);
  EXPECT_EQ(dd::calls_named("FT_Open").size(), opens);
  // error_get returns no status; it writes through neither null pointer.
  uint32_t length = 7;
  error_get(nullptr, &length);
  EXPECT_EQ(length, 0u);
  error_get(nullptr, nullptr);
}
