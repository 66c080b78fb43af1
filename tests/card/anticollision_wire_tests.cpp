// Anticollision and card selection against the driver double: the frames and blocks on the wire,
// the UID list size the library keeps between enumeration and listing, and the answers that fail.
#include <gtest/gtest.h>

#include <functional>
#include <numeric>

#include "orvex/orvex.h"
#include "reader_on_double.h"

using namespace wire;
namespace dd = driver_double;

namespace {

using Anticollision = ReaderOnDouble;
const Bytes kUid = {0x04, 0xA1, 0xB2, 0xC3};

Bytes counting(size_t n, uint8_t first) {
  Bytes b(n);
  std::iota(b.begin(), b.end(), first);
  return b;
}

// Enumeration as the reader reports it: count and list size in the answer frame.
void enumerate(VEL_HANDLE h, uint8_t count, uint8_t size) {
  dd::queue(response(0x37, 0, count, size));
  uint8_t c = 0, s = 0;
  ASSERT_EQ(EnumCardsMM(h, &c, &s), VEL_OK);
  ASSERT_EQ(c, count);
  ASSERT_EQ(s, size);
}

}  // namespace

TEST_F(Anticollision, FramesAndBlocks) {
  uint8_t a = 0, b = 0, list[4];
  struct Case {
    const char *name;
    std::function<VEL_STATUS(VEL_HANDLE)> call;
    Bytes answers;
    Bytes wire;
  } cases[] = {
      {"enable", [](VEL_HANDLE x) { return EnableAntiCollM(x); }, response(0x2D),
       sealed({0x55, 0x2D, 0xAA, 0x00, 0x00, 0x00})},
      {"disable", [](VEL_HANDLE x) { return DisableAntiCollM(x); }, ack(0x2E, 0),
       sealed({0x55, 0x2E, 0xAA, 0x00, 0x00, 0x00})},
      {"enumerate", [&](VEL_HANDLE x) { return EnumCardsMM(x, &a, &b); }, response(0x37, 0, 1, 4),
       sealed({0x55, 0x37, 0xAA, 0x00, 0x00, 0x00})},
      {"list", [&](VEL_HANDLE x) { return ListCardsMM(x, list, 4); }, response(0x38, 5, 4) + sealed(kUid),
       sealed({0x55, 0x38, 0xAA, 0x00, 0x00, 0x00})},
      {"select a 4-byte UID", [&](VEL_HANDLE x) { return SelectCardMM(x, kUid.data(), 4, &a); },
       ack(0x39, 5) + response(0x39, 0, 0x21),
       Bytes{0x55, 0x39, 0xAA, 0x05, 0x04, 0x00, 0xCE} + sealed(kUid)},
      {"deselect", [](VEL_HANDLE x) { return DeslectCardM(x); }, response(0x3A),
       sealed({0x55, 0x3A, 0xAA, 0x00, 0x00, 0x00})},
      {"status", [&](VEL_HANDLE x) { return GetAntiCollStatusMM(x, &a, &b); }, response(0x3B, 0, 1, 0),
       sealed({0x55, 0x3B, 0xAA, 0x00, 0x00, 0x00})},
  };
  for (const auto &k : cases) {
    mark();
    dd::queue(k.answers);
    EXPECT_EQ(k.call(h), VEL_OK) << k.name;
    EXPECT_EQ(wire(), k.wire) << k.name;
  }
  EXPECT_EQ(GetAntiCollStatusMM(nullptr, &a, &b), VEL_DEVICE_WRONG_HANDLE);
}

TEST_F(Anticollision, ListingTakesTheEnumeratedSize) {
  enumerate(h, 3, 21);
  uint8_t list[32] = {};
  mark();
  EXPECT_EQ(ListCardsMM(h, list, 20), VEL_BUFFER_OVERFLOW);
  EXPECT_TRUE(wire().empty());

  const Bytes uids = counting(21, 1);
  dd::queue(response(0x38, 22, 21) + sealed(uids));
  ASSERT_EQ(ListCardsMM(h, list, 21), VEL_OK);
  EXPECT_EQ(Bytes(list, list + 22), uids + Bytes{0}) << "exactly the list";

  // Either the value or the block length may carry the size; the copy never exceeds it.
  dd::queue(response(0x38, 30, 21) + sealed(counting(29, 0)));
  ASSERT_EQ(ListCardsMM(h, list, 21), VEL_OK);
  EXPECT_EQ(list[21], 0);
  dd::queue(response(0x38, 22, 0) + sealed(uids));
  EXPECT_EQ(ListCardsMM(h, list, 21), VEL_OK);

  // Agreeing in neither: the list block is left unread.
  dd::queue(response(0x38, 21, 20) + sealed(counting(20, 0)));
  EXPECT_EQ(ListCardsMM(h, list, 21), 0x7Eu);
  EXPECT_EQ(dd::calls_named("FT_Read").back().args, std::vector<uint32_t>{7});
}

TEST_F(Anticollision, AFailedEnumerationLeavesSizeZero) {
  enumerate(h, 3, 15);
  uint8_t count = 9, size = 9, list[16];
  dd::queue(error(VEL_NO_CARD));
  EXPECT_EQ(EnumCardsMM(h, &count, &size), VEL_NO_CARD);
  EXPECT_EQ((Bytes{count, size}), (Bytes{9, 9})) << "outputs untouched";
  mark();
  EXPECT_EQ(ListCardsMM(h, list, 15), VEL_BUFFER_OVERFLOW);
  EXPECT_TRUE(wire().empty());
  // Size 0 passes the test and the exchange runs; an empty list has no block to give.
  dd::queue(response(0x38, 0, 0));
  EXPECT_EQ(ListCardsMM(h, list, 0), VEL_COMMUNICATION_ERROR);
  EXPECT_EQ(wire(), sealed({0x55, 0x38, 0xAA, 0x00, 0x00, 0x00}));

  // An enumeration answer announcing a block is broken, and leaves size 0 too.
  enumerate(h, 1, 5);
  dd::queue(response(0x37, 2, 1, 5) + sealed({0}));
  EXPECT_EQ(EnumCardsMM(h, &count, &size), VEL_COMMUNICATION_ERROR);
  EXPECT_EQ(ListCardsMM(h, list, 5), VEL_BUFFER_OVERFLOW);
}

TEST_F(Anticollision, SelectAnswers) {
  struct Case {
    const char *name;
    uint8_t uid_size;
    Bytes answers;
    VEL_STATUS status;
    size_t bytes_sent;
  } cases[] = {
      {"error frame by its first marker alone", 4, ack(0x39, 5) + sealed({0xEC, 0x08, 0x00, 0, 0, 0}),
       VEL_NO_CARD, 7 + 5},
      {"error frame by its second marker alone", 4, ack(0x39, 5) + sealed({0x00, 0x0F, 0xCE, 0, 0, 0}),
       VEL_PARAMETERS_ERROR, 7 + 5},
      {"second answer an acknowledgement", 4, ack(0x39, 5) + ack(0x39, 0, 0x21), VEL_COMMUNICATION_ERROR,
       7 + 5},
      {"second answer echoing another command", 4, ack(0x39, 5) + response(0x38, 0, 0x21),
       VEL_COMMUNICATION_ERROR, 7 + 5},
      // The reader must ask for the UID and its checksum, no more and no less.
      {"first answer asking for 6 bytes", 4, ack(0x39, 6), VEL_COMMUNICATION_ERROR, 7},
      {"first answer asking for 4 bytes", 4, ack(0x39, 4), VEL_COMMUNICATION_ERROR, 7},
      {"UID too long for the block", 255, {}, VEL_PARAMETERS_ERROR, 0},
  };
  const Bytes uid(255, 0x11);
  for (const auto &k : cases) {
    reopen();
    uint8_t type = 0xEE;
    dd::queue(k.answers);
    EXPECT_EQ(SelectCardMM(h, uid.data(), k.uid_size, &type), k.status) << k.name;
    EXPECT_EQ(type, 0xEE) << k.name;
    EXPECT_EQ(wire().size(), k.bytes_sent) << k.name;
  }
  reopen();
  uint8_t type = 0;
  dd::queue(response(0x39, 255) + response(0x39, 0, 0x22));
  ASSERT_EQ(SelectCardMM(h, uid.data(), 254, &type), VEL_OK) << "the longest UID that fits";
  EXPECT_EQ(type, 0x22);
  EXPECT_EQ(wire(), sealed({0x55, 0x39, 0xAA, 0xFF, 0xFE, 0x00}) + sealed(Bytes(254, 0x11)));
}

TEST_F(Anticollision, FrameOnlyAnswers) {
  uint8_t on = 9, selected = 9;
  dd::queue(ack(0x2D, 2));
  EXPECT_EQ(EnableAntiCollM(h), VEL_COMMUNICATION_ERROR) << "an announced block";
  dd::queue(response(0x3A, 1));
  EXPECT_EQ(DeslectCardM(h), VEL_COMMUNICATION_ERROR);
  dd::queue(response(0x3B, 3, 1, 1) + sealed({0, 0}));
  EXPECT_EQ(GetAntiCollStatusMM(h, &on, &selected), VEL_COMMUNICATION_ERROR);
  EXPECT_EQ((Bytes{on, selected}), (Bytes{9, 9}));
  reopen();
  dd::queue(ack(0x3B, 0, 1, 0));
  ASSERT_EQ(GetAntiCollStatusMM(h, &on, &selected), VEL_OK);
  EXPECT_EQ((Bytes{on, selected}), (Bytes{1, 0}));
  dd::queue(error(VEL_NO_CARD));
  EXPECT_EQ(DisableAntiCollM(h), VEL_NO_CARD);
}

// A refusal that leaves part of the reader's answer unread (the list block, or the block a select
// asked for) leaves the line to settle: the next command drains the rest and gets its own answer.
TEST_F(Anticollision, RefusalsLeaveNoAnswerForTheNextCommand) {
  const std::function<VEL_STATUS()> refusals[] = {
      [&] {
        enumerate(h, 3, 21);
        uint8_t list[32] = {};
        dd::queue(response(0x38, 21, 20) + sealed(counting(20, 0x40)));
        return ListCardsMM(h, list, 21);
      },
      [&] {
        uint8_t type = 0;
        dd::queue(ack(0x39, 6) + response(0x39, 0, 0x55));
        return SelectCardMM(h, kUid.data(), 4, &type);
      },
  };
  for (const auto &refuse : refusals) {
    reopen();
    EXPECT_NE(refuse(), VEL_OK);
    uint8_t type = 0;
    dd::queue(response(0x3C, 0, 0x21));
    EXPECT_EQ(GetKestraCardTypeM(h, &type), VEL_OK);
    EXPECT_EQ(type, 0x21);
  }
}

// No card enumerated: the reader answers the listing with a block of its checksum alone (0x07),
// an empty block, and the empty list is no failure.
TEST_F(Anticollision, EmptyListIsTheChecksumAlone) {
  enumerate(h, 0, 0);
  uint8_t list[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  dd::queue(response(0x38, 1, 0) + Bytes{0x07});
  EXPECT_EQ(ListCardsMM(h, list, 0), VEL_OK);
  EXPECT_EQ(list[0], 0xEE);
  // A lone byte that is not the checksum of nothing is a broken block.
  dd::queue(response(0x38, 1, 0) + Bytes{0x08});
  EXPECT_NE(ListCardsMM(h, list, 0), VEL_OK);
}
