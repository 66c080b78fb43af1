// Reader configuration commands against the driver double: the frames and blocks put on the wire,
// the decoding of the reader's blocks, and the answers that fail.
#include <gtest/gtest.h>

#include <functional>
#include <numeric>

#include "orvex/orvex.h"
#include "reader_on_double.h"

using namespace wire;
namespace dd = driver_double;

namespace {

using Call = std::function<VEL_STATUS(VEL_HANDLE)>;
using ReaderConfig = ReaderOnDouble;

// Builds n bytes that rise by one from first: counting(16, 0x40) gives 0x40 through 0x4F, and
// counting(128, 0) gives 0 through 127.
Bytes counting(size_t n, uint8_t first) {
  Bytes b(n);
  std::iota(b.begin(), b.end(), first);
  return b;
}

// The lengths set the block lengths announced in the expected frames: 8 password bytes, a 6-byte
// key, 6 time bytes and 16 user-data bytes, each block one byte longer for the checksum that
// sealed appends. For example, the clock write announces 0x0F = 8 + 6 + 1.
const Bytes kPassword = {'P', 'A', 'S', 'S', 'W', 'O', 'R', 'D'};
const Bytes kNewPassword = {'N', 'E', 'W', '-', 'P', 'A', 'S', 'S'};
const Bytes kKey = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
const Bytes kTime = {26, 12, 16, 17, 30, 5};
const Bytes kUserData = counting(16, 0x40);

}  // namespace

// Every command's frame and block, taken by the reader's success answers.
TEST_F(ReaderConfig, FramesAndBlocksOfEveryCommand) {
  // The case lambdas share these outputs, and only write into them. The exception is c, which must
  // start as zeros: the EEPROM read sends the destination's current 16 bytes as its data area, and
  // the expected block holds Bytes(16, 0).
  uint32_t u32a = 0, u32b = 0;
  uint8_t b[16], c[128] = {}, d = 0, e = 0, f = 0;
  // 128 bytes is the largest EEPROM transfer the library takes; a length of 129 is refused in
  // FailingAnswers before anything is sent.
  const Bytes eeprom = counting(128, 0);
  // Two bytes sent as given; with the password and the checksum they make the announced block of
  // 11 (2 + 8 + 1).
  const Bytes job_id = {0x34, 0x12};
  // Kept by name so the expected mode-write block can copy the acknowledgement's byte 6 rather
  // than restate how ack lays out its bytes.
  const Bytes mode_ack = ack(0x43, 9);
  // (flags 1 ^ 11 ^ 22 ^ 04 ^ 03 ^ 02 ^ 01) + 7
  const uint8_t config_sum = static_cast<uint8_t>((0x01 ^ 0x11 ^ 0x22 ^ 0x04 ^ 0x03 ^ 0x02 ^ 0x01) + 7);
  // One command per case: the call made with a handle, the reader's answers queued before it, and
  // every byte the library must write, frame first and then any block. The send-configuration
  // checksum covers the flag byte sent in the frame plus the six block bytes. config_sum is
  // therefore 0x36 + 7 = 0x3D, and for flag b alone 0x02 + 7 gives the 0x09 expected.
  struct Case {
    const char *name;
    Call call;
    Bytes answers;
    Bytes wire;
  } cases[] = {
      {"mode read", [&](VEL_HANDLE x) { return GetReaderProModeM(x, &u32a, &u32b); },
       response(0x42, 3) + sealed({0x0D, 0x12}), sealed({0x55, 0x42, 0xAA, 0x00, 0xAA, 0xCC})},
      // The block is as long as acknowledged; behind the word it carries the acknowledgement's bytes 2 to 6.
      {"mode write 0x00051234", [&](VEL_HANDLE x) { return SetReaderProModeM(x, 0x00051234); },
       mode_ack + response(0x43),
       sealed({0x55, 0x43, 0xAA, 0x09, 0xAA, 0xCC}) +
           sealed({0x34, 0x12, 0xCA, 0x09, 0x00, 0x00, mode_ack[6], 0x00})},
      {"user data read", [&](VEL_HANDLE x) { return ReadUserDataM(x, b); },
       response(0x1B, 17) + sealed(kUserData), sealed({0x55, 0x1B, 0xAA, 0x00, 0xAA, 0xCC})},
      {"user data write", [&](VEL_HANDLE x) { return WriteUserDataM(x, kUserData.data()); },
       ack(0x1C, 17) + response(0x1C), sealed({0x55, 0x1C, 0xAA, 0x11, 0xAA, 0xCC}) + sealed(kUserData)},
      {"key write, index 3", [&](VEL_HANDLE x) { return ReaderKeyWriteM(x, kKey.data(), 3); },
       ack(0x12, 7) + response(0x12), sealed({0x55, 0x12, 0xAA, 0x07, 0x03, 0x00}) + sealed(kKey)},
      {"keys lock", [&](VEL_HANDLE x) { return ReaderKeysLockM(x, kPassword.data()); },
       ack(0x27, 9) + response(0x27), sealed({0x55, 0x27, 0xAA, 0x09, 0x00, 0x00}) + sealed(kPassword)},
      {"keys unlock", [&](VEL_HANDLE x) { return ReaderKeysUnlockM(x, kPassword.data()); },
       ack(0x28, 9) + response(0x28), sealed({0x55, 0x28, 0xAA, 0x09, 0x00, 0x00}) + sealed(kPassword)},
      {"clock read", [&](VEL_HANDLE x) { return GetReaderTimeM(x, b); }, response(0x31, 7) + sealed(kTime),
       sealed({0x55, 0x31, 0xAA, 0x00, 0xAA, 0xCC})},
      {"clock write", [&](VEL_HANDLE x) { return SetReaderTimeM(x, kPassword.data(), kTime.data()); },
       ack(0x32, 15) + response(0x32),
       sealed({0x55, 0x32, 0xAA, 0x0F, 0x00, 0x00}) + sealed(kPassword + kTime)},
      {"password change",
       [&](VEL_HANDLE x) { return ChangeReaderPasswordM(x, kPassword.data(), kNewPassword.data()); },
       ack(0x33, 17) + response(0x33),
       sealed({0x55, 0x33, 0xAA, 0x11, 0x00, 0x00}) + sealed(kPassword + kNewPassword)},
      // No password in a read; where data would be, the destination's bytes at the call.
      {"EEPROM read of 16 at 0x0100", [&](VEL_HANDLE x) { return ReaderEepromReadM(x, c, 0x0100, 16); },
       ack(0x34, 25) + response(0x34, 17) + sealed(counting(16, 0)),
       sealed({0x55, 0x34, 0xAA, 0x19, 0x00, 0x00}) +
           sealed(Bytes{0x00, 0x01, 0, 0, 0x10, 0, 0, 0} + Bytes(16, 0))},
      {"EEPROM write of 128 at 0x01020304",
       [&](VEL_HANDLE x) { return ReaderEepromWriteM(x, eeprom.data(), 0x01020304, 128, kPassword.data()); },
       ack(0x35, 145) + response(0x35),
       sealed({0x55, 0x35, 0xAA, 0x91, 0x00, 0x00}) +
           sealed(Bytes{0x04, 0x03, 0x02, 0x01, 0x80, 0, 0, 0} + kPassword + eeprom)},
      {"job identifier", [&](VEL_HANDLE x) { return ChangeReaderJobIdM(x, job_id.data(), kPassword.data()); },
       ack(0x36, 11) + response(0x36),
       sealed({0x55, 0x36, 0xAA, 0x0B, 0x00, 0x00}) + sealed(job_id + kPassword)},
      {"send configuration, flag a",
       [&](VEL_HANDLE x) { return SetAsyncCardIdSendConfigM(x, 1, 0, 0x11, 0x22, 0x01020304); },
       ack(0x3D, 8) + response(0x3D),
       sealed({0x55, 0x3D, 0xAA, 0x08, 0x01, 0x00}) +
           sealed({0x11, 0x22, 0x04, 0x03, 0x02, 0x01, config_sum})},
      {"send configuration, flag b given as 5",
       [&](VEL_HANDLE x) { return SetAsyncCardIdSendConfigM(x, 0, 5, 0, 0, 0); },
       ack(0x3D, 8) + response(0x3D),
       sealed({0x55, 0x3D, 0xAA, 0x08, 0x02, 0x00}) + sealed({0, 0, 0, 0, 0, 0, 0x09})},
      {"send configuration read",
       [&](VEL_HANDLE x) { return GetAsyncCardIdSendConfigM(x, &d, &e, &f, b, &u32a); },
       response(0x3E, 9) + sealed({3, 0, 0, 0, 0, 0, 0, 0x0A}), sealed({0x55, 0x3E, 0xAA, 0x00, 0x00, 0x00})},
      {"lock on 0x1234", [&](VEL_HANDLE x) { return VelLamLockOnM(x, 0x1234); }, response(0x60),
       sealed({0x55, 0x60, 0xAA, 0x00, 0x34, 0x12})},
      {"relay on", [&](VEL_HANDLE x) { return VelLamRelayStateM(x, 1); }, ack(0x61, 0),
       sealed({0x55, 0x61, 0xAA, 0x00, 0x01, 0x00})},
      {"input/output state", [&](VEL_HANDLE x) { return VelLamGetIoStateM(x, &d, &e, &f); },
       response(0x62, 4) + sealed({1, 2, 3}), sealed({0x55, 0x62, 0xAA, 0x00, 0x00, 0x00})},
      {"red light on", [&](VEL_HANDLE x) { return VelRedLightControlM(x, 1); }, response(0x71),
       sealed({0x55, 0x71, 0xAA, 0x00, 0x01, 0x00})},
  };
  // Each case needs a reader with nothing written yet, because wire() is compared with this case's
  // bytes alone. The second call, with a null handle and nothing queued, must be turned away as a
  // wrong handle.
  for (const auto &k : cases) {
    reopen();
    dd::queue(k.answers);
    EXPECT_EQ(k.call(h), VEL_OK) << k.name;
    EXPECT_EQ(wire(), k.wire) << k.name;
    EXPECT_EQ(k.call(nullptr), VEL_DEVICE_WRONG_HANDLE) << k.name;
  }
}

// Worked decodes. In the send-configuration block, flag byte 0x02 gives the outputs 0 and 1. The
// two bytes behind it are copied, the next four are read low byte first, and byte 7 is its own
// checksum.
TEST_F(ReaderConfig, ValuesDecode) {
  uint32_t mode = 0, word = 0;
  // Two data bytes plus the checksum make the announced length of 3.
  dd::queue(response(0x42, 3) + sealed({0x0D, 0x92}));
  ASSERT_EQ(GetReaderProModeM(h, &mode, &word), VEL_OK);
  EXPECT_EQ(mode, 5u);
  EXPECT_EQ(word, 0x920Du);

  uint8_t time[6] = {};
  dd::queue(response(0x31, 7) + sealed(kTime));
  ASSERT_EQ(GetReaderTimeM(h, time), VEL_OK);
  EXPECT_EQ(Bytes(time, time + 6), kTime);

  uint8_t io[3] = {};
  // Input/output bytes come back unchanged, 0x80 and 0xFF included, not turned into 0 or 1.
  dd::queue(response(0x62, 4) + sealed({0x01, 0x80, 0xFF}));
  ASSERT_EQ(VelLamGetIoStateM(h, io, io + 1, io + 2), VEL_OK);
  EXPECT_EQ(Bytes(io, io + 3), (Bytes{0x01, 0x80, 0xFF}));

  uint8_t a = 9, b = 9, byte_a = 0, byte_b = 0;
  uint32_t value = 0;
  // The inner checksum 0x00 does not match, yet the outputs are still filled from the block, as
  // the checks after this call show.
  dd::queue(response(0x3E, 9) + sealed({0x02, 0x11, 0x22, 0x04, 0x03, 0x02, 0x01, 0x00}));
  EXPECT_EQ(GetAsyncCardIdSendConfigM(h, &a, &b, &byte_a, &byte_b, &value), VEL_CHKSUM_ERROR)
      << "the configuration checksum does not match";
  EXPECT_EQ((Bytes{a, b, byte_a, byte_b}), (Bytes{0, 1, 0x11, 0x22})) << "written all the same";
  EXPECT_EQ(value, 0x01020304u);
  // 0x02 ^ 0x11 ^ 0x22 ^ 0x04 ^ 0x03 ^ 0x02 ^ 0x01 is 0x35, so the matching byte is 0x3C.
  const auto sum = static_cast<uint8_t>((0x02 ^ 0x11 ^ 0x22 ^ 0x04 ^ 0x03 ^ 0x02 ^ 0x01) + 7);
  dd::queue(response(0x3E, 9) + sealed({0x02, 0x11, 0x22, 0x04, 0x03, 0x02, 0x01, sum}));
  EXPECT_EQ(GetAsyncCardIdSendConfigM(h, &a, &b, &byte_a, &byte_b, &value), VEL_OK);
}

// The user data block delivers its data bytes, never more than the caller's 16.
TEST_F(ReaderConfig, UserDataBlockSizes) {
  // Seventeen bytes for a 16-byte destination: the 17th is a sentinel that shows whether the
  // library wrote past the caller's limit.
  uint8_t data[17];
  std::fill(data, data + 17, 0xEE);
  // A response announcing 5 carries four data bytes plus the checksum; only those four are copied,
  // and bytes 4 onward keep 0xEE.
  dd::queue(response(0x1B, 5) + sealed({1, 2, 3, 4}));
  ASSERT_EQ(ReadUserDataM(h, data), VEL_OK);
  EXPECT_EQ(Bytes(data, data + 6), (Bytes{1, 2, 3, 4, 0xEE, 0xEE}));

  std::fill(data, data + 17, 0xEE);
  // 18 announces 17 data bytes, one more than the caller's buffer. The call fails and copies none
  // of them, not even the first 16.
  dd::queue(response(0x1B, 18) + sealed(counting(17, 0)));
  EXPECT_EQ(ReadUserDataM(h, data), VEL_COMMUNICATION_ERROR);
  EXPECT_EQ(Bytes(data, data + 17), Bytes(17, 0xEE)) << "nothing written";
}

// Each case pairs an answer sequence with the expected status and the number of bytes that reached
// the wire. That number is 0 when the call is refused before sending, 7 for the frame alone, and 7
// plus the announced length when the block went out too.
TEST_F(ReaderConfig, FailingAnswers) {
  uint8_t data[128] = {}, a = 0;
  uint32_t u = 0;
  struct Case {
    const char *name;
    Call call;
    Bytes answers;
    VEL_STATUS status;
    size_t bytes_sent;
  } cases[] = {
      {"EEPROM write of 129",
       [&](VEL_HANDLE x) { return ReaderEepromWriteM(x, data, 0, 129, kPassword.data()); },
       {},
       VEL_MAX_SIZE_EXCEEDED,
       0},
      {"EEPROM read of 129",
       [&](VEL_HANDLE x) { return ReaderEepromReadM(x, data, 0, 129); },
       {},
       VEL_MAX_SIZE_EXCEEDED,
       0},
      {"EEPROM read of 16 answered with 16, not 17",
       [&](VEL_HANDLE x) { return ReaderEepromReadM(x, data, 0, 16); },
       ack(0x34, 25) + response(0x34, 16) + sealed(counting(15, 0)), VEL_COMMUNICATION_ERROR, 7 + 25},
      {"EEPROM write refused: busy",
       [&](VEL_HANDLE x) { return ReaderEepromWriteM(x, data, 0, 1, kPassword.data()); },
       ack(0x35, 18) + error(VEL_DEVICE_EEPROM_BUSY), VEL_DEVICE_EEPROM_BUSY, 7 + 18},
      {"key write refused: keys locked", [&](VEL_HANDLE x) { return ReaderKeyWriteM(x, kKey.data(), 0); },
       ack(0x12, 7) + error(VEL_KEYS_LOCKED), VEL_KEYS_LOCKED, 7 + 7},
      {"password refused on the frame", [&](VEL_HANDLE x) { return ReaderKeysUnlockM(x, kPassword.data()); },
       error(VEL_WRONG_PASSWORD), VEL_WRONG_PASSWORD, 7},
      {"user data write acknowledged as final answer",
       [&](VEL_HANDLE x) { return WriteUserDataM(x, kUserData.data()); }, ack(0x1C, 17) + ack(0x1C, 0),
       VEL_COMMUNICATION_ERROR, 7 + 17},
      // Two bytes would leave no room for the word and its checksum.
      {"mode write acknowledged with 2", [&](VEL_HANDLE x) { return SetReaderProModeM(x, 1); }, ack(0x43, 2),
       VEL_COMMUNICATION_ERROR, 7},
      {"mode read with a 1-byte word", [&](VEL_HANDLE x) { return GetReaderProModeM(x, &u, &u); },
       response(0x42, 2) + sealed({0x05}), VEL_COMMUNICATION_ERROR, 7},
      {"clock read with 5 bytes", [&](VEL_HANDLE x) { return GetReaderTimeM(x, data); },
       response(0x31, 6) + sealed({1, 2, 3, 4, 5}), VEL_COMMUNICATION_ERROR, 7},
      {"send configuration read acknowledged",
       [&](VEL_HANDLE x) { return GetAsyncCardIdSendConfigM(x, &a, &a, &a, &a, &u); },
       ack(0x3E, 9) + sealed({0, 0, 0, 0, 0, 0, 0, 0x07}), VEL_COMMUNICATION_ERROR, 7},
      {"input/output state with 2 bytes", [&](VEL_HANDLE x) { return VelLamGetIoStateM(x, &a, &a, &a); },
       response(0x62, 3) + sealed({1, 2}), VEL_COMMUNICATION_ERROR, 7},
      {"serial description cannot be written",
       [&](VEL_HANDLE x) { return SetReaderSerialDescriptionM(x, data); },
       {},
       VEL_COMMAND_NOT_SUPPORTED,
       0},
  };
  // Only the count of written bytes is checked, which shows where each failure stopped the
  // exchange.
  for (const auto &k : cases) {
    reopen();
    dd::queue(k.answers);
    EXPECT_EQ(k.call(h), k.status) << k.name;
    EXPECT_EQ(wire().size(), k.bytes_sent) << k.name;
  }
  // The EEPROM read stops at the answer that names the wrong length: the block behind it stays unread.
  reopen();
  // The answer names 16 where a 16-byte read needs 17 (data plus checksum); 16 block bytes are
  // queued behind it.
  dd::queue(ack(0x34, 25) + response(0x34, 16) + sealed(counting(15, 0)));
  ASSERT_EQ(ReaderEepromReadM(h, data, 0, 16), VEL_COMMUNICATION_ERROR);
  // The library's last read asked for 7 bytes, the answer frame alone, so the 16 block bytes stay
  // queued in the double.
  EXPECT_EQ(dd::calls_named("FT_Read").back().args, std::vector<uint32_t>{7});
  // The next command drains that block first and gets its own answer.
  uint32_t type = 0;
  // The type arrives low byte first, 44 33 22 11 giving 0x11223344; taking the stale block as this
  // answer would give other bytes.
  dd::queue(response(0x10, 5) + sealed({0x44, 0x33, 0x22, 0x11}));
  EXPECT_EQ(GetReaderTypeM(h, &type), VEL_OK);
  EXPECT_EQ(type, 0x11223344u);
  EXPECT_EQ(SetReaderSerialDescription(data), VEL_COMMAND_NOT_SUPPORTED)
      << "even on the closed implicit reader";
}

// Every new export refuses each buffer it must read or write when it is null, before anything is sent.
TEST_F(ReaderConfig, MissingBuffersAreRefusedBeforeSending) {
  // b is shared writable storage and p the same bytes as a const pointer for the input arguments,
  // so each call leaves exactly one argument null.
  uint8_t b[255] = {};
  uint32_t u = 0;
  const uint8_t *p = b;
  const Call calls[] = {
      [&](VEL_HANDLE x) { return GetReaderProModeM(x, nullptr, &u); },
      [&](VEL_HANDLE x) { return GetReaderProModeM(x, &u, nullptr); },
      [&](VEL_HANDLE x) { return ReadUserDataM(x, nullptr); },
      [&](VEL_HANDLE x) { return WriteUserDataM(x, nullptr); },
      [&](VEL_HANDLE x) { return ReaderKeyWriteM(x, nullptr, 0); },
      [&](VEL_HANDLE x) { return ReaderKeysLockM(x, nullptr); },
      [&](VEL_HANDLE x) { return ReaderKeysUnlockM(x, nullptr); },
      [&](VEL_HANDLE x) { return GetReaderTimeM(x, nullptr); },
      [&](VEL_HANDLE x) { return SetReaderTimeM(x, nullptr, p); },
      [&](VEL_HANDLE x) { return SetReaderTimeM(x, p, nullptr); },
      [&](VEL_HANDLE x) { return ChangeReaderPasswordM(x, nullptr, p); },
      [&](VEL_HANDLE x) { return ChangeReaderPasswordM(x, p, nullptr); },
      [&](VEL_HANDLE x) { return ReaderEepromReadM(x, nullptr, 0, 1); },
      [&](VEL_HANDLE x) { return ReaderEepromWriteM(x, nullptr, 0, 1, p); },
      [&](VEL_HANDLE x) { return ReaderEepromWriteM(x, p, 0, 1, nullptr); },
      [&](VEL_HANDLE x) { return ChangeReaderJobIdM(x, nullptr, p); },
      [&](VEL_HANDLE x) { return ChangeReaderJobIdM(x, p, nullptr); },
      [&](VEL_HANDLE x) { return GetAsyncCardIdSendConfigM(x, nullptr, b, b, b, &u); },
      [&](VEL_HANDLE x) { return GetAsyncCardIdSendConfigM(x, b, nullptr, b, b, &u); },
      [&](VEL_HANDLE x) { return GetAsyncCardIdSendConfigM(x, b, b, nullptr, b, &u); },
      [&](VEL_HANDLE x) { return GetAsyncCardIdSendConfigM(x, b, b, b, nullptr, &u); },
      [&](VEL_HANDLE x) { return GetAsyncCardIdSendConfigM(x, b, b, b, b, nullptr); },
      [&](VEL_HANDLE x) { return VelLamGetIoStateM(x, nullptr, b, b); },
      [&](VEL_HANDLE x) { return VelLamGetIoStateM(x, b, nullptr, b); },
      [&](VEL_HANDLE x) { return VelLamGetIoStateM(x, b, b, nullptr); },
      [&](VEL_HANDLE x) { return EnumCardsMM(x, nullptr, b); },
      [&](VEL_HANDLE x) { return EnumCardsMM(x, b, nullptr); },
      [&](VEL_HANDLE x) { return ListCardsMM(x, nullptr, 0); },
      [&](VEL_HANDLE x) { return SelectCardMM(x, nullptr, 4, b); },
      [&](VEL_HANDLE x) { return SelectCardMM(x, p, 4, nullptr); },
      [&](VEL_HANDLE x) { return GetAntiCollStatusMM(x, nullptr, b); },
      [&](VEL_HANDLE x) { return GetAntiCollStatusMM(x, b, nullptr); },
      [&](VEL_HANDLE x) { return CardEncryption_InitializeM(x, nullptr, 1); },
      [&](VEL_HANDLE x) { return CardEncryption_GetNextEncryptedCardM(x, 1325383200, 1325383200, nullptr); },
      [&](VEL_HANDLE x) { return CardEncryption_GetActualCardSNM(x, nullptr, &u); },
      [&](VEL_HANDLE x) { return CardEncryption_GetActualCardSNM(x, &u, nullptr); },
      [&](VEL_HANDLE x) { return CardEncryption_GetJobSNM(x, nullptr); },
      [&](VEL_HANDLE x) { return CardEncryption_GetSalterSNM(x, nullptr, b); },
      [&](VEL_HANDLE x) { return CardEncryption_GetSalterSNM(x, b, nullptr); },
  };
  int i = 0;
  for (const auto &call : calls) {
    // The null-handle call expects the same status: if the handle were looked at first, it would
    // return VEL_DEVICE_WRONG_HANDLE instead.
    EXPECT_EQ(call(h), VEL_PARAMETERS_ERROR) << "case " << i;
    EXPECT_EQ(call(nullptr), VEL_PARAMETERS_ERROR) << "case " << i << ", before the handle is looked at";
    ++i;
  }
  // After every call, each made twice, not one byte has been written.
  EXPECT_TRUE(wire().empty());
}
