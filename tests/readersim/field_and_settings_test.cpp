// The firmware's anticollision, settings and line commands in literal bytes, and the console
// commands that lay several cards on and show what the host set.
#include <gtest/gtest.h>

#include "reader_test_support.h"
#include "readersim/console.h"

namespace readersim {
namespace {

Bytes sealed(Bytes b) {
  uint8_t x = 0;
  for (uint8_t v : b) x ^= v;
  b.push_back(static_cast<uint8_t>(x + 7));
  return b;
}

std::string run(Reader &reader, std::string_view line) {
  return run_console_command(line, reader).text;
}

}  // namespace

TEST_F(ReaderTest, AnticollisionInLiteralBytes) {
  run(reader, "card 21 04A1B2C3");
  run(reader, "add 44 04112233445566");
  EXPECT_EQ(exchange(sealed({0x55, 0x37, 0xAA, 0, 0, 0})), sealed({0xEC, 0x0F, 0xCE, 0, 0, 0})) << "mode off";
  EXPECT_EQ(exchange(sealed({0x55, 0x2D, 0xAA, 0, 0, 0})), sealed({0xDE, 0x2D, 0xED, 0, 0, 0}));
  // Two cards, 5 + 8 bytes of list: length and UID of each, in the order laid on.
  EXPECT_EQ(exchange(sealed({0x55, 0x37, 0xAA, 0, 0, 0})), sealed({0xDE, 0x37, 0xED, 0, 2, 13}));
  EXPECT_EQ(exchange(sealed({0x55, 0x38, 0xAA, 0, 0, 0})),
            concat(sealed({0xDE, 0x38, 0xED, 14, 13, 0}),
                   sealed({4, 0x04, 0xA1, 0xB2, 0xC3, 7, 0x04, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66})));
  EXPECT_EQ(exchange(sealed({0x55, 0x39, 0xAA, 8, 7, 0})), sealed({0xAC, 0x39, 0xCA, 8, 0, 0}));
  EXPECT_EQ(exchange(sealed({0x04, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66})),
            sealed({0xDE, 0x39, 0xED, 0, 0x44, 0}));
  EXPECT_EQ(exchange(sealed({0x55, 0x3B, 0xAA, 0, 0, 0})), sealed({0xDE, 0x3B, 0xED, 0, 1, 1}));
  EXPECT_EQ(run(reader, "cards"), "21:04A1B2C3\n44:04112233445566 *\nEND");
  EXPECT_EQ(exchange(kCardTypeCommand), sealed({0xDE, 0x3C, 0xED, 0, 0x44, 0}))
      << "the selected card answers";

  // Taking the selected card off leaves none selected; the other stays in the field.
  EXPECT_EQ(run(reader, "remove 04112233445566"), "OK removed 04112233445566");
  EXPECT_EQ(exchange(kCardTypeCommand), kNoCard);
  EXPECT_EQ(exchange(sealed({0x55, 0x3B, 0xAA, 0, 0, 0})), sealed({0xDE, 0x3B, 0xED, 0, 1, 0}));
  EXPECT_EQ(run(reader, "remove 01020304"), "ERR no card with UID 01020304");
  EXPECT_EQ(exchange(sealed({0x55, 0x2E, 0xAA, 0, 0, 0})), sealed({0xDE, 0x2E, 0xED, 0, 0, 0}));
  EXPECT_EQ(exchange(kCardTypeCommand), sealed({0xDE, 0x3C, 0xED, 0, 0x21, 0}));
  EXPECT_EQ(run(reader, "add 21 04A1B2C3"), "ERR a card with this UID already lies on the reader");
}

TEST_F(ReaderTest, SettingsRefusalsInLiteralBytes) {
  // The send configuration's own checksum covers the flags (0x39); one without them (0x3A) is refused.
  exchange(sealed({0x55, 0x3D, 0xAA, 0x08, 0x01, 0x00}));
  EXPECT_EQ(exchange(sealed({0x11, 0x22, 0, 0, 0, 0, 0x3A})), sealed({0xEC, 0x02, 0xCE, 0, 0, 0}));
  exchange(sealed({0x55, 0x3D, 0xAA, 0x08, 0x01, 0x00}));
  EXPECT_EQ(exchange(sealed({0x11, 0x22, 0, 0, 0, 0, 0x39})), sealed({0xDE, 0x3D, 0xED, 0, 0, 0}));

  // EEPROM read of 2 bytes at 0: busy while the fault is armed.
  const Bytes read2 = sealed({0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00});
  EXPECT_EQ(run(reader, "fault eeprom-busy once"), "OK fault eeprom-busy");
  exchange(sealed({0x55, 0x34, 0xAA, 0x0B, 0x00, 0x00}));
  EXPECT_EQ(exchange(read2), sealed({0xEC, 0x7B, 0xCE, 0, 0, 0}));
  exchange(sealed({0x55, 0x34, 0xAA, 0x0B, 0x00, 0x00}));
  EXPECT_EQ(exchange(read2), concat(sealed({0xDE, 0x34, 0xED, 3, 0, 0}), sealed({0xFF, 0xFF})));
}

TEST_F(ReaderTest, ConsoleShowsLinesAndSettings) {
  exchange(sealed({0x55, 0x60, 0xAA, 0x00, 0x34, 0x12}));
  exchange(sealed({0x55, 0x61, 0xAA, 0x00, 0x01, 0x00}));
  exchange(sealed({0x55, 0x71, 0xAA, 0x00, 0x01, 0x00}));
  EXPECT_EQ(run(reader, "lines"), "lock 1234\nrelay 01\nred 01\nEND");
  EXPECT_EQ(run(reader, "io 0180FF"), "OK io 0180FF");
  EXPECT_EQ(exchange(sealed({0x55, 0x62, 0xAA, 0x00, 0x00, 0x00})),
            concat(sealed({0xDE, 0x62, 0xED, 4, 0, 0}), sealed({0x01, 0x80, 0xFF})));
  EXPECT_EQ(run(reader, "io 01"), "ERR the input/output state is 6 hex digits");

  exchange(sealed({0x55, 0x43, 0xAA, 0x09, 0xAA, 0xCC}));
  exchange(sealed({0x36, 0x12, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(run(reader, "config"),
            "OK mode=1236 keys=unlocked job-id=0000 clock=000000000000 user-data=" + std::string(32, '0') +
                " send=00,00,00,00000000 anticollision=off selected=none encryption-job=none cards-made=0");
}

}  // namespace readersim
