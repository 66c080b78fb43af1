#include "readersim/frame.h"

#include <gtest/gtest.h>

#include "reader_test_support.h"

namespace readersim {
namespace {

TEST(Frame, ChecksumIsXorPlusSevenAndWraps) {
  EXPECT_EQ(checksum(Bytes{0x55, 0x10, 0xAA, 0x00, 0xAA, 0xCC}), 0x90);
  EXPECT_EQ(checksum(Bytes{0xF9}), 0x00);  // 0xF9 + 7 wraps to 0
  EXPECT_EQ(checksum(Bytes{}), 0x07);
  EXPECT_TRUE(checksum_holds(kTypeCommand));
  EXPECT_TRUE(checksum_holds(Bytes{0x00, 0x07}));
  // Too short to carry data: never a valid unit, even where the byte happens to be 7.
  EXPECT_FALSE(checksum_holds(Bytes{0x07}));
  EXPECT_FALSE(checksum_holds(Bytes{}));
}

// Each bad frame is wrong in one place only (the others keep their checksum right).
TEST(Frame, ParseRefusesWrongHeaderTrailerOrChecksum) {
  auto good = parse_command({0x55, 0x26, 0xAA, 0x00, 0x01, 0x01, 0xE0});
  ASSERT_TRUE(good);
  EXPECT_EQ(good->code, 0x26);
  EXPECT_EQ(good->p0, 0x01);
  EXPECT_EQ(good->p1, 0x01);
  for (Frame bad :
       {Frame{0x55, 0x26, 0xAA, 0x00, 0x01, 0x01, 0xE1}, Frame{0x54, 0x26, 0xAA, 0x00, 0x01, 0x01, 0xDF},
        Frame{0x55, 0x26, 0xAB, 0x00, 0x01, 0x01, 0xDF}}) {
    EXPECT_FALSE(parse_command(bad)) << testing::PrintToString(bad);
  }
}

}  // namespace
}  // namespace readersim
