// Card-memory commands against the driver double: the frames and blocks each key mode and address
// form puts on the wire, chunking of linear transfers, and the answers that end each exchange.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <numeric>
#include <string>

#include "orvex/orvex.h"
#include "wire.h"

using namespace wire;
namespace dd = driver_double;

namespace {

// The key handed to every provided-key call; its six bytes show up in the expected blocks straight
// after the four-byte address part and before any data.
const uint8_t kKey[6] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
const uint8_t kNewKeyA[6] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
const uint8_t kNewKeyB[6] = {0x11, 0x12, 0x13, 0x14, 0x15, 0x16};
const Bytes kKeyBytes(kKey, kKey + 6);
// New key A followed by new key B, joined in the order the linear-format blocks carry them.
const Bytes kNewKeys = Bytes(kNewKeyA, kNewKeyA + 6) + Bytes(kNewKeyB, kNewKeyB + 6);

// Fills n bytes with first, first+1, and so on, so a misplaced or shifted byte shows as a wrong
// number; for example, counting(16, 0x40) runs 0x40 to 0x4F.
Bytes counting(size_t n, uint8_t first = 0) {
  Bytes b(n);
  std::iota(b.begin(), b.end(), first);
  return b;
}

// One exchange as the reader saw it: the command frame, then every later write of the exchange
// joined into the block it makes, and how many writes carried that block.
struct Sent {
  // The first FT_Write after the exchange's purge.
  Bytes frame;
  // All later writes of the exchange appended in order; empty when only the frame went out.
  Bytes block;
  // Lets a test tell a block sent in one write from the same bytes split over several.
  size_t block_writes = 0;
};

class CardWire : public ::testing::Test {
 protected:
  // The mark is taken after opening, so the writes made while opening never appear in sent().
  void SetUp() override {
    h = open_reader_on_double();
    ASSERT_NE(h, nullptr);
    mark = dd::calls().size();
  }
  void TearDown() override { ReaderCloseM(h); }
  // A clean reader between cases that leave answer bytes unread.
  void reopen() {
    TearDown();
    SetUp();
  }

  // The exchanges since the last mark; every command opens with a purge.
  std::vector<Sent> sent() {
    std::vector<Sent> out;
    for (size_t i = mark; i < dd::calls().size(); ++i) {
      const dd::Call &c = dd::calls()[i];
      if (c.name == "FT_Purge") out.emplace_back();
      if (c.name != "FT_Write" || out.empty()) continue;
      if (out.back().frame.empty()) {
        out.back().frame = c.bytes;
      } else {
        out.back().block = out.back().block + c.bytes;
        ++out.back().block_writes;
      }
    }
    // Moving the mark makes each call report only the exchanges since the previous call.
    mark = dd::calls().size();
    return out;
  }

  VEL_HANDLE h = nullptr;
  size_t mark = 0;
};

// The answers are queued on the double before the call runs; frame and block are what the single
// exchange must carry.
struct WireCase {
  const char *name;
  std::function<VEL_STATUS(VEL_HANDLE)> call;
  Bytes answers;
  Bytes frame;
  Bytes block;
};

}  // namespace

TEST_F(CardWire, FramesAndBlocksOfEveryCommandKind) {
  uint8_t data[16];
  int32_t value = 0;
  uint8_t value_address = 0, sectors = 0;
  const Bytes block16 = counting(16, 0x40);
  const Bytes trailer = counting(16, 0x80);
  // Four little-endian value bytes, -100, for the value-read cases.
  const Bytes value_answer = sealed({0x9C, 0xFF, 0xFF, 0xFF});
  // The frame reads {0x55, command, 0xAA, block length, mode, key index}. Byte 4 carries the key
  // mode and key: 0x00/0x01 for key index A/B, 0x20/0x21 for AKM1, 0x40/0x41 for AKM2 and
  // 0x60/0x61 for a provided key. Byte 3 equals the acknowledged length, which is the block plus
  // one sealing byte. For example, a provided-key read has 4 address bytes and 6 key bytes, so
  // 10+1 = 11 = 0x0B. In-sector address parts put the block before the sector, and values go
  // little-endian: 0x1234 becomes 34 12 00 00.
  const WireCase cases[] = {
      {"in-sector read, sector 5 block 2, key index 3, key B",
       [&](VEL_HANDLE h) { return BlockInSectorReadM(h, data, 5, 2, AUTH1B, 3); },
       ack(0x18, 5) + response(0x18, 17) + sealed(block16), sealed({0x55, 0x18, 0xAA, 0x05, 0x01, 0x03}),
       sealed({0x02, 0x05, 0x00, 0x00})},
      {"read block 8, provided key A", [&](VEL_HANDLE h) { return BlockRead_PKM(h, data, 8, AUTH1A, kKey); },
       ack(0x16, 11) + response(0x16, 17) + sealed(block16), sealed({0x55, 0x16, 0xAA, 0x0B, 0x60, 0x00}),
       sealed(Bytes{0x08, 0, 0, 0} + kKeyBytes)},
      {"read block 8, AKM1 key A", [&](VEL_HANDLE h) { return BlockRead_AKM1M(h, data, 8, AUTH1A); },
       ack(0x16, 5) + response(0x16, 17) + sealed(block16), sealed({0x55, 0x16, 0xAA, 0x05, 0x20, 0x00}),
       sealed({0x08, 0, 0, 0})},
      {"write block 9, AKM2 key B", [&](VEL_HANDLE h) { return BlockWrite_AKM2M(h, block16.data(), 9, AUTH1B); },
       ack(0x17, 21) + response(0x17), sealed({0x55, 0x17, 0xAA, 0x15, 0x41, 0x00}),
       sealed(Bytes{0x09, 0, 0, 0} + block16)},
      {"in-sector write, sector 7 block 1, provided key B",
       [&](VEL_HANDLE h) { return BlockInSectorWrite_PKM(h, block16.data(), 7, 1, AUTH1B, kKey); },
       ack(0x19, 27) + response(0x19), sealed({0x55, 0x19, 0xAA, 0x1B, 0x61, 0x00}),
       sealed(Bytes{0x01, 0x07, 0, 0} + kKeyBytes + block16)},
      {"value write -1, address 5, block 6, key A, index 0",
       [&](VEL_HANDLE h) { return ValueBlockWriteM(h, -1, 0x05, 6, AUTH1A, 0); }, ack(0x1E, 9) + response(0x1E),
       sealed({0x55, 0x1E, 0xAA, 0x09, 0x00, 0x00}), sealed({0x06, 0x00, 0x00, 0x05, 0xFF, 0xFF, 0xFF, 0xFF})},
      {"value write 100, provided key", [&](VEL_HANDLE h) { return ValueBlockWrite_PKM(h, 100, 0x0C, 12, AUTH1A, kKey); },
       ack(0x1E, 15) + response(0x1E), sealed({0x55, 0x1E, 0xAA, 0x0F, 0x60, 0x00}),
       sealed(Bytes{0x0C, 0, 0, 0x0C} + kKeyBytes + Bytes{0x64, 0, 0, 0})},
      {"in-sector value write, sector 2 block 0, AKM2 key A",
       [&](VEL_HANDLE h) { return ValueBlockInSectorWrite_AKM2M(h, 0x01020304, 0x08, 2, 0, AUTH1A); },
       ack(0x20, 9) + response(0x20), sealed({0x55, 0x20, 0xAA, 0x09, 0x40, 0x00}),
       sealed({0x00, 0x02, 0x00, 0x08, 0x04, 0x03, 0x02, 0x01})},
      {"in-sector increment, sector 3 block 1, AKM1 key B, delta 10",
       [&](VEL_HANDLE h) { return ValueBlockInSectorIncrement_AKM1M(h, 10, 3, 1, AUTH1B); },
       ack(0x23, 9) + response(0x23), sealed({0x55, 0x23, 0xAA, 0x09, 0x21, 0x00}),
       sealed({0x01, 0x03, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00})},
      {"increment block 5 by 0x1234, key index 9",
       [&](VEL_HANDLE h) { return ValueBlockIncrementM(h, 0x1234, 5, AUTH1A, 9); }, ack(0x21, 9) + response(0x21),
       sealed({0x55, 0x21, 0xAA, 0x09, 0x00, 0x09}), sealed({0x05, 0, 0, 0, 0x34, 0x12, 0, 0})},
      {"decrement block 5 by 1, provided key B",
       [&](VEL_HANDLE h) { return ValueBlockDecrement_PKM(h, 1, 5, AUTH1B, kKey); }, ack(0x22, 15) + response(0x22),
       sealed({0x55, 0x22, 0xAA, 0x0F, 0x61, 0x00}), sealed(Bytes{0x05, 0, 0, 0} + kKeyBytes + Bytes{1, 0, 0, 0})},
      {"in-sector decrement, sector 4 block 2, key index 1",
       [&](VEL_HANDLE h) { return ValueBlockInSectorDecrementM(h, 0xFF, 4, 2, AUTH1B, 1); },
       ack(0x24, 9) + response(0x24), sealed({0x55, 0x24, 0xAA, 0x09, 0x01, 0x01}),
       sealed({0x02, 0x04, 0, 0, 0xFF, 0, 0, 0})},
      {"value read block 6, key index 2", [&](VEL_HANDLE h) { return ValueBlockReadM(h, &value, &value_address, 6, AUTH1A, 2); },
       ack(0x1D, 5) + response(0x1D, 5, 0x06) + value_answer, sealed({0x55, 0x1D, 0xAA, 0x05, 0x00, 0x02}),
       sealed({0x06, 0, 0, 0})},
      {"in-sector value read, sector 1 block 2, provided key A",
       [&](VEL_HANDLE h) { return ValueBlockInSectorRead_PKM(h, &value, &value_address, 1, 2, AUTH1A, kKey); },
       ack(0x1F, 11) + response(0x1F, 5, 0x06) + value_answer, sealed({0x55, 0x1F, 0xAA, 0x0B, 0x60, 0x00}),
       sealed(Bytes{0x02, 0x01, 0, 0} + kKeyBytes)},
      {"composed trailer, sector 5, conditions 0 0 0 3, byte 9 0x40, provided key B",
       [&](VEL_HANDLE h) {
         // The composed trailer block is the address, the filler byte, the address mode and byte
         // 9, then the provided key, new key A, the four access conditions and new key B.
         // 4+6+6+4+6+1 = 27 matches the acknowledged length.
         return SectorTrailerWrite_PKM(h, 1, 5, kNewKeyA, 0, 0, 0, 3, 0x40, kNewKeyB, AUTH1B, kKey);
       },
       ack(0x1A, 27) + response(0x1A), sealed({0x55, 0x1A, 0xAA, 0x1B, 0x61, 0x00}),
       sealed(Bytes{0x05, 0x00, 0x01, 0x40} + kKeyBytes + Bytes(kNewKeyA, kNewKeyA + 6) + Bytes{0, 0, 0, 3} +
              Bytes(kNewKeyB, kNewKeyB + 6))},
      {"composed trailer, block 7, conditions 4 4 4 3, AKM1 key A",
       [&](VEL_HANDLE h) { return SectorTrailerWrite_AKM1M(h, 0, 7, kNewKeyA, 4, 4, 4, 3, 0xC1, kNewKeyB, AUTH1A); },
       ack(0x1A, 21) + response(0x1A), sealed({0x55, 0x1A, 0xAA, 0x15, 0x20, 0x00}),
       sealed(Bytes{0x07, 0x00, 0x00, 0xC1} + Bytes(kNewKeyA, kNewKeyA + 6) + Bytes{4, 4, 4, 3} +
              Bytes(kNewKeyB, kNewKeyB + 6))},
      {"raw trailer, sector 2, key index 4, key A",
       [&](VEL_HANDLE h) { return SectorTrailerWriteUnsafeM(h, 1, 2, trailer.data(), AUTH1A, 4); },
       ack(0x2F, 21) + response(0x2F), sealed({0x55, 0x2F, 0xAA, 0x15, 0x00, 0x04}),
       sealed(Bytes{0x02, 0x00, 0x01, 0x00} + trailer)},
      {"linear format, conditions 0 and 3, byte 9 0x69, key index 2",
       [&](VEL_HANDLE h) { return LinearFormatCardM(h, kNewKeyA, 0, 3, 0x69, kNewKeyB, &sectors, AUTH1A, 2); },
       ack(0x25, 17) + response(0x25, 0, 16), sealed({0x55, 0x25, 0xAA, 0x11, 0x00, 0x02}),
       sealed(Bytes{0x00, 0x03, 0x00, 0x69} + kNewKeys)},
      {"linear format, provided key B",
       [&](VEL_HANDLE h) { return LinearFormatCard_PKM(h, kNewKeyA, 1, 4, 0x00, kNewKeyB, &sectors, AUTH1B, kKey); },
       ack(0x25, 23) + response(0x25, 0, 16), sealed({0x55, 0x25, 0xAA, 0x17, 0x61, 0x00}),
       sealed(Bytes{0x01, 0x04, 0x00, 0x00} + kKeyBytes + kNewKeys)},
  };
  // Each case must make exactly one exchange, so a command that split into two frames, or sent
  // nothing, fails on the size check.
  for (const auto &c : cases) {
    dd::queue(c.answers);
    EXPECT_EQ(c.call(h), VEL_OK) << c.name;
    const auto s = sent();
    ASSERT_EQ(s.size(), 1u) << c.name;
    EXPECT_EQ(s[0].frame, c.frame) << c.name;
    EXPECT_EQ(s[0].block, c.block) << c.name;
  }
}

// A reader drops a block whose bytes come with a pause between them, so every block goes out in
// one driver write, the address part, key, data and checksum of a write included.
TEST_F(CardWire, EveryBlockGoesOutInOneWrite) {
  // Five exchanges are expected: one block write, one value write, two linear-write chunks and one
  // block read. Each frame is 7 bytes, six header bytes plus its seal, and each must be followed
  // by exactly one write.
  const Bytes block16 = counting(16);
  const Bytes data200 = counting(200);
  uint8_t data[16];
  uint16_t done = 0;
  dd::queue(ack(0x17, 27) + response(0x17));
  ASSERT_EQ(BlockWrite_PKM(h, block16.data(), 4, AUTH1A, kKey), VEL_OK);
  dd::queue(ack(0x1E, 9) + response(0x1E));
  ASSERT_EQ(ValueBlockWriteM(h, -1, 5, 6, AUTH1A, 0), VEL_OK);
  // The first chunk is 4 address bytes, 6 key bytes, 178 data bytes and the seal, 189 in all. The
  // second carries the remaining 22 data bytes, for 4+6+22+1 = 33.
  dd::queue(ack(0x15, 189) + response(0x15) + ack(0x15, 33) + response(0x15));
  ASSERT_EQ(LinearWrite_PKM(h, data200.data(), 0, 200, &done, AUTH1B, kKey), VEL_OK);
  dd::queue(ack(0x16, 5) + response(0x16, 17) + sealed(block16));
  ASSERT_EQ(BlockReadM(h, data, 4, AUTH1A, 0), VEL_OK);
  const auto s = sent();
  ASSERT_EQ(s.size(), 5u);
  for (const Sent &exchange : s) {
    EXPECT_EQ(exchange.frame.size(), 7u);
    EXPECT_EQ(exchange.block_writes, 1u);
  }
  EXPECT_EQ(s[0].block, sealed(Bytes{4, 0, 0, 0} + kKeyBytes + block16));
}

// Each failing case refills the buffer with 0xEE after reopening, so any partial copy into the
// caller's data would show.
TEST_F(CardWire, BlockReadDeliversDataOnlyWhenWhole) {
  const Bytes block16 = counting(16, 0x30);
  uint8_t data[16];
  dd::queue(ack(0x16, 5) + response(0x16, 17) + sealed(block16));
  ASSERT_EQ(BlockReadM(h, data, 1, AUTH1A, 0), VEL_OK);
  EXPECT_EQ(Bytes(data, data + 16), block16);

  struct Case {
    const char *name;
    Bytes answers;
    VEL_STATUS status;
  } cases[] = {
      {"block checksum wrong", ack(0x16, 5) + response(0x16, 17) + block16 + Bytes{0x00},
       VEL_COMMUNICATION_ERROR},
      {"announces 5 bytes", ack(0x16, 5) + response(0x16, 5) + sealed({1, 2, 3, 4}), VEL_COMMUNICATION_ERROR},
      {"authentication refused", ack(0x16, 5) + error(0x0E), VEL_AUTH_ERROR},
      {"no card at once", error(0x08), VEL_NO_CARD},
      {"block cut short", ack(0x16, 5) + response(0x16, 17) + Bytes{1, 2, 3}, VEL_COMMUNICATION_BREAK},
  };
  for (const auto &c : cases) {
    std::memset(data, 0xEE, sizeof data);
    reopen();
    dd::queue(c.answers);
    EXPECT_EQ(BlockReadM(h, data, 1, AUTH1A, 0), c.status) << c.name;
    EXPECT_EQ(Bytes(data, data + 16), Bytes(16, 0xEE)) << c.name;
  }
}

// A read chunk carries at most 184 bytes. 200 bytes at address 100 becomes 184 at 0x0064, then 16
// at 284 = 0x011C. Address and length are each two little-endian bytes, and each announced answer
// length is the data plus one.
TEST_F(CardWire, LinearReadOf200BytesTakesTwoChunks) {
  const Bytes first = counting(184, 1), second = counting(16, 0xC0);
  dd::queue(ack(0x14, 5) + response(0x14, 185) + sealed(first) + ack(0x14, 5) + response(0x14, 17) +
            sealed(second));
  Bytes data(200, 0xEE);
  uint16_t done = 0xEEEE;
  ASSERT_EQ(LinearReadM(h, data.data(), 100, 200, &done, AUTH1A, 1), VEL_OK);
  EXPECT_EQ(done, 200);
  EXPECT_EQ(data, first + second);
  const auto s = sent();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].frame, sealed({0x55, 0x14, 0xAA, 0x05, 0x00, 0x01}));
  EXPECT_EQ(s[0].block, sealed({0x64, 0x00, 0xB8, 0x00}));  // 184 bytes at 100
  EXPECT_EQ(s[1].frame, sealed({0x55, 0x14, 0xAA, 0x05, 0x00, 0x01}));
  EXPECT_EQ(s[1].block, sealed({0x1C, 0x01, 0x10, 0x00}));  // 16 bytes at 284
}

// A write block is capped at 189 bytes, so a provided key leaves room for 178 data bytes and the
// key-index form for 184. The second chunk starts at 0x0120 + 178 = 466 = 0x01D2. Frame byte 3
// then carries the full 189 and 33.
TEST_F(CardWire, LinearWriteChunksAndExtensionLengths) {
  const Bytes data = counting(200, 3);
  uint16_t done = 0;
  dd::queue(ack(0x15, 189) + response(0x15) + ack(0x15, 33) + response(0x15));
  ASSERT_EQ(LinearWrite_PKM(h, data.data(), 0x0120, 200, &done, AUTH1B, kKey), VEL_OK);
  EXPECT_EQ(done, 200);
  auto s = sent();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].frame, sealed({0x55, 0x15, 0xAA, 189, 0x61, 0x00}));
  EXPECT_EQ(s[0].block,
            sealed(Bytes{0x20, 0x01, 178, 0x00} + kKeyBytes + Bytes(data.begin(), data.begin() + 178)));
  EXPECT_EQ(s[1].frame, sealed({0x55, 0x15, 0xAA, 33, 0x61, 0x00}));
  EXPECT_EQ(s[1].block,
            sealed(Bytes{0xD2, 0x01, 22, 0x00} + kKeyBytes + Bytes(data.begin() + 178, data.end())));

  // Without a key in the block, all 184 bytes fit one chunk: 4 + 184 + 1 = 189.
  dd::queue(ack(0x15, 189) + response(0x15));
  ASSERT_EQ(LinearWriteM(h, data.data(), 0, 184, &done, AUTH1A, 0), VEL_OK);
  EXPECT_EQ(done, 184);
  s = sent();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].frame, sealed({0x55, 0x15, 0xAA, 189, 0x00, 0x00}));
  EXPECT_EQ(s[0].block, sealed(Bytes{0x00, 0x00, 184, 0x00} + Bytes(data.begin(), data.begin() + 184)));
}

// A later chunk that fails ends the transfer with its status; bytes_done counts the chunks that
// completed, whose bytes are in the caller's buffer or already on the card.
TEST_F(CardWire, FailingSecondChunkKeepsTheCountOfTheFirst) {
  // 300 bytes read as 184 then 116. The second chunk's first answer is error 0x06, so the status
  // maps to VEL_MAX_ADDRESS_EXCEEDED while the first 184 bytes stay delivered.
  Bytes data(300, 0xEE);
  uint16_t done = 0xEEEE;
  const Bytes first = counting(184);
  dd::queue(ack(0x14, 5) + response(0x14, 185) + sealed(first) + ack(0x14, 5) + error(0x06));
  EXPECT_EQ(LinearRead_AKM2M(h, data.data(), 0, 300, &done, AUTH1A), VEL_MAX_ADDRESS_EXCEEDED);
  EXPECT_EQ(done, 184);
  EXPECT_EQ(Bytes(data.begin(), data.begin() + 184), first);
  EXPECT_EQ(sent().size(), 2u);

  // For the write, the second chunk holds 300 - 178 = 122 bytes, so 4+6+122+1 = 133 is
  // acknowledged before the authentication error. done keeps only the 178 bytes of the first
  // chunk.
  dd::queue(ack(0x15, 189) + response(0x15) + ack(0x15, 133) + error(0x0E));
  EXPECT_EQ(LinearWrite_PKM(h, data.data(), 0, 300, &done, AUTH1A, kKey), VEL_AUTH_ERROR);
  EXPECT_EQ(done, 178);
}

// A zero length still makes one exchange, and a null buffer is accepted for it. Address 32 appears
// as 0x20 with a zero length.
TEST_F(CardWire, EmptyLinearTransfersMakeOneExchange) {
  uint16_t done = 0xEEEE;
  dd::queue(ack(0x14, 5) + response(0x14, 1) + Bytes{0x07});  // a block holding its checksum alone
  EXPECT_EQ(LinearReadM(h, nullptr, 32, 0, &done, AUTH1A, 0), VEL_OK);
  EXPECT_EQ(done, 0);
  auto s = sent();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].block, sealed({0x20, 0x00, 0x00, 0x00}));

  done = 0xEEEE;
  dd::queue(ack(0x15, 5) + response(0x15));
  EXPECT_EQ(LinearWrite_AKM1M(h, nullptr, 32, 0, &done, AUTH1A), VEL_OK);
  EXPECT_EQ(done, 0);
  s = sent();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].frame, sealed({0x55, 0x15, 0xAA, 0x05, 0x20, 0x00}));
  EXPECT_EQ(s[0].block, sealed({0x20, 0x00, 0x00, 0x00}));
}

// The answer announces 16 bytes where a 16-byte read needs 17 (data plus seal), so the chunk is
// refused and nothing is counted.
TEST_F(CardWire, LinearReadRefusesAWrongChunkLength) {
  Bytes data(16, 0xEE);
  uint16_t done = 0;
  dd::queue(ack(0x14, 5) + response(0x14, 16) + sealed(counting(15)));
  EXPECT_EQ(LinearReadM(h, data.data(), 0, 16, &done, AUTH1A, 0), VEL_COMMUNICATION_ERROR);
  EXPECT_EQ(done, 0);
}

// The reader's parameter 0 counts the sectors formatted, also in the error frame that stops it.
TEST_F(CardWire, LinearFormatReportsSectorsFormatted) {
  struct Case {
    const char *name;
    Bytes answers;
    VEL_STATUS status;
    uint8_t sectors;
  } cases[] = {
      {"whole card", ack(0x25, 17) + response(0x25, 0, 16), VEL_OK, 16},
      {"stopped by authentication", ack(0x25, 17) + sealed({0xEC, 0x0E, 0xCE, 0x00, 0x05, 0x00}),
       VEL_AUTH_ERROR, 5},
      {"stopped by a write", ack(0x25, 17) + sealed({0xEC, 0x04, 0xCE, 0x00, 0x09, 0x00}), VEL_WRITING_ERROR,
       9},
      {"card gone", ack(0x25, 17) + sealed({0xEC, 0x08, 0xCE, 0x00, 0x03, 0x00}), VEL_NO_CARD, 0},
      {"reader silent", Bytes{}, VEL_COMMUNICATION_BREAK, 0},
  };
  for (const auto &c : cases) {
    uint8_t sectors = 0xEE;
    dd::queue(c.answers);
    EXPECT_EQ(LinearFormatCard_AKM1M(h, kNewKeyA, 0, 1, 0x69, kNewKeyB, &sectors, AUTH1A), c.status)
        << c.name;
    EXPECT_EQ(sectors, c.sectors) << c.name;
  }
}

// 0xFE FF FF FF is -2 little-endian, and the response's third argument becomes the block's address
// byte.
TEST_F(CardWire, ValueReadAnswers) {
  int32_t value = 0;
  uint8_t address = 0xEE;
  dd::queue(ack(0x1D, 5) + response(0x1D, 5, 0x06) + sealed({0xFE, 0xFF, 0xFF, 0xFF}));
  ASSERT_EQ(ValueBlockReadM(h, &value, &address, 6, AUTH1A, 0), VEL_OK);
  EXPECT_EQ(value, -2);
  EXPECT_EQ(address, 0x06);

  // Address bytes inconsistent: the error frame announces the value block, which still arrives.
  address = 0xEE;
  // Error 0x73 with byte 3 set to 5 announces a sealed four-byte value behind it. 0x10 0x27 is
  // 10000, which reaches value while address stays untouched.
  dd::queue(ack(0x1F, 5) + sealed({0xEC, 0x73, 0xCE, 0x05, 0x00, 0x00}) + sealed({0x10, 0x27, 0x00, 0x00}));
  EXPECT_EQ(ValueBlockInSectorReadM(h, &value, &address, 1, 1, AUTH1B, 0), VEL_VALUE_BLOCK_ADDR_INVALID);
  EXPECT_EQ(value, 10000);
  EXPECT_EQ(address, 0xEE);

  struct Case {
    const char *name;
    Bytes answers;
    VEL_STATUS status;
  } cases[] = {
      {"announces 17 bytes", ack(0x1D, 5) + response(0x1D, 17, 6) + sealed(counting(16)),
       VEL_COMMUNICATION_ERROR},
      {"value checksum wrong", ack(0x1D, 5) + response(0x1D, 5, 6) + Bytes{1, 0, 0, 0, 0},
       VEL_COMMUNICATION_ERROR},
      {"not a value block", ack(0x1D, 5) + error(0x72), VEL_VALUE_BLOCK_INVALID},
      {"115 announcing 17", ack(0x1D, 5) + sealed({0xEC, 0x73, 0xCE, 17, 0, 0}) + sealed(counting(16)),
       VEL_COMMUNICATION_ERROR},
  };
  // Each case reopens and presets value 77 and address 0xEE, so the checks prove a refused answer
  // writes neither output.
  for (const auto &c : cases) {
    reopen();
    value = 77;
    address = 0xEE;
    dd::queue(c.answers);
    EXPECT_EQ(ValueBlockReadM(h, &value, &address, 6, AUTH1A, 0), c.status) << c.name;
    EXPECT_EQ(value, 77) << c.name;
    EXPECT_EQ(address, 0xEE) << c.name;
  }
}

// Only the final answer of a read may carry 115 with data behind it: an error frame as the first
// answer, 115 included, ends every block and value read at once with the reader's code, nothing
// further sent and the outputs untouched, whatever the frame's byte 3 announces.
TEST_F(CardWire, FirstAnswerErrorEndsEveryReadAtOnce) {
  uint8_t data[16];
  int32_t value = 0;
  uint8_t address = 0;
  struct Read {
    const char *name;
    uint8_t data_length;
    std::function<VEL_STATUS(VEL_HANDLE)> call;
  } reads[] = {
      {"BlockRead", 16, [&](VEL_HANDLE x) { return BlockReadM(x, data, 4, AUTH1A, 0); }},
      {"BlockRead_AKM1", 16, [&](VEL_HANDLE x) { return BlockRead_AKM1M(x, data, 4, AUTH1A); }},
      {"BlockInSectorRead_AKM2", 16, [&](VEL_HANDLE x) { return BlockInSectorRead_AKM2M(x, data, 1, 0, AUTH1B); }},
      {"BlockInSectorRead_PK", 16, [&](VEL_HANDLE x) { return BlockInSectorRead_PKM(x, data, 1, 0, AUTH1A, kKey); }},
      {"ValueBlockRead", 4, [&](VEL_HANDLE x) { return ValueBlockReadM(x, &value, &address, 6, AUTH1A, 2); }},
      {"ValueBlockRead_PK", 4, [&](VEL_HANDLE x) { return ValueBlockRead_PKM(x, &value, &address, 6, AUTH1A, kKey); }},
      {"ValueBlockInSectorRead_AKM1", 4,
       [&](VEL_HANDLE x) { return ValueBlockInSectorRead_AKM1M(x, &value, &address, 1, 2, AUTH1B); }},
      {"ValueBlockInSectorRead_AKM2", 4,
       [&](VEL_HANDLE x) { return ValueBlockInSectorRead_AKM2M(x, &value, &address, 1, 2, AUTH1A); }},
  };
  for (const auto &r : reads) {
    // Each read runs twice: once with nothing announced, and once announcing one more than its
    // data length with that many sealed bytes queued behind.
    for (const uint8_t announced : {uint8_t{0}, uint8_t(r.data_length + 1)}) {
      reopen();
      std::memset(data, 0xEE, sizeof data);
      value = 77;
      address = 0xEE;
      // The trailing bytes are queued, yet the read must stop after the first answer without
      // consuming them as data; reopen then clears them for the next round.
      const Bytes behind = announced == 0 ? Bytes{} : sealed(counting(r.data_length, 0x40));
      dd::queue(sealed({0xEC, 0x73, 0xCE, announced, 0, 0}) + behind);
      EXPECT_EQ(r.call(h), VEL_VALUE_BLOCK_ADDR_INVALID) << r.name << " announcing " << int(announced);
      const auto s = sent();
      ASSERT_EQ(s.size(), 1u) << r.name;
      EXPECT_TRUE(s[0].block.empty()) << r.name << ": something sent after the first answer";
      EXPECT_EQ(Bytes(data, data + 16), Bytes(16, 0xEE)) << r.name;
      EXPECT_EQ(value, 77) << r.name;
      EXPECT_EQ(address, 0xEE) << r.name;
    }
  }
}

// Final answers are judged on either error marker alone, and an acknowledgement does not end an
// exchange.
TEST_F(CardWire, FinalAnswersOfWrites) {
  const Bytes block16 = counting(16);
  struct Case {
    const char *name;
    Bytes final_answer;
    VEL_STATUS status;
  } cases[] = {
      {"response", response(0x17), VEL_OK},
      {"acknowledgement", ack(0x17, 0), VEL_COMMUNICATION_ERROR},
      {"error header, any trailer", sealed({0xEC, 0x0A, 0x00, 0, 0, 0}),
       VEL_FORBIDEN_DIRECT_WRITE_IN_SECTOR_TRAILER},
      {"error trailer, any header", sealed({0x00, 0x06, 0xCE, 0, 0, 0}), VEL_MAX_ADDRESS_EXCEEDED},
      {"error code 0", sealed({0xEC, 0x00, 0xCE, 0, 0, 0}), VEL_COMMUNICATION_ERROR},
      {"other command echoed", response(0x19), VEL_COMMUNICATION_ERROR},
      {"checksum wrong", Bytes{0xDE, 0x17, 0xED, 0, 0, 0, 0}, VEL_COMMUNICATION_ERROR},
      {"silence", Bytes{}, VEL_COMMUNICATION_BREAK},
  };
  for (const auto &c : cases) {
    // Every case puts a proper acknowledgement first, so only the final answer decides the status.
    dd::queue(ack(0x17, 21) + c.final_answer);
    EXPECT_EQ(BlockWriteM(h, block16.data(), 4, AUTH1A, 0), c.status) << c.name;
  }
  // As a first answer, an error header without its trailer is no error frame.
  dd::queue(sealed({0xEC, 0x0A, 0x00, 0, 0, 0}));
  // With no acknowledgement queued ahead, this frame is the first answer. Lacking 0xCE at byte 2,
  // it is taken as neither an acknowledgement nor an error.
  EXPECT_EQ(BlockWriteM(h, block16.data(), 4, AUTH1A, 0), VEL_COMMUNICATION_ERROR);
  // A null handle is refused with its own status instead of reaching the driver.
  EXPECT_EQ(BlockWriteM(nullptr, block16.data(), 4, AUTH1A, 0), VEL_DEVICE_WRONG_HANDLE);
  // Once the driver's write is made to fail, the call returns 0xA4 rather than any card status.
  dd::fail_next("FT_Write", 4);
  EXPECT_EQ(BlockWriteM(h, block16.data(), 4, AUTH1A, 0), 0xA4u);
}

// Every operation refuses an auth mode other than key A or key B, a provided-key call without its
// key and a missing buffer before anything reaches the port, and writes no output.
TEST_F(CardWire, BadRequestsSendNothing) {
  // Outputs start at 0xEE or 0xEEEE so any write into them by a refused call shows at the end.
  uint8_t d[16] = {}, sectors = 0xEE, va = 0xEE;
  int32_t v = 0;
  uint16_t done = 0xEEEE;
  const std::function<VEL_STATUS(uint8_t)> with_mode[] = {
      [&](uint8_t m) { return BlockReadM(h, d, 1, m, 0); },
      [&](uint8_t m) { return BlockInSectorRead_AKM1M(h, d, 1, 1, m); },
      [&](uint8_t m) { return BlockWrite_AKM2M(h, d, 1, m); },
      [&](uint8_t m) { return BlockInSectorWrite_PKM(h, d, 1, 1, m, kKey); },
      [&](uint8_t m) { return LinearReadM(h, d, 0, 16, &done, m, 0); },
      [&](uint8_t m) { return LinearWrite_PKM(h, d, 0, 16, &done, m, kKey); },
      [&](uint8_t m) { return LinearFormatCardM(h, kNewKeyA, 0, 1, 0x69, kNewKeyB, &sectors, m, 0); },
      [&](uint8_t m) { return ValueBlockReadM(h, &v, &va, 4, m, 0); },
      [&](uint8_t m) { return ValueBlockInSectorRead_AKM1M(h, &v, &va, 1, 0, m); },
      [&](uint8_t m) { return ValueBlockWrite_AKM2M(h, 1, 4, 4, m); },
      [&](uint8_t m) { return ValueBlockInSectorWrite_PKM(h, 1, 4, 1, 0, m, kKey); },
      [&](uint8_t m) { return ValueBlockIncrementM(h, 1, 4, m, 0); },
      [&](uint8_t m) { return ValueBlockInSectorIncrement_AKM1M(h, 1, 1, 0, m); },
      [&](uint8_t m) { return ValueBlockDecrement_AKM2M(h, 1, 4, m); },
      [&](uint8_t m) { return ValueBlockInSectorDecrement_PKM(h, 1, 1, 0, m, kKey); },
      [&](uint8_t m) { return SectorTrailerWriteM(h, 1, 1, kNewKeyA, 0, 0, 0, 1, 0x69, kNewKeyB, m, 0); },
      [&](uint8_t m) { return SectorTrailerWriteUnsafe_PKM(h, 1, 1, d, m, kKey); },
  };
  // Four mode values that are neither key A nor key B; every listed operation must refuse each of
  // them.
  for (uint8_t mode : {0x00, 0x62, 0x0E, 0xE0}) {
    for (const auto &call : with_mode) EXPECT_EQ(call(mode), VEL_PARAMETERS_ERROR) << int{mode};
  }
  // Missing pointers: a provided key, a data buffer with a nonzero length, a bytes-done or
  // value-address output, a new key, and the sector-count output.
  const std::function<VEL_STATUS()> malformed[] = {
      [&] { return BlockRead_PKM(h, d, 1, AUTH1A, nullptr); },
      [&] { return LinearWrite_PKM(h, d, 0, 16, &done, AUTH1A, nullptr); },
      [&] { return BlockReadM(h, nullptr, 1, AUTH1A, 0); },
      [&] { return LinearReadM(h, nullptr, 0, 16, &done, AUTH1A, 0); },
      [&] { return LinearReadM(h, d, 0, 16, nullptr, AUTH1A, 0); },
      [&] { return ValueBlockReadM(h, &v, nullptr, 4, AUTH1A, 0); },
      [&] { return SectorTrailerWriteM(h, 1, 1, nullptr, 0, 0, 0, 1, 0x69, kNewKeyB, AUTH1A, 0); },
      [&] { return LinearFormatCardM(h, kNewKeyA, 0, 1, 0x69, kNewKeyB, nullptr, AUTH1A, 0); },
  };
  for (const auto &call : malformed) EXPECT_EQ(call(), VEL_PARAMETERS_ERROR);
  // No exchange at all, not even a purge, may have happened during any refused call.
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(sectors, 0xEE);
  EXPECT_EQ(va, 0xEE);
  EXPECT_EQ(done, 0xEEEE);
}

// The single-reader form is the one the desk program uses to read a block at login.
TEST(CardWireSingleReader, BlockReadOnTheImplicitReader) {
  // This test has no fixture: it resets the double itself, and during opening the responder
  // answers as a reader configured by reader_at(250000).
  dd::reset();
  dd::set_device_count(1);
  dd::set_responder(reader_at(250000));
  ASSERT_EQ(ReaderOpen(), VEL_OK);
  // With the responder removed, only the answers queued below drive the read.
  dd::set_responder(nullptr);
  const size_t before = dd::calls_named("FT_Write").size();
  const Bytes block16 = counting(16, 0x50);
  dd::queue(ack(0x16, 5) + response(0x16, 17) + sealed(block16));
  uint8_t data[16];
  ASSERT_EQ(BlockRead(data, 4, AUTH1A, 0), VEL_OK);
  EXPECT_EQ(Bytes(data, data + 16), block16);
  const auto writes = dd::calls_named("FT_Write");
  // Exactly the frame and the block are added by the read; its frame uses key index 0 for key A.
  ASSERT_EQ(writes.size(), before + 2);
  EXPECT_EQ(writes[before].bytes, sealed({0x55, 0x16, 0xAA, 0x05, 0x00, 0x00}));
  ReaderClose();
}
