/*
 * Arms injected faults on a fresh Reader and checks the exact bytes that the next exchanges
 * return, with every frame and block sealed by the XOR-plus-seven checksum. A one-time fault
 * spoils one answer and then disarms. A lasting fault holds until clear(). A block fault waits for
 * an answer that carries a block, and a set line speed turns answers at any other speed into
 * silence.
 */
#include <gtest/gtest.h>

#include <functional>

#include "reader_test_support.h"

namespace readersim {
namespace {

// Block of the reader-type answer: four data bytes and their checksum, (0x04^0x03^0x02^0x01)+7 =
// 0x0B.
const Bytes kTypeBlock = {0x04, 0x03, 0x02, 0x01, 0x0B};

struct OnceCase {
  const char *name;
  std::function<void(Faults &)> arm;
  Bytes answer;  // to the reader-type command while the fault is armed
};

TEST_F(ReaderTest, EachOneTimeFaultSpoilsOneAnswerOnly) {
  // The echo 0x11 in place of 0x10 shifts the header XOR by one, so the checksum moves from 0x2D
  // to 0x2E. The corrupted checksums 0xD2 and 0xF4 are the bitwise complements of 0x2D and 0x0B.
  const OnceCase cases[] = {
      {"silence", [](Faults &f) { f.silence(Times::kOnce); }, {}},
      {"error frame",
       [](Faults &f) { f.answer_error(0x0F, Times::kOnce); },
       {0xEC, 0x0F, 0xCE, 0x00, 0x00, 0x00, 0x34}},
      {"wrong echo, checksum kept right", [](Faults &f) { f.wrong_echo(Times::kOnce); },
       concat({0xDE, 0x11, 0xED, 0x05, 0x00, 0x00, 0x2E}, kTypeBlock)},
      {"frame checksum", [](Faults &f) { f.corrupt_frame_checksum(Times::kOnce); },
       concat({0xDE, 0x10, 0xED, 0x05, 0x00, 0x00, 0xD2}, kTypeBlock)},
      {"block checksum",
       [](Faults &f) { f.corrupt_block_checksum(Times::kOnce); },
       {0xDE, 0x10, 0xED, 0x05, 0x00, 0x00, 0x2D, 0x04, 0x03, 0x02, 0x01, 0xF4}},
      {"truncated", [](Faults &f) { f.truncate(3, Times::kOnce); }, {0xDE, 0x10, 0xED}},
  };
  // All cases share one reader, so each must leave no fault armed, which the last check confirms.
  for (const auto &c : cases) {
    c.arm(reader.faults());
    EXPECT_EQ(exchange(kTypeCommand), c.answer) << c.name;
    EXPECT_EQ(exchange(kTypeCommand), kTypeAnswer) << c.name << " (after)";
    EXPECT_FALSE(reader.faults().any()) << c.name;
  }
}

TEST_F(ReaderTest, SilencedOrRefusedCommandsDoNotRun) {
  reader.faults().silence(Times::kOnce);
  reader.faults().answer_error(0x0F, Times::kOnce);
  exchange(kSignalCommand);
  exchange(kSignalCommand);
  EXPECT_TRUE(reader.signals().empty());
  EXPECT_EQ(reader.received().size(), 2u);  // the log still shows what the host sent
}

TEST_F(ReaderTest, LastingFaultHoldsUntilCleared) {
  reader.faults().truncate(7, Times::kAlways);
  EXPECT_EQ(exchange(kTypeCommand), Bytes(kTypeAnswer.begin(), kTypeAnswer.begin() + 7));
  EXPECT_EQ(exchange(kTypeCommand), Bytes(kTypeAnswer.begin(), kTypeAnswer.begin() + 7));
  EXPECT_EQ(exchange(kSignalCommand), kSignalAnswer);  // already short enough
  reader.faults().clear();
  EXPECT_EQ(exchange(kTypeCommand), kTypeAnswer);
}

// The signal answer has no block, so the armed fault is still waiting when the type command's
// answer brings one.
TEST_F(ReaderTest, OneTimeBlockFaultWaitsForAnAnswerWithABlock) {
  reader.faults().corrupt_block_checksum(Times::kOnce);
  EXPECT_EQ(exchange(kSignalCommand), kSignalAnswer);
  EXPECT_NE(exchange(kTypeCommand), kTypeAnswer);
  EXPECT_EQ(exchange(kTypeCommand), kTypeAnswer);
}

TEST_F(ReaderTest, RefusingTheFrameOfABlockCommandDoesNotWaitForTheBlock) {
  reader.commands().add(0x70, reverse_block);
  reader.faults().answer_error(0x0E, Times::kOnce);
  // Error frame checksum: 0xEC^0x0E^0xCE = 0x2C, plus 7 gives 0x33.
  EXPECT_EQ(exchange(kBlockCommand), (Bytes{0xEC, 0x0E, 0xCE, 0x00, 0x00, 0x00, 0x33}));
  EXPECT_EQ(exchange(kTypeCommand), kTypeAnswer);
}

TEST_F(ReaderTest, AnswersOnlyAtItsLineSpeed) {
  reader.faults().answer_only_at(125000);
  for (uint32_t speed : {250000u, 1000000u}) {
    reader.set_baud_rate(speed);
    EXPECT_EQ(exchange(kTypeCommand), Bytes{}) << speed;
  }
  EXPECT_TRUE(reader.received().empty());  // at a wrong speed the bytes are noise, not commands
  reader.set_baud_rate(125000);
  EXPECT_EQ(exchange(kTypeCommand), kTypeAnswer);
}

// The hardware version goes out as the two parameter bytes 01 02, and the checksum rises from 0x20
// to 0x21.
TEST_F(ReaderTest, AnotherHardwareVersion) {
  reader.identity().hardware = {1, 2};
  EXPECT_EQ(exchange({0x55, 0x2A, 0xAA, 0x00, 0x00, 0x00, 0xDC}),
            (Bytes{0xDE, 0x2A, 0xED, 0x00, 0x01, 0x02, 0x21}));
}

}  // namespace
}  // namespace readersim
