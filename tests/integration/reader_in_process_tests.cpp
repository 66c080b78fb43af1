// The library against the in-process simulated reader, through the real libftd2xx.so.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "orvex/orvex.h"
#include "readersim/virtual_reader.h"

using readersim::Card;
using readersim::Times;
using readersim::VirtualReader;

namespace {

// Builds a card with only its type and UID set; the three remaining members are left
// value-initialised, and these tests never read them.
Card card(uint8_t type, std::vector<uint8_t> uid) { return Card{type, std::move(uid), {}, {}, {}}; }

// Each test gets its own VirtualReader. TearDown closes the implicit reader even when an ASSERT
// ended the test early, and it runs before sim is destroyed, so the close still reaches a live
// simulated reader.
class InProcess : public ::testing::Test {
 protected:
  void TearDown() override { ReaderClose(); }
  VirtualReader sim;
};

}  // namespace

TEST_F(InProcess, OpenIdentifySignalAndClose) {
  ASSERT_EQ(ReaderOpen(), VEL_OK);
  uint32_t type = 0, serial = 0;
  uint8_t description[8], major = 0, minor = 0, build = 0;
  ASSERT_EQ(GetReaderType(&type), VEL_OK);
  EXPECT_EQ(type, 0x01020304u);
  ASSERT_EQ(GetReaderSerialNumber(&serial), VEL_OK);
  EXPECT_EQ(serial, 0x162Eu);
  ASSERT_EQ(GetReaderSerialDescription(description), VEL_OK);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(description), 8), "SIM00001");
  ASSERT_EQ(GetReaderFirmwareVersion(&major, &minor), VEL_OK);
  EXPECT_EQ(major * 10 + minor, 37);
  ASSERT_EQ(GetBuildNumber(&build), VEL_OK);
  EXPECT_EQ(build, 42);

  ASSERT_EQ(ReaderUISignal(4, 0), VEL_OK);
  ASSERT_FALSE(sim.reader()->signals().empty());
  EXPECT_EQ(sim.reader()->signals().back(), (readersim::Signal{4, 0}));

  EXPECT_EQ(ReaderClose(), VEL_OK);
  // Once the reader is closed, its calls return 0xA1, the driver's invalid-handle status folded
  // into 0xA0, rather than a library status.
  EXPECT_EQ(GetReaderType(&type), 0xA1u);
}

TEST_F(InProcess, CardsInTheField) {
  ASSERT_EQ(ReaderOpen(), VEL_OK);
  // type starts at 0x77 so the next check proves that a VEL_NO_CARD answer leaves the output
  // unwritten.
  uint8_t type = 0x77, uid[10], size = 0;
  EXPECT_EQ(GetKestraCardType(&type), VEL_NO_CARD);
  EXPECT_EQ(type, 0x77);

  struct Case {
    uint8_t type;
    std::vector<uint8_t> uid;
  } cases[] = {{0x21, {0x04, 0xA1, 0xB2, 0xC3}},
               {0x22, {0x04, 1, 2, 3, 4, 5, 6}},
               {0x0A, {0x08, 1, 2, 3, 4, 5, 6, 7, 8, 9}}};
  // The cases cover UIDs of 4, 7 and 10 bytes. The 10-byte UID fills the whole uid buffer, so for
  // it the trailing check compares two empty vectors.
  for (const auto &c : cases) {
    sim.reader()->lay_card(card(c.type, c.uid));
    ASSERT_EQ(GetKestraCardType(&type), VEL_OK);
    EXPECT_EQ(type, c.type);
    // Filling with 0xEE shows that the bytes past size are zeroed by the call, not left over from
    // the previous card.
    std::memset(uid, 0xEE, sizeof uid);
    ASSERT_EQ(GetCardIdEx(&type, uid, &size), VEL_OK);
    EXPECT_EQ(type, c.type);
    ASSERT_EQ(size, c.uid.size());
    EXPECT_EQ(std::vector<uint8_t>(uid, uid + size), c.uid);
    EXPECT_EQ(std::vector<uint8_t>(uid + size, uid + 10), std::vector<uint8_t>(10 - size, 0));
  }
  uint32_t serial = 0;
  // GetCardId reads the first four UID bytes little-endian, so 04 03 02 01 becomes 0x01020304.
  sim.reader()->lay_card(card(0x21, {0x04, 0x03, 0x02, 0x01}));
  ASSERT_EQ(GetCardId(&type, &serial), VEL_OK);
  EXPECT_EQ(serial, 0x01020304u);
  sim.reader()->remove_card();
  EXPECT_EQ(GetCardIdEx(&type, uid, &size), VEL_NO_CARD);
}

TEST_F(InProcess, FaultsComeBackAsTheirStatuses) {
  ASSERT_EQ(ReaderOpen(), VEL_OK);
  uint32_t type = 0;
  struct Case {
    const char *name;
    std::function<void(readersim::Faults &)> arm;
    VEL_STATUS status;
  } cases[] = {
      {"silent", [](auto &f) { f.silence(Times::kOnce); }, VEL_COMMUNICATION_BREAK},
      {"truncated", [](auto &f) { f.truncate(3, Times::kOnce); }, VEL_COMMUNICATION_BREAK},
      {"frame checksum", [](auto &f) { f.corrupt_frame_checksum(Times::kOnce); }, VEL_COMMUNICATION_ERROR},
      {"block checksum", [](auto &f) { f.corrupt_block_checksum(Times::kOnce); }, VEL_COMMUNICATION_ERROR},
      {"wrong echo", [](auto &f) { f.wrong_echo(Times::kOnce); }, VEL_COMMUNICATION_ERROR},
      {"error frame", [](auto &f) { f.answer_error(0x09, Times::kOnce); }, VEL_COMMAND_NOT_SUPPORTED},
  };
  for (const auto &c : cases) {
    // Each fault is armed for one exchange with Times::kOnce, so only the first GetReaderType
    // meets it and the second shows the reader has recovered.
    c.arm(sim.reader()->faults());
    EXPECT_EQ(GetReaderType(&type), c.status) << c.name;
    // The next command starts clean after its purge.
    EXPECT_EQ(GetReaderType(&type), VEL_OK) << c.name;
  }
}

TEST_F(InProcess, ReaderAnsweringOnlyAt125000IsResetAndOpened) {
  // The simulated reader answers only at 125000 baud. ReaderOpen must still succeed, leaving the
  // line at that rate after exactly one reset.
  sim.reader()->faults().answer_only_at(125000);
  ASSERT_EQ(ReaderOpen(), VEL_OK);
  EXPECT_EQ(sim.reader()->baud_rate(), 125000u);
  EXPECT_EQ(sim.reader()->reset_count(), 1u);
}

TEST_F(InProcess, RefusedReaders) {
  // A reader reporting hardware 1.2 is refused at opening. Hardware 1.1 is restored before the
  // reader is silenced, so the second refusal comes from the silence alone.
  sim.reader()->identity().hardware = {1, 2};
  EXPECT_EQ(ReaderOpen(), VEL_READER_OPENING_ERROR);
  sim.reader()->identity().hardware = {1, 1};
  sim.reader()->faults().silence(Times::kAlways);
  EXPECT_EQ(ReaderOpen(), VEL_READER_OPENING_ERROR);
}

TEST_F(InProcess, UnpluggedReaderFailsAtOnceAndCanBeOpenedAgain) {
  ASSERT_EQ(ReaderOpen(), VEL_OK);
  sim.unplug();
  uint32_t type = 0;
  EXPECT_EQ(GetReaderType(&type), 0xA4u);  // the driver's I/O error
  // While the reader is unplugged, reopening fails too. After plug, the same process opens the
  // reader again.
  EXPECT_EQ(ReaderOpen(), VEL_READER_OPENING_ERROR);
  sim.plug();
  EXPECT_EQ(ReaderOpen(), VEL_OK);
  EXPECT_EQ(GetReaderType(&type), VEL_OK);
}

TEST(InProcessList, TwoReadersListedAndOpenedSideBySide) {
  // This test has no fixture, so exactly these two simulated readers exist. The list orders them
  // as constructed, SIMA at index 0 and SIMB at index 1.
  VirtualReader first("SIMA", "First desk"), second("SIMB", "Second desk");
  second.reader()->identity().serial_number = 0xBEEF;
  uint32_t count = 0;
  ASSERT_EQ(ReaderList_UpdateAndGetCount(&count), VEL_OK);
  ASSERT_EQ(count, 2u);
  char *ftdi = nullptr;
  ASSERT_EQ(ReaderList_GetFTDISerialByIndex(1, &ftdi), VEL_OK);
  EXPECT_STREQ(ftdi, "SIMB");
  ASSERT_EQ(ReaderList_GetFTDIDescriptionByIndex(0, &ftdi), VEL_OK);
  EXPECT_STREQ(ftdi, "First desk");

  VEL_HANDLE a = nullptr, b = nullptr;
  ASSERT_EQ(ReaderList_OpenByIndex(0, &a), VEL_OK);
  ASSERT_EQ(ReaderList_OpenByIndex(1, &b), VEL_OK);
  uint32_t serial = 0;
  ASSERT_EQ(GetReaderSerialNumberM(b, &serial), VEL_OK);
  EXPECT_EQ(serial, 0xBEEFu);
  // A card laid on the second reader is seen through b but not through a, so the two handles keep
  // separate lines, as the serial read through b already showed.
  second.reader()->lay_card(card(0x21, {1, 2, 3, 4}));
  uint8_t type = 0;
  EXPECT_EQ(GetKestraCardTypeM(a, &type), VEL_NO_CARD);
  EXPECT_EQ(GetKestraCardTypeM(b, &type), VEL_OK);
  EXPECT_EQ(ReaderCloseM(a), VEL_OK);
  EXPECT_EQ(ReaderCloseM(b), VEL_OK);
}
