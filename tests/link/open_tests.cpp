// Opening, resetting and closing readers, and the device list, against the driver double.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "orvex/orvex.h"
#include "wire.h"

using namespace wire;
namespace dd = driver_double;

namespace {

void fresh(uint32_t devices, dd::Responder responder) {
  dd::reset();
  dd::set_device_count(devices);
  dd::set_responder(std::move(responder));
}

std::vector<std::string> names_of(const std::vector<dd::Call> &calls) {
  std::vector<std::string> out;
  for (const auto &c : calls) out.push_back(c.name);
  return out;
}

}  // namespace

TEST(Open, PortSetUpAndFirstSpeed) {
  fresh(1, reader_at(250000));
  VEL_HANDLE h = nullptr;
  ASSERT_EQ(ReaderOpenM(&h), VEL_OK);
  ASSERT_NE(h, nullptr);
  const auto &c = dd::calls();
  const std::vector<std::string> expected = {
      "FT_ListDevices", "FT_Open", "FT_SetBitMode", "FT_ResetDevice", "FT_Purge",
      "FT_SetBaudRate", "FT_SetTimeouts", "FT_SetDataCharacteristics", "FT_SetFlowControl", "FT_SetLatencyTimer"};
  ASSERT_GE(c.size(), expected.size());
  EXPECT_EQ(names_of({c.begin(), c.begin() + static_cast<long>(expected.size())}), expected);
  EXPECT_EQ(c[1].args, std::vector<uint32_t>{0});
  EXPECT_EQ(c[2].args, (std::vector<uint32_t>{0, 0}));
  EXPECT_EQ(c[4].args, std::vector<uint32_t>{3});
  EXPECT_EQ(c[5].args, std::vector<uint32_t>{250000});
  EXPECT_EQ(c[6].args, (std::vector<uint32_t>{1500, 1000}));
  EXPECT_EQ(c[7].args, (std::vector<uint32_t>{8, 0, 0}));
  EXPECT_EQ(c[8].args, (std::vector<uint32_t>{0, 0, 0}));
  EXPECT_EQ(c[9].args, std::vector<uint32_t>{2});
  // Reader type, then the hardware version check.
  EXPECT_EQ(dd::written(), sealed({0x55, 0x10, 0xAA, 0, 0xAA, 0xCC}) + sealed({0x55, 0x2A, 0xAA, 0, 0, 0}));
  EXPECT_EQ(ReaderCloseM(h), VEL_OK);
}

TEST(Open, ReaderAnsweringOnlyAt125000IsFoundOnTheThirdAttempt) {
  fresh(1, reader_at(125000));
  VEL_HANDLE h = nullptr;
  ASSERT_EQ(ReaderOpenM(&h), VEL_OK);
  std::vector<uint32_t> speeds;
  for (const auto &c : dd::calls_named("FT_SetBaudRate")) speeds.push_back(c.args[0]);
  EXPECT_EQ(speeds, (std::vector<uint32_t>{250000, 1000000, 125000}));
  // The reset pulse belongs to the 1000000 attempt: RTS up, 100 ms, RTS down, then 1.1 s.
  auto rts_up = dd::calls_named("FT_SetRts"), rts_down = dd::calls_named("FT_ClrRts");
  ASSERT_EQ(rts_up.size(), 1u);
  ASSERT_EQ(rts_down.size(), 1u);
  EXPECT_GE(rts_down[0].at - rts_up[0].at, std::chrono::milliseconds(100));
  auto last_open = dd::calls_named("FT_Open").back();
  EXPECT_GE(last_open.at - rts_down[0].at, std::chrono::milliseconds(1100 + 20));
  // Every failed attempt closed its port.
  EXPECT_EQ(dd::calls_named("FT_Open").size(), 3u);
  EXPECT_EQ(dd::calls_named("FT_Close").size(), 2u);
  ReaderCloseM(h);
}

TEST(Open, WrongHardwareIsRefusedAndTheNextDeviceTaken) {
  // Device 0 reports hardware 1.2, device 1 is a good reader.
  fresh(2, [](const Bytes &w, uint32_t device, uint32_t rate) -> Bytes {
    return reader_at(250000, device == 0 ? 2 : 1)(w, device, rate);
  });
  VEL_HANDLE h = nullptr;
  ASSERT_EQ(ReaderOpenM(&h), VEL_OK);
  auto opens = dd::calls_named("FT_Open");
  EXPECT_EQ(opens.front().args[0], 0u);
  EXPECT_EQ(opens.back().args[0], 1u);
  ReaderCloseM(h);

  fresh(1, reader_at(250000, 2));
  EXPECT_EQ(ReaderOpenM(&h), VEL_READER_OPENING_ERROR);
  EXPECT_EQ(h, nullptr);
}

TEST(Open, FailedOpenLeavesTheImplicitReaderClosed) {
  fresh(0, nullptr);
  EXPECT_EQ(ReaderOpen(), VEL_READER_OPENING_ERROR);
  uint32_t type = 0x55;
  EXPECT_EQ(GetReaderType(&type), 0xA1u);
  EXPECT_EQ(type, 0x55u);

  // A configuration the driver refuses: that device is not opened, and its port is closed.
  fresh(1, reader_at(1000000));
  dd::fail_next("FT_SetBaudRate", 7);
  ASSERT_EQ(ReaderOpen(), VEL_OK);  // the second attempt, at 1000000, succeeds
  EXPECT_EQ(dd::calls_named("FT_Close").size(), 2u);  // the implicit reader's, and the failed attempt's
  EXPECT_EQ(ReaderClose(), VEL_OK);
  EXPECT_EQ(ReaderClose(), VEL_READER_PORT_NOT_OPENED);
  EXPECT_EQ(ReaderCloseM(nullptr), VEL_DEVICE_WRONG_HANDLE);
  EXPECT_EQ(ReaderResetM(nullptr), VEL_DEVICE_WRONG_HANDLE);
}

TEST(Open, CloseFailureAndResetFailure) {
  fresh(1, reader_at(250000));
  VEL_HANDLE h = nullptr;
  ASSERT_EQ(ReaderOpenM(&h), VEL_OK);
  dd::fail_next("FT_SetRts", 4);
  EXPECT_EQ(ReaderResetM(h), 0xA4u);
  dd::fail_next("FT_Close", 4);
  EXPECT_EQ(ReaderCloseM(h), VEL_CANT_CLOSE_READER_PORT);
  uint32_t type = 0;
  EXPECT_EQ(GetReaderTypeM(h, &type), 0xA1u);  // marked closed all the same
}

TEST(Open, SingleAndHandleFormsSendTheSameFrames) {
  fresh(1, reader_at(250000));
  ASSERT_EQ(ReaderOpen(), VEL_OK);
  uint32_t type = 0;
  ASSERT_EQ(GetReaderType(&type), VEL_OK);
  EXPECT_EQ(type, 0x12345678u);
  const Bytes single = dd::written();
  ReaderClose();

  fresh(1, reader_at(250000));
  VEL_HANDLE h = nullptr;
  ASSERT_EQ(ReaderOpenM(&h), VEL_OK);
  ASSERT_EQ(GetReaderTypeM(h, &type), VEL_OK);
  EXPECT_EQ(dd::written(), single);
  ReaderCloseM(h);
}

class DeviceList : public ::testing::Test {
 protected:
  void SetUp() override {
    // Device 1 is silent, so two of three are listed.
    fresh(3, [](const Bytes &w, uint32_t device, uint32_t rate) -> Bytes {
      if (device == 1 || rate != 250000 || w.size() != 7) return {};
      switch (w[1]) {
        case 0x11: return response(0x11, 5) + sealed({uint8_t(0x10 + device), 0, 0, 0});
        case 0x40: return response(0x40, 9) + sealed({'R', 'E', 'A', 'D', 'E', 'R', '0', uint8_t('0' + device)});
        default: return reader_at(250000)(w, device, rate);
      }
    });
    dd::set_device_strings(0, "FT0001", "Desk reader A");
    dd::set_device_strings(2, "FT0003", "Desk reader C");
    ASSERT_EQ(ReaderList_UpdateAndGetCount(&count), VEL_OK);
  }
  uint32_t count = 0;
};

TEST_F(DeviceList, ListsTheReadersThatOpen) {
  ASSERT_EQ(count, 2u);
  uint32_t serial = 0, type = 0;
  uint8_t desc[8];
  char *ftdi = nullptr;
  ASSERT_EQ(ReaderList_GetSerialByIndex(1, &serial), VEL_OK);
  EXPECT_EQ(serial, 0x12u);
  ASSERT_EQ(ReaderList_GetTypeByIndex(0, &type), VEL_OK);
  EXPECT_EQ(type, 0x12345678u);
  ASSERT_EQ(ReaderList_GetSerialDescriptionByIndex(1, desc), VEL_OK);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(desc), 8), "READER02");
  ASSERT_EQ(ReaderList_GetFTDISerialByIndex(1, &ftdi), VEL_OK);
  EXPECT_STREQ(ftdi, "FT0003");
  ASSERT_EQ(ReaderList_GetFTDIDescriptionByIndex(0, &ftdi), VEL_OK);
  EXPECT_STREQ(ftdi, "Desk reader A");
}

TEST_F(DeviceList, IndexOutsideTheListIsRefusedAndOutputsKept) {
  uint32_t v = 0x77;
  uint8_t desc[8] = {7, 7, 7, 7, 7, 7, 7, 7};
  char *s = nullptr;
  VEL_HANDLE h = nullptr;
  for (int32_t index : {2, -1, 64}) {
    EXPECT_EQ(ReaderList_GetSerialByIndex(index, &v), VEL_DEVICE_INDEX_OUT_OF_BOUND);
    EXPECT_EQ(ReaderList_GetTypeByIndex(index, &v), VEL_DEVICE_INDEX_OUT_OF_BOUND);
    EXPECT_EQ(ReaderList_GetSerialDescriptionByIndex(index, desc), VEL_DEVICE_INDEX_OUT_OF_BOUND);
    EXPECT_EQ(ReaderList_GetFTDISerialByIndex(index, &s), VEL_DEVICE_INDEX_OUT_OF_BOUND);
    EXPECT_EQ(ReaderList_GetFTDIDescriptionByIndex(index, &s), VEL_DEVICE_INDEX_OUT_OF_BOUND);
    EXPECT_EQ(ReaderList_OpenByIndex(index, &h), VEL_DEVICE_INDEX_OUT_OF_BOUND);
  }
  EXPECT_EQ(v, 0x77u);
  EXPECT_EQ(desc[0], 7);
  EXPECT_EQ(s, nullptr);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(ReaderList_OpenBySerial(0x12, 0), MAX_VEL_STATUS);
}

TEST_F(DeviceList, OpeningAnEntryTwiceGivesTheSameHandle) {
  VEL_HANDLE first = nullptr, second = nullptr;
  ASSERT_EQ(ReaderList_OpenByIndex(1, &first), VEL_OK);
  EXPECT_EQ(dd::calls_named("FT_Open").back().args[0], 2u);  // the driver's device 2
  EXPECT_EQ(ReaderList_OpenByIndex(1, &second), VEL_DEVICE_ALREADY_OPENED);
  EXPECT_EQ(first, second);
  uint32_t type = 0;
  EXPECT_EQ(GetReaderTypeM(first, &type), VEL_OK);
  EXPECT_EQ(ReaderCloseM(first), VEL_OK);
}

TEST(DeviceListSize, HoldsAtMost63Readers) {
  fresh(70, reader_at(250000));
  uint32_t count = 0;
  ASSERT_EQ(ReaderList_UpdateAndGetCount(&count), VEL_OK);
  EXPECT_EQ(count, 63u);
}

// The record that ReaderOpen opens through is reused; once ReaderOpen has closed the reader's
// port through the implicit reader, a failed reopen must not close that stale handle again (the
// driver may by then have given it to another port).
TEST(Open, FailedReopenDoesNotCloseAStaleHandle) {
  fresh(1, reader_at(250000));
  ASSERT_EQ(ReaderOpen(), VEL_OK);
  void *port = nullptr;
  for (const auto &c : dd::calls())
    if (c.name == "FT_SetBaudRate") port = c.handle;
  ASSERT_NE(port, nullptr);
  dd::set_device_count(0);
  EXPECT_EQ(ReaderOpen(), VEL_READER_OPENING_ERROR);
  size_t closes = 0;
  for (const auto &c : dd::calls_named("FT_Close"))
    if (c.handle == port) ++closes;
  EXPECT_EQ(closes, 1u);
  EXPECT_EQ(ReaderClose(), VEL_READER_PORT_NOT_OPENED);
}

// No driver handle is dropped while open: a record that is reused or rewritten gives up its port
// first, an earlier handle to it then shows the record's new state, and after any sequence of
// opens, rebuilds and closes no port is left open.
TEST(Reopen, NoPortIsLeftOpenOrLockedOut) {
  fresh(2, reader_at(250000));
  VEL_HANDLE first = nullptr, second = nullptr;
  ASSERT_EQ(ReaderOpenM(&first), VEL_OK);
  ASSERT_EQ(ReaderOpenM(&second), VEL_OK);
  EXPECT_EQ(first, second);
  EXPECT_EQ(dd::open_ports(), 1u);

  // The implicit reader opens through the same record and takes the port over from it.
  ASSERT_EQ(ReaderOpen(), VEL_OK);
  EXPECT_EQ(dd::open_ports(), 1u);
  uint32_t type = 0;
  EXPECT_EQ(GetReaderTypeM(first, &type), 0xA1u);
  EXPECT_EQ(GetReaderType(&type), VEL_OK);
  ASSERT_EQ(ReaderOpen(), VEL_OK);
  EXPECT_EQ(dd::open_ports(), 1u);
  ASSERT_EQ(ReaderClose(), VEL_OK);
  EXPECT_EQ(dd::open_ports(), 0u);

  // Listed readers still open when the list is rebuilt are closed first and listed again.
  uint32_t count = 0;
  ASSERT_EQ(ReaderList_UpdateAndGetCount(&count), VEL_OK);
  ASSERT_EQ(count, 2u);
  VEL_HANDLE listed[2] = {};
  ASSERT_EQ(ReaderList_OpenByIndex(0, &listed[0]), VEL_OK);
  ASSERT_EQ(ReaderList_OpenByIndex(1, &listed[1]), VEL_OK);
  EXPECT_EQ(dd::open_ports(), 2u);
  ASSERT_EQ(ReaderList_UpdateAndGetCount(&count), VEL_OK);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(dd::open_ports(), 0u);
  EXPECT_EQ(GetReaderTypeM(listed[0], &type), 0xA1u);
  ASSERT_EQ(ReaderList_OpenByIndex(1, &listed[1]), VEL_OK);
  ASSERT_EQ(ReaderOpenM(&first), VEL_OK);
  EXPECT_EQ(dd::open_ports(), 2u);
  EXPECT_EQ(ReaderCloseM(first), VEL_OK);
  EXPECT_EQ(ReaderCloseM(listed[1]), VEL_OK);
  EXPECT_EQ(dd::open_ports(), 0u);
}
