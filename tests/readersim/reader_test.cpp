/*
 * Drives a Reader through ReaderTest::exchange in literal bytes and checks its answers for several
 * kinds of traffic. These cover identity and card commands, malformed frames, bytes split or
 * preceded by noise, and the block-out exchange of the tests' own command 0x70. Bytes go in
 * through receive(), and answers come out through pending() and transmit(). received() logs each
 * frame with its block, and signals() lists the signal commands that ran. line_idle() and an RTS
 * pulse abandon an unfinished block.
 */
#include <gtest/gtest.h>

#include "reader_test_support.h"

namespace readersim {
namespace {

struct Case {
  const char *name;
  Bytes command;
  Bytes answer;
};

TEST_F(ReaderTest, IdentityCommandsAnswerWithLiteralFrames) {
  const Case cases[] = {
      {"reader type", kTypeCommand, kTypeAnswer},
      {"serial number",
       {0x55, 0x11, 0xAA, 0x00, 0xAA, 0xCC, 0x8F},
       {0xDE, 0x11, 0xED, 0x05, 0x00, 0x00, 0x2E, 0x2E, 0x16, 0x00, 0x00, 0x3F}},
      {"serial description",
       {0x55, 0x40, 0xAA, 0x00, 0xAA, 0xCC, 0xE0},
       {0xDE, 0x40, 0xED, 0x09, 0x00, 0x00, 0x81, 'S', 'I', 'M', '0', '0', '0', '0', '1', 0x6D}},
      {"hardware version",
       {0x55, 0x2A, 0xAA, 0x00, 0x00, 0x00, 0xDC},
       {0xDE, 0x2A, 0xED, 0x00, 0x01, 0x01, 0x20}},
      {"firmware version",
       {0x55, 0x29, 0xAA, 0x00, 0x00, 0x00, 0xDD},
       {0xDE, 0x29, 0xED, 0x00, 0x03, 0x07, 0x25}},
      {"build number",
       {0x55, 0x2B, 0xAA, 0x00, 0x00, 0x00, 0xDB},
       {0xDE, 0x2B, 0xED, 0x00, 0x2A, 0x00, 0x39}},
      {"unknown command", {0x55, 0x7F, 0xAA, 0x00, 0x00, 0x00, 0x87}, kNotSupported},
  };
  for (const auto &c : cases) EXPECT_EQ(exchange(c.command), c.answer) << c.name;
  // Every frame, the unknown command included, is logged as received.
  EXPECT_EQ(reader.received().size(), std::size(cases));
}

TEST_F(ReaderTest, SignalIsRecordedAndAnswered) {
  EXPECT_EQ(exchange(kSignalCommand), kSignalAnswer);
  EXPECT_EQ(exchange({0x55, 0x26, 0xAA, 0x00, 0x04, 0x00, 0xE4}),
            (Bytes{0xDE, 0x26, 0xED, 0x00, 0x00, 0x00, 0x1C}));
  // Each signal frame that ran is recorded from its two parameter bytes, here {1, 1} and then {4,
  // 0}.
  EXPECT_EQ(reader.signals(), (std::vector<Signal>{{1, 1}, {4, 0}}));
}

TEST_F(ReaderTest, MalformedFramesAreRefusedWithoutRunning) {
  const Case cases[] = {
      {"bad checksum", {0x55, 0x26, 0xAA, 0x00, 0x01, 0x01, 0xE1}, kCommunicationError},
      {"bad trailer", {0x55, 0x26, 0xAB, 0x00, 0x01, 0x01, 0xDF}, kCommunicationError},
      {"block of one byte announced", {0x55, 0x26, 0xAA, 0x01, 0x01, 0x01, 0xDF}, kCommunicationError},
  };
  for (const auto &c : cases) EXPECT_EQ(exchange(c.command), c.answer) << c.name;
  EXPECT_TRUE(reader.signals().empty());
  ASSERT_EQ(reader.received().size(), std::size(cases));
  // The log keeps the raw bytes even of a frame that was refused.
  EXPECT_EQ(Bytes(reader.received()[0].frame.begin(), reader.received()[0].frame.end()), cases[0].command);
  // The line is in step again afterwards.
  EXPECT_EQ(exchange(kTypeCommand), kTypeAnswer);
}

TEST_F(ReaderTest, BytesArriveInAnyPiecesAfterLineNoise) {
  reader.receive(Bytes{0x00, 0xFF, 0xAA});  // noise before a frame header is skipped
  // Nothing is queued until the seventh byte completes the frame.
  for (uint8_t byte : kSignalCommand) {
    EXPECT_EQ(reader.pending(), 0u);
    reader.receive(Bytes{byte});
  }
  EXPECT_EQ(drain(reader), kSignalAnswer);
  // Two frames in one write are two commands.
  EXPECT_EQ(exchange(concat(kTypeCommand, kSignalCommand)), concat(kTypeAnswer, kSignalAnswer));
}

TEST_F(ReaderTest, BlockOutExchangeAcknowledgesThenTakesTheBlockInPieces) {
  reader.commands().add(0x70, reverse_block);
  // The frame announces 6, five data bytes plus the block checksum (1^2^3^4^5)+7 = 0x08. Nothing
  // is answered until that last byte arrives. The reversed data has the same XOR, so its checksum
  // is 0x08 again.
  EXPECT_EQ(exchange(kBlockCommand), kBlockAck);
  EXPECT_EQ(exchange({0x01, 0x02}), Bytes{});
  EXPECT_EQ(exchange({0x03}), Bytes{});
  EXPECT_EQ(exchange({0x04, 0x05, 0x08}),
            (Bytes{0xDE, 0x70, 0xED, 0x06, 0x00, 0x00, 0x4C, 0x05, 0x04, 0x03, 0x02, 0x01, 0x08}));
  // The frame and its block are logged together as one entry.
  ASSERT_EQ(reader.received().size(), 1u);
  EXPECT_EQ(reader.received()[0].block, kBlock);
}

TEST_F(ReaderTest, BlockWithBadChecksumIsRefusedAndNotRun) {
  bool ran = false;
  // The handler lambda has no captures, so it reaches the local flag through a static pointer.
  static bool *flag = &ran;
  reader.commands().add(0x70, [](const Request &, ReaderState &) {
    *flag = true;
    return Reply::response();
  });
  exchange(kBlockCommand);
  // The right block checksum is 0x08. With 0x09 the reader answers a communication error and never
  // calls the handler.
  EXPECT_EQ(exchange({0x01, 0x02, 0x03, 0x04, 0x05, 0x09}), kCommunicationError);
  EXPECT_FALSE(ran);
}

TEST_F(ReaderTest, CommandMayNameTheBlockLengthItWants) {
  // The third argument decides the acknowledgement. Its length 3 replaces the 6 the frame
  // announced, so only 0x0A, 0x0B and the checksum (0x0A^0x0B)+7 = 0x08 are awaited.
  reader.commands().add(0x70, reverse_block,
                        [](const Command &, const ReaderState &) { return Reply::acknowledge(3); });
  EXPECT_EQ(exchange(kBlockCommand), (Bytes{0xAC, 0x70, 0xCA, 0x03, 0x00, 0x00, 0x1C}));
  EXPECT_EQ(exchange({0x0A, 0x0B, 0x08}),
            (Bytes{0xDE, 0x70, 0xED, 0x03, 0x00, 0x00, 0x47, 0x0B, 0x0A, 0x08}));
}

TEST_F(ReaderTest, UnknownCommandAnnouncingABlockIsRefusedAtOnce) {
  // With no handler for 0x70, no acknowledgement is sent and no block is awaited.
  EXPECT_EQ(exchange(kBlockCommand), kNotSupported);
  EXPECT_EQ(exchange(kTypeCommand), kTypeAnswer);  // the next frame is not taken for a block
}

// A host that abandons an exchange half-way purges and pauses before its next command; the reader
// must then take that command as a frame, not as the rest of the block.
TEST_F(ReaderTest, QuietLineOrResetDropsAnUnfinishedBlock) {
  reader.commands().add(0x70, reverse_block);
  exchange(kBlockCommand);
  reader.receive(Bytes{0x01, 0x02});
  // line_idle stands for a quiet line and drops the half-received block.
  reader.line_idle();
  EXPECT_FALSE(reader.receiving());
  EXPECT_EQ(exchange(kTypeCommand), kTypeAnswer);

  exchange(kBlockCommand);
  reader.receive(kTypeCommand);  // queued answer and awaited block both go with the reset
  // Raising and then lowering RTS counts as one reset and also empties the queued answer.
  reader.set_rts(true);
  reader.set_rts(false);
  EXPECT_EQ(reader.reset_count(), 1u);
  EXPECT_EQ(reader.pending(), 0u);
  EXPECT_EQ(exchange(kTypeCommand), kTypeAnswer);
}

TEST_F(ReaderTest, CardIdentification) {
  const Bytes card_id = {0x55, 0x13, 0xAA, 0x00, 0xAA, 0xCC, 0x91};
  const Bytes card_id_ex = {0x55, 0x2C, 0xAA, 0x00, 0xAA, 0xCC, 0xBC};
  // With no card in the field, each identification command answers no card.
  for (const auto &command : {card_id, card_id_ex, kCardTypeCommand}) EXPECT_EQ(exchange(command), kNoCard);

  reader.lay_card(Card{0x21, {0x04, 0xA1, 0xB2, 0xC3}, {}, {}, {}});
  EXPECT_EQ(exchange(card_id),
            (Bytes{0xDE, 0x13, 0xED, 0x05, 0x21, 0x00, 0x0B, 0x04, 0xA1, 0xB2, 0xC3, 0xDB}));
  EXPECT_EQ(exchange(kCardTypeCommand), (Bytes{0xDE, 0x3C, 0xED, 0x00, 0x21, 0x00, 0x35}));

  reader.lay_card(Card{0x44, {0x04, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66}, {}, {}, {}});
  // The extended command's second parameter is the UID length, 7 here.
  EXPECT_EQ(exchange(card_id_ex), (Bytes{0xDE, 0x2C, 0xED, 0x08, 0x44, 0x07, 0x5B, 0x04, 0x11, 0x22, 0x33,
                                         0x44, 0x55, 0x66, 0x7A}));
  // The short identifier of a longer UID is its first four bytes.
  EXPECT_EQ(exchange(card_id),
            (Bytes{0xDE, 0x13, 0xED, 0x05, 0x44, 0x00, 0x68, 0x04, 0x11, 0x22, 0x33, 0x0B}));

  reader.remove_card();
  EXPECT_EQ(exchange(kCardTypeCommand), kNoCard);
  // A three-byte UID is refused by throwing.
  EXPECT_THROW(reader.lay_card(Card{0x21, {0x01, 0x02, 0x03}, {}, {}, {}}), std::invalid_argument);
}

}  // namespace
}  // namespace readersim
