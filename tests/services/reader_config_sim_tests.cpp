// Reader configuration end to end: the library through the real libftd2xx.so to the in-process
// simulated reader.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "orvex/orvex.h"
#include "readersim/card_memory.h"
#include "readersim/virtual_reader.h"

using Bytes = std::vector<uint8_t>;

namespace {

// Eight '0' characters: the password that the simulated reader accepts until it is changed.
const Bytes kFactoryPassword(8, '0');
const Bytes kPassword = {'S', 'E', 'C', 'R', 'E', 'T', '4', '2'};

// sim is a member, so the virtual device exists before SetUp opens the library handle. TearDown
// closes the handle before sim is destroyed.
class ConfigSim : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(ReaderOpenM(&h), VEL_OK); }
  void TearDown() override { ReaderCloseM(h); }

  readersim::VirtualReader sim;
  VEL_HANDLE h = nullptr;
};

}  // namespace

// A key stored by index opens a card sector; locked keys cannot be overwritten until the password
// unlocks them, and only the right password does.
TEST_F(ConfigSim, KeysWrittenLockedAndUnlocked) {
  const Bytes key = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5}, other = {1, 2, 3, 4, 5, 6};
  ASSERT_EQ(ReaderKeyWriteM(h, key.data(), 7), VEL_OK);
  // The simulator's own state shows the key stored at index 7 exactly as written.
  EXPECT_EQ(sim.reader()->state().stored_keys.keys[7],
            (readersim::CardKey{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5}));
  // Index 32 is refused as beyond the highest key index.
  EXPECT_EQ(ReaderKeyWriteM(h, key.data(), 32), VEL_MAX_KEY_INDEX_EXCEEDED);

  // Locking needs the current password, so only the factory one works before any change.
  EXPECT_EQ(ReaderKeysLockM(h, kPassword.data()), VEL_WRONG_PASSWORD);
  ASSERT_EQ(ReaderKeysLockM(h, kFactoryPassword.data()), VEL_OK);
  EXPECT_EQ(ReaderKeyWriteM(h, other.data(), 7), VEL_KEYS_LOCKED);
  EXPECT_EQ(ReaderKeysUnlockM(h, kPassword.data()), VEL_WRONG_PASSWORD);
  EXPECT_EQ(sim.reader()->state().stored_keys.keys[7][0], 0xA0) << "the locked key is kept";

  // A new password, then the old one no longer unlocks.
  EXPECT_EQ(ChangeReaderPasswordM(h, kPassword.data(), kPassword.data()), VEL_WRONG_PASSWORD);
  // The change succeeds only when the first argument is the current password.
  ASSERT_EQ(ChangeReaderPasswordM(h, kFactoryPassword.data(), kPassword.data()), VEL_OK);
  EXPECT_EQ(ReaderKeysUnlockM(h, kFactoryPassword.data()), VEL_WRONG_PASSWORD);
  ASSERT_EQ(ReaderKeysUnlockM(h, kPassword.data()), VEL_OK);
  // A second unlock reports that the keys are already unlocked.
  EXPECT_EQ(ReaderKeysUnlockM(h, kPassword.data()), VEL_KEYS_UNLOCKED);
  ASSERT_EQ(ReaderKeyWriteM(h, other.data(), 7), VEL_OK);

  // The card commands use what was stored.
  sim.reader()->lay_card(readersim::new_card(0x21, {0x04, 0xA1, 0xB2, 0xC3}));
  uint8_t block[16];
  EXPECT_EQ(BlockReadM(h, block, 4, AUTH1A, 7), VEL_AUTH_ERROR) << "a transport-key card, key 7 is not it";
  // Once index 7 holds six 0xFF bytes, the same read of block 4 authenticates.
  ASSERT_EQ(ReaderKeyWriteM(h, Bytes(6, 0xFF).data(), 7), VEL_OK);
  EXPECT_EQ(BlockReadM(h, block, 4, AUTH1A, 7), VEL_OK);
}

TEST_F(ConfigSim, EepromRoundTripAndLimits) {
  Bytes data(128);
  // Values 0x80 through 0xFF, one for each address from 0x0300 to 0x037F.
  std::iota(data.begin(), data.end(), 0x80);
  ASSERT_EQ(ReaderEepromWriteM(h, data.data(), 0x0300, 128, kFactoryPassword.data()), VEL_OK);
  Bytes back(129, 0);
  ASSERT_EQ(ReaderEepromReadM(h, back.data(), 0x0300, 128), VEL_OK);
  EXPECT_EQ(Bytes(back.begin(), back.begin() + 128), data);
  EXPECT_EQ(back[128], 0) << "exactly 128 bytes delivered";
  Bytes two(2);
  // 0x037F is the last written address and holds 0x80+127 = 0xFF. 0x0380 was never written and
  // also reads 0xFF.
  ASSERT_EQ(ReaderEepromReadM(h, two.data(), 0x037F, 2), VEL_OK);
  EXPECT_EQ(two, (Bytes{0xFF, 0xFF})) << "one written byte, then one never written";

  // 129 bytes is over the size limit for one transfer, for writes and reads alike.
  EXPECT_EQ(ReaderEepromWriteM(h, back.data(), 0, 129, kFactoryPassword.data()), VEL_MAX_SIZE_EXCEEDED);
  EXPECT_EQ(ReaderEepromReadM(h, back.data(), 0, 129), VEL_MAX_SIZE_EXCEEDED);
  EXPECT_EQ(ReaderEepromWriteM(h, data.data(), 0, 16, kPassword.data()), VEL_WRONG_PASSWORD);
  // 1024 - 15 = 1009, so 16 bytes would run to address 1024, and the read is refused as past the
  // maximum address.
  EXPECT_EQ(ReaderEepromReadM(h, back.data(), 1024 - 15, 16), VEL_MAX_ADDRESS_EXCEEDED);
  // The busy flag is set directly in the simulator state. kOnce makes only the next EEPROM command
  // fail.
  sim.reader()->state().settings.eeprom_busy = readersim::Times::kOnce;
  EXPECT_EQ(ReaderEepromReadM(h, back.data(), 0, 16), VEL_DEVICE_EEPROM_BUSY);
  EXPECT_EQ(ReaderEepromReadM(h, back.data(), 0, 16), VEL_OK) << "busy only once";
}

TEST_F(ConfigSim, SettingsRoundTrip) {
  uint32_t mode = 0, word = 0;
  // Only the low 16 bits, 0x1236, come back as the word, and the mode reads 6.
  ASSERT_EQ(SetReaderProModeM(h, 0xFFFF1236), VEL_OK);
  ASSERT_EQ(GetReaderProModeM(h, &mode, &word), VEL_OK);
  EXPECT_EQ(mode, 6u);
  EXPECT_EQ(word, 0x1236u);

  Bytes user(16), back(16);
  std::iota(user.begin(), user.end(), 1);
  ASSERT_EQ(WriteUserDataM(h, user.data()), VEL_OK);
  ASSERT_EQ(ReadUserDataM(h, back.data()), VEL_OK);
  EXPECT_EQ(back, user);

  // Six clock bytes, expected to read back unchanged.
  const Bytes time = {26, 12, 16, 17, 30, 0};
  Bytes time_back(6);
  EXPECT_EQ(SetReaderTimeM(h, kPassword.data(), time.data()), VEL_WRONG_PASSWORD);
  ASSERT_EQ(SetReaderTimeM(h, kFactoryPassword.data(), time.data()), VEL_OK);
  ASSERT_EQ(GetReaderTimeM(h, time_back.data()), VEL_OK);
  EXPECT_EQ(time_back, time);

  const Bytes job_id = {0x34, 0x12};
  // The job id is stored in the byte order given.
  ASSERT_EQ(ChangeReaderJobIdM(h, job_id.data(), kFactoryPassword.data()), VEL_OK);
  EXPECT_EQ(sim.reader()->state().settings.job_id, (std::array<uint8_t, 2>{0x34, 0x12}));

  // The second flag is given as 7 and reads back as 1.
  ASSERT_EQ(SetAsyncCardIdSendConfigM(h, 0, 7, 0x11, 0x22, 0xCAFEBABE), VEL_OK);
  // Seeded with 9 so that the check shows each output was written.
  uint8_t a = 9, b = 9, byte_a = 0, byte_b = 0;
  uint32_t value = 0;
  ASSERT_EQ(GetAsyncCardIdSendConfigM(h, &a, &b, &byte_a, &byte_b, &value), VEL_OK);
  EXPECT_EQ((Bytes{a, b, byte_a, byte_b}), (Bytes{0, 1, 0x11, 0x22}));
  EXPECT_EQ(value, 0xCAFEBABEu);

  // Each line call appends one event in call order, which is checked below.
  ASSERT_EQ(VelLamLockOnM(h, 0x1234), VEL_OK);
  ASSERT_EQ(VelLamRelayStateM(h, 1), VEL_OK);
  ASSERT_EQ(VelRedLightControlM(h, 1), VEL_OK);
  using Kind = readersim::LineEvent::Kind;
  EXPECT_EQ(
      sim.reader()->state().lines.events,
      (std::vector<readersim::LineEvent>{{Kind::kLock, 0x1234}, {Kind::kRelay, 1}, {Kind::kRedLight, 1}}));
  // The input/output state is set directly in the simulator and then read back through the
  // library.
  sim.reader()->state().lines.io = {0x01, 0x80, 0xFF};
  uint8_t io[3] = {};
  ASSERT_EQ(VelLamGetIoStateM(h, io, io + 1, io + 2), VEL_OK);
  EXPECT_EQ(Bytes(io, io + 3), (Bytes{0x01, 0x80, 0xFF}));
}
