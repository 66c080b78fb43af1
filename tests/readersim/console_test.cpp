/*
 * Drives the simulator's text console through run_console_command and checks both the reply text
 * and the Reader state each command changes. The commands cover laying and removing cards, the
 * command log and signals, identity fields, injected faults, stored keys and card dumps. Most
 * cases use the ReaderTest fixture, whose exchange helper sends framed commands to the same reader
 * the console edits. A fault set through the console therefore shows in the very next answer.
 */
#include "readersim/console.h"

#include <gtest/gtest.h>

#include "reader_test_support.h"
#include "readersim/card_memory.h"

namespace readersim {
namespace {

// Keeps only the reply text; the quit flag is checked separately in the last case.
std::string run(Reader &reader, std::string_view line) {
  return run_console_command(line, reader).text;
}

TEST_F(ReaderTest, ConsoleCardsLogAndSignals) {
  // The type and UID may be separated by a space or a colon, and the reply writes the UID in upper
  // case.
  EXPECT_EQ(run(reader, "card 21 04a1b2c3"), "OK card 21:04A1B2C3");
  EXPECT_EQ(reader.state().card->uid, (Bytes{0x04, 0xA1, 0xB2, 0xC3}));
  EXPECT_EQ(run(reader, "card 44:04112233445566"), "OK card 44:04112233445566");
  EXPECT_EQ(run(reader, "remove"), "OK removed");
  EXPECT_FALSE(reader.state().card);

  exchange(kSignalCommand);
  reader.commands().add(0x70, reverse_block);
  exchange(concat(kBlockCommand, kBlock));
  // Each logged command shows its frame bytes, followed by " + " and its data when it carries a
  // block. The listing ends with END, even when the log is empty.
  EXPECT_EQ(run(reader, "log"), "55 26 AA 00 01 01 E0\n55 70 AA 06 00 00 90 + 01 02 03 04 05 08\nEND");
  EXPECT_EQ(run(reader, "signals"), "01 01\nEND");
  EXPECT_EQ(run(reader, "log clear"), "OK log cleared");
  EXPECT_EQ(run(reader, "log"), "END");
}

TEST_F(ReaderTest, ConsoleIdentityAndFaults) {
  EXPECT_EQ(run(reader, "identity hardware 1.2"),
            "OK type=01020304 serial=0000162E description=SIM00001 hardware=1.2 firmware=3.7 build=42");
  // A shorter description is padded with spaces to eight characters, so "AB" is stored followed by
  // six spaces.
  run(reader, "identity description AB");
  EXPECT_EQ(
      std::string(reader.identity().serial_description.begin(), reader.identity().serial_description.end()),
      "AB      ");
  run(reader, "identity type 0xA1B2C3D4");
  EXPECT_EQ(reader.identity().type, 0xA1B2C3D4u);

  EXPECT_EQ(run(reader, "fault error 0e once"), "OK fault error");
  EXPECT_EQ(exchange(kSignalCommand), (Bytes{0xEC, 0x0E, 0xCE, 0x00, 0x00, 0x00, 0x33}));
  // The truncation is still in force on the second exchange and only goes away with "fault clear".
  EXPECT_EQ(run(reader, "fault truncate 2"), "OK fault truncate");
  EXPECT_EQ(exchange(kSignalCommand), (Bytes{0xDE, 0x26}));
  EXPECT_EQ(exchange(kSignalCommand), (Bytes{0xDE, 0x26}));
  EXPECT_EQ(run(reader, "fault clear"), "OK fault clear");
  EXPECT_EQ(exchange(kSignalCommand), kSignalAnswer);
}

TEST_F(ReaderTest, ConsoleRefusesBadInputAndChangesNothing) {
  reader.lay_card(Card{0x21, {1, 2, 3, 4}, {}, {}, {}});
  // Each line breaks exactly one rule, so each ERR reply covers that one check. The assertions
  // after the loop show that no refused line changed the card, the faults or the identity.
  const char *bad[] = {
      "",
      "frobnicate",
      "card",
      "card 21 0102",         // UID of 2 bytes
      "card 21 01020304050",  // odd digit count
      "card 2121 01020304",   // type wider than a byte
      "card zz 01020304",
      "remove now",
      "fault",
      "fault melt",
      "fault silent twice",
      "fault truncate",
      "fault truncate -1",
      "fault error 100",
      "identity build 256",
      "identity hardware 1",
      "identity description TOOLONGXX",
      "identity colour red",
      "log everything",
  };
  for (const char *line : bad) EXPECT_TRUE(run(reader, line).starts_with("ERR ")) << line;
  EXPECT_EQ(reader.state().card->uid, (Bytes{1, 2, 3, 4}));
  EXPECT_FALSE(reader.faults().any());
  EXPECT_EQ(reader.identity().build, 42);
  EXPECT_EQ(reader.identity().hardware, (Version{1, 1}));
}

TEST_F(ReaderTest, ConsoleKeysAndDumps) {
  EXPECT_EQ(run(reader, "key 5 a0a1a2a3a4a5"), "OK key 5");
  EXPECT_EQ(reader.state().stored_keys.keys[5], (CardKey{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5}));
  // Key indices run from 0 to 31, so 32 is refused with its own message.
  EXPECT_EQ(run(reader, "key 32 a0a1a2a3a4a5"), "ERR key index must be a number up to 31");
  EXPECT_EQ(run(reader, "key 5 a0a1"), "ERR a key is 12 hex digits");

  const std::string path = ::testing::TempDir() + "console_dump.bin";
  Card card = new_card(0x21, {0x04, 0xA1, 0xB2, 0xC3});
  // The marker byte shows, after loading, that the dump's memory reached the laid card, not just
  // its type and UID.
  card.memory[16] = 0x5A;
  save_dump(card, path);
  EXPECT_EQ(run(reader, "dump 21 " + path), "OK card 21:04A1B2C3");
  EXPECT_EQ(reader.state().card->memory[16], 0x5A);
  EXPECT_EQ(run(reader, "dump 22 " + path).substr(0, 4), "ERR ");  // a 1K image is no 4K card
  // The refused dump leaves the card from the earlier dump in place.
  EXPECT_EQ(reader.state().card->type, 0x21);
}

// Needs no fixture: a fresh Reader is enough to check that quit sets the quit flag along with its
// reply.
TEST(Console, QuitEndsTheSession) {
  Reader reader;
  auto result = run_console_command("quit", reader);
  EXPECT_TRUE(result.quit);
  EXPECT_EQ(result.text, "OK bye");
}

}  // namespace
}  // namespace readersim
