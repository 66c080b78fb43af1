// Exchanges of the identity and card commands against the driver double: the bytes put on the
// wire, and how every answer and failure comes back as a status.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "orvex/orvex.h"
#include "wire.h"

using namespace wire;
namespace dd = driver_double;

TEST(Frames, ReaderTypeFrameAndLittleEndianValue) {
  VEL_HANDLE h = open_reader_on_double();
  ASSERT_NE(h, nullptr);
  const size_t before = dd::calls().size();
  dd::queue(response(0x10, 5) + sealed({0x04, 0x03, 0x02, 0x01}));
  uint32_t type = 0;
  ASSERT_EQ(GetReaderTypeM(h, &type), VEL_OK);
  EXPECT_EQ(type, 0x01020304u);

  // Purge both buffers, pause at least 10 ms, then the frame 55 10 AA 00 AA CC 90.
  std::vector<dd::Call> tail(dd::calls().begin() + static_cast<long>(before), dd::calls().end());
  ASSERT_GE(tail.size(), 2u);
  EXPECT_EQ(tail[0].name, "FT_Purge");
  EXPECT_EQ(tail[0].args, std::vector<uint32_t>{3});
  EXPECT_EQ(tail[1].name, "FT_Write");
  EXPECT_EQ(tail[1].bytes, (Bytes{0x55, 0x10, 0xAA, 0x00, 0xAA, 0xCC, 0x90}));
  EXPECT_GE(tail[1].at - tail[0].at, std::chrono::milliseconds(10));
  ReaderCloseM(h);
}

TEST(Frames, EveryCommandFrameFollowsAPurgeAndAPause) {
  VEL_HANDLE h = open_reader_on_double();
  ASSERT_NE(h, nullptr);
  uint8_t key[6] = {}, data[200] = {};
  uint16_t done = 0;
  // Two identity exchanges, then a linear write of two chunks: a frame and a block each.
  dd::queue(response(0x10, 5) + sealed({1, 2, 3, 4}) + response(0x2A, 0, 1, 1));
  dd::queue(ack(0x15, 189) + response(0x15) + ack(0x15, 33) + response(0x15));
  uint32_t type = 0;
  uint8_t major = 0, minor = 0;
  ASSERT_EQ(GetReaderTypeM(h, &type), VEL_OK);
  ASSERT_EQ(GetReaderHardwareVersionM(h, &major, &minor), VEL_OK);
  ASSERT_EQ(LinearWrite_PKM(h, data, 0, 200, &done, AUTH1A, key), VEL_OK);
  // The opening's two frames, the two identity frames, one per chunk.
  EXPECT_EQ(check_purge_and_pause_before_frames(dd::calls()), 6u);
  ReaderCloseM(h);
}

struct FrameCase {
  const char *name;
  std::function<VEL_STATUS(VEL_HANDLE)> call;
  Bytes frame;
};

TEST(Frames, CommandFramesOfIdentityAndCardCommands) {
  uint8_t a = 0, b = 0, uid[10];
  uint32_t w = 0;
  const FrameCase cases[] = {
      {"signal 1 1", [](VEL_HANDLE h) { return ReaderUISignalM(h, 1, 1); }, {0x55, 0x26, 0xAA, 0x00, 0x01, 0x01, 0xE0}},
      {"serial number", [&](VEL_HANDLE h) { return GetReaderSerialNumberM(h, &w); }, sealed({0x55, 0x11, 0xAA, 0, 0xAA, 0xCC})},
      {"description", [&](VEL_HANDLE h) { return GetReaderSerialDescriptionM(h, uid); }, sealed({0x55, 0x40, 0xAA, 0, 0xAA, 0xCC})},
      {"hardware", [&](VEL_HANDLE h) { return GetReaderHardwareVersionM(h, &a, &b); }, sealed({0x55, 0x2A, 0xAA, 0, 0, 0})},
      {"firmware", [&](VEL_HANDLE h) { return GetReaderFirmwareVersionM(h, &a, &b); }, sealed({0x55, 0x29, 0xAA, 0, 0, 0})},
      {"build", [&](VEL_HANDLE h) { return GetBuildNumberM(h, &a); }, sealed({0x55, 0x2B, 0xAA, 0, 0, 0})},
      {"card id", [&](VEL_HANDLE h) { return GetCardIdM(h, &a, &w); }, sealed({0x55, 0x13, 0xAA, 0, 0xAA, 0xCC})},
      {"card id ex", [&](VEL_HANDLE h) { return GetCardIdExM(h, &a, uid, &b); }, sealed({0x55, 0x2C, 0xAA, 0, 0xAA, 0xCC})},
      {"card type", [&](VEL_HANDLE h) { return GetKestraCardTypeM(h, &a); }, sealed({0x55, 0x3C, 0xAA, 0, 0, 0})},
  };
  for (const auto &c : cases) {
    VEL_HANDLE h = open_reader_on_double();
    ASSERT_NE(h, nullptr);
    const size_t before = dd::calls_named("FT_Write").size();
    c.call(h);
    auto writes = dd::calls_named("FT_Write");
    ASSERT_EQ(writes.size(), before + 1) << c.name;
    EXPECT_EQ(writes.back().bytes, c.frame) << c.name;
    ReaderCloseM(h);
  }
}

// Answers to a plain command (the card-type query) and the status each one gives.
TEST(Answers, FirstAnswerJudging) {
  struct Case {
    const char *name;
    Bytes answer;
    VEL_STATUS status;
  } cases[] = {
      {"response", response(0x3C, 0, 0x21), VEL_OK},
      {"acknowledgement", ack(0x3C, 0, 0x21), VEL_OK},
      {"error frame", error(0x08), VEL_NO_CARD},
      {"error frame with code 0", error(0x00), VEL_COMMUNICATION_ERROR},
      {"error header, other trailer", sealed({0xEC, 0x08, 0x00, 0, 0, 0}), VEL_COMMUNICATION_ERROR},
      {"bad checksum", Bytes{0xDE, 0x3C, 0xED, 0, 0x21, 0, 0x00}, VEL_COMMUNICATION_ERROR},
      {"other command echoed", response(0x3D, 0, 0x21), VEL_COMMUNICATION_ERROR},
      {"unknown kind", sealed({0x12, 0x3C, 0x34, 0, 0x21, 0}), VEL_COMMUNICATION_ERROR},
      {"3 of 7 bytes", Bytes{0xDE, 0x3C, 0xED}, VEL_COMMUNICATION_BREAK},
      {"silence", Bytes{}, VEL_COMMUNICATION_BREAK},
  };
  for (const auto &c : cases) {
    VEL_HANDLE h = open_reader_on_double();
    ASSERT_NE(h, nullptr);
    dd::queue(c.answer);
    uint8_t type = 0x77;
    EXPECT_EQ(GetKestraCardTypeM(h, &type), c.status) << c.name;
    EXPECT_EQ(type, c.status == VEL_OK ? 0x21 : 0x77) << c.name;
    ReaderCloseM(h);
  }
}

TEST(Answers, DriverFailuresAreFoldedIntoA0) {
  VEL_HANDLE h = open_reader_on_double();
  ASSERT_NE(h, nullptr);
  uint8_t type = 0;
  dd::fail_next("FT_Write", 4);
  EXPECT_EQ(GetKestraCardTypeM(h, &type), 0xA4u);
  // The failed write left the line unsettled: a clean exchange settles it first.
  dd::queue(response(0x3C, 0, 0x21));
  EXPECT_EQ(GetKestraCardTypeM(h, &type), VEL_OK);
  dd::fail_next("FT_Read", 18);  // ORed, not added: 0xA0 | 0x12
  EXPECT_EQ(GetKestraCardTypeM(h, &type), 0xB2u);
  ReaderCloseM(h);
  EXPECT_EQ(GetKestraCardTypeM(h, &type), 0xA1u);  // closed: the driver's invalid handle
  EXPECT_EQ(GetKestraCardTypeM(nullptr, &type), VEL_DEVICE_WRONG_HANDLE);
}

// Block answers of the identity and card commands.
class Blocks : public ::testing::Test {
 protected:
  void SetUp() override {
    h = open_reader_on_double();
    ASSERT_NE(h, nullptr);
  }
  void TearDown() override { ReaderCloseM(h); }
  VEL_HANDLE h = nullptr;
};

TEST_F(Blocks, WordsNeedFourDataBytes) {
  uint32_t v = 0xDEADBEEF;
  dd::queue(response(0x11, 4) + sealed({0x01, 0x02, 0x03}));
  EXPECT_EQ(GetReaderSerialNumberM(h, &v), VEL_COMMUNICATION_ERROR);
  dd::queue(response(0x10, 0));
  EXPECT_EQ(GetReaderTypeM(h, &v), VEL_COMMUNICATION_ERROR);
  dd::queue(response(0x10, 5) + Bytes{1, 2, 3, 4, 0});
  EXPECT_EQ(GetReaderTypeM(h, &v), VEL_COMMUNICATION_ERROR);
  EXPECT_EQ(v, 0xDEADBEEFu);
  dd::queue(response(0x11, 5) + sealed({0x04, 0x03, 0x02, 0x01}));
  EXPECT_EQ(GetReaderSerialNumberM(h, &v), VEL_OK);
  EXPECT_EQ(v, 0x01020304u);
}

TEST_F(Blocks, DescriptionAndVersions) {
  uint8_t desc[8] = {};
  dd::queue(response(0x40, 9) + sealed({'D', 'E', 'S', 'K', '0', '0', '4', '2'}));
  ASSERT_EQ(GetReaderSerialDescriptionM(h, desc), VEL_OK);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(desc), 8), "DESK0042");
  uint8_t major = 0, minor = 0;
  dd::queue(response(0x29, 0, 3, 7));
  ASSERT_EQ(GetReaderFirmwareVersionM(h, &major, &minor), VEL_OK);
  EXPECT_EQ(major, 3);
  EXPECT_EQ(minor, 7);
  uint8_t build = 0;
  dd::queue(response(0x2B, 0, 42));
  ASSERT_EQ(GetBuildNumberM(h, &build), VEL_OK);
  EXPECT_EQ(build, 42);
}

TEST_F(Blocks, CardSerialAndUid) {
  uint8_t type = 0, size = 0xEE;
  uint32_t serial = 0;
  dd::queue(response(0x13, 5, 0x21) + sealed({0x04, 0x03, 0x02, 0x01}));
  ASSERT_EQ(GetCardIdM(h, &type, &serial), VEL_OK);
  EXPECT_EQ(type, 0x21);
  EXPECT_EQ(serial, 0x01020304u);

  uint8_t uid[10];
  std::memset(uid, 0xEE, sizeof uid);
  dd::queue(response(0x2C, 8, 0x22, 7) + sealed({1, 2, 3, 4, 5, 6, 7}));
  ASSERT_EQ(GetCardIdExM(h, &type, uid, &size), VEL_OK);
  EXPECT_EQ(size, 7);
  EXPECT_EQ(Bytes(uid, uid + 10), (Bytes{1, 2, 3, 4, 5, 6, 7, 0, 0, 0}));
}

TEST_F(Blocks, BrokenCardAnswersLeaveOutputsAlone) {
  struct Case {
    const char *name;
    Bytes answer;
    VEL_STATUS status;
  } cases[] = {
      {"UID size 11", response(0x2C, 12, 0x21, 11) + sealed({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}), VEL_BUFFER_OVERFLOW},
      {"no block", response(0x2C, 0, 0x21, 4), VEL_COMMUNICATION_ERROR},
      {"UID longer than its block", response(0x2C, 5, 0x21, 7) + sealed({1, 2, 3, 4}), VEL_COMMUNICATION_ERROR},
      {"UID size 0", response(0x2C, 5, 0x21, 0) + sealed({1, 2, 3, 4}), VEL_COMMUNICATION_ERROR},
      {"block checksum", response(0x2C, 5, 0x21, 4) + Bytes{1, 2, 3, 4, 0}, VEL_COMMUNICATION_ERROR},
      {"no card", error(0x08), VEL_NO_CARD},
  };
  for (const auto &c : cases) {
    uint8_t uid[10];
    std::memset(uid, 0xEE, sizeof uid);
    uint8_t type = 0xEE, size = 0xEE;
    dd::queue(c.answer);
    EXPECT_EQ(GetCardIdExM(h, &type, uid, &size), c.status) << c.name;
    EXPECT_EQ(Bytes(uid, uid + 10), Bytes(10, 0xEE)) << c.name;
    EXPECT_EQ(type, 0xEE) << c.name;
    EXPECT_EQ(size, 0xEE) << c.name;
  }
  uint8_t type = 0xEE;
  uint32_t serial = 0xEE;
  dd::queue(response(0x13, 0, 0x21));
  EXPECT_EQ(GetCardIdM(h, &type, &serial), VEL_COMMUNICATION_ERROR);
  EXPECT_EQ(serial, 0xEEu);
}

TEST(Library, StatusTextVersionAndErrorStore) {
  struct Case {
    VEL_STATUS status;
    const char *text;
  } cases[] = {
      {0x00, "[0x00 (0)] VEL_OK"},
      {0x08, "[0x08 (8)] VEL_NO_CARD"},
      {0x10, "[0x10 (16)] VEL_MAX_SIZE_EXCEEDED"},
      {0xA4, "[0xA4 (164)] VEL_FT_STATUS_ERROR_5"},
      {0x101, "[0x101 (257)] VEL_DEVICE_INDEX_OUT_OF_BOUND"},
      {0x57, "[0x57 (87)] UNDEFINED ERROR"},
      {0xB0, "[0xB0 (176)] UNDEFINED ERROR"},
      {0xFFFFFFFF, "[0xFFFFFFFF (-1)] UNDEFINED ERROR"},
      // A 4 KB card's NDEF sector behind the second directory that could not be read.
      {1000, "[0x3E8 (1000)] NDEF SECTOR 17 READ FAILED"},
      {1014, "[0x3F6 (1014)] NDEF SECTOR 31 READ FAILED"},
      {2015, "[0x7DF (2015)] NDEF SECTOR 32 READ FAILED"},
      {2022, "[0x7E6 (2022)] NDEF SECTOR 39 READ FAILED"},
      {1015, "[0x3F7 (1015)] UNDEFINED ERROR"},
      {2014, "[0x7DE (2014)] UNDEFINED ERROR"},
  };
  for (const auto &c : cases) EXPECT_STREQ(VEL_Status2String(c.status), c.text);
  char *first = VEL_Status2String(1);
  EXPECT_EQ(first, VEL_Status2String(2));
  EXPECT_STREQ(first, "[0x02 (2)] VEL_CHKSUM_ERROR");

  EXPECT_EQ(GetDllVersion(), 197635u);
  uint8_t buffer[4] = {9, 9, 9, 9};
  uint32_t length = 77;
  error_get(buffer, &length);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(buffer[0], 9);
  EXPECT_EQ(ReaderSoftRestartM(nullptr), VEL_OK);
  uint32_t type = 0;
  EXPECT_EQ(GetReaderTypeM(nullptr, &type), VEL_DEVICE_WRONG_HANDLE);
}

// A reader whose answer comes after the 1.5 s time-out: the call that gave up on it fails, and the
// next command waits for the line to fall quiet first, so the late answer is dropped and never
// returned as the next command's own (a polling loop would otherwise report it as a success).
TEST(LateAnswer, IsDroppedNotTakenByTheNextCommand) {
  using std::chrono::milliseconds;
  VEL_HANDLE h = open_reader_on_double();
  ASSERT_NE(h, nullptr);
  auto type_answered_after = [](milliseconds delay, Bytes type) {
    return [=](const Bytes &w, uint32_t, uint32_t) -> Bytes {
      if (w.size() == 7 && w[1] == 0x10) dd::queue_after(delay, response(0x10, 5) + sealed(type));
      return {};
    };
  };
  dd::set_responder(type_answered_after(milliseconds(1600), {0x11, 0x11, 0x11, 0x11}));
  uint32_t type = 0;
  EXPECT_EQ(GetReaderTypeM(h, &type), VEL_COMMUNICATION_BREAK);
  dd::set_responder(type_answered_after(milliseconds(150), {0x22, 0x22, 0x22, 0x22}));
  EXPECT_EQ(GetReaderTypeM(h, &type), VEL_OK);
  EXPECT_EQ(type, 0x22222222u);
  // The wait is bounded and the line's time limits are back as set at opening.
  const auto timeouts = dd::calls_named("FT_SetTimeouts");
  ASSERT_FALSE(timeouts.empty());
  EXPECT_EQ(timeouts.back().args, (std::vector<uint32_t>{1500, 1000}));
  EXPECT_EQ(wire::check_purge_and_pause_before_frames(dd::calls()), 4u);
  ReaderCloseM(h);
}

// After a time-out the line must stay quiet for a second, not the 250 ms that follow a broken
// answer: an answer 2.2 s after its command (700 ms after the time-out) is still dropped.
TEST(LateAnswer, LongQuietOnlyAfterATimeOut) {
  using std::chrono::milliseconds;
  VEL_HANDLE h = open_reader_on_double();
  ASSERT_NE(h, nullptr);
  bool late = true;
  dd::set_responder([&](const Bytes &w, uint32_t, uint32_t) -> Bytes {
    if (w.size() != 7 || w[1] != 0x10) return {};
    const uint8_t v = late ? 0x11 : 0x22;
    dd::queue_after(milliseconds(late ? 2200 : 100), response(0x10, 5) + sealed({v, v, v, v}));
    late = false;
    return {};
  });
  uint32_t type = 0;
  EXPECT_EQ(GetReaderTypeM(h, &type), VEL_COMMUNICATION_BREAK);
  EXPECT_EQ(GetReaderTypeM(h, &type), VEL_OK);
  EXPECT_EQ(type, 0x22222222u);
  const size_t before = dd::calls_named("FT_SetTimeouts").size();
  ASSERT_GE(before, 2u);
  EXPECT_EQ(dd::calls_named("FT_SetTimeouts")[before - 2].args, (std::vector<uint32_t>{1000, 1000}));

  // A broken answer (a wrong checksum) is followed by the short quiet.
  dd::set_responder({});
  Bytes broken = response(0x3C, 0, 0x21);
  broken.back() ^= 1;
  dd::queue(broken);
  uint8_t card = 0;
  EXPECT_EQ(GetKestraCardTypeM(h, &card), VEL_COMMUNICATION_ERROR);
  dd::queue(response(0x3C, 0, 0x21));
  EXPECT_EQ(GetKestraCardTypeM(h, &card), VEL_OK);
  EXPECT_EQ(dd::calls_named("FT_SetTimeouts")[before].args, (std::vector<uint32_t>{250, 1000}));
  ReaderCloseM(h);
}

// After a clean failure (the reader's own error frame) nothing is waited for.
TEST(LateAnswer, ReaderRefusalLeavesTheLineSettled) {
  VEL_HANDLE h = open_reader_on_double();
  ASSERT_NE(h, nullptr);
  const size_t before = dd::calls_named("FT_SetTimeouts").size();
  uint8_t type = 0;
  dd::queue(error(0x08));
  EXPECT_EQ(GetKestraCardTypeM(h, &type), VEL_NO_CARD);
  dd::queue(response(0x3C, 0, 0x21));
  EXPECT_EQ(GetKestraCardTypeM(h, &type), VEL_OK);
  EXPECT_EQ(type, 0x21);
  EXPECT_EQ(dd::calls_named("FT_SetTimeouts").size(), before);
  ReaderCloseM(h);
}
