// Card-memory operations end to end: the library through the real libftd2xx.so to the in-process
// simulated reader holding MIFARE Classic cards and Type 2 tags.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <numeric>
#include <vector>

#include "orvex/orvex.h"
#include "readersim/card_memory.h"
#include "readersim/virtual_reader.h"

using Bytes = std::vector<uint8_t>;
using Key = std::array<uint8_t, 6>;

namespace {

const Key kTransport = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const Key kKeyA = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
const Key kKeyB = {0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5};
const Bytes kUid = {0x04, 0xA1, 0xB2, 0xC3};

Bytes counting(size_t n, uint8_t first) {
  Bytes b(n);
  std::iota(b.begin(), b.end(), first);
  return b;
}

class CardSim : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(ReaderOpenM(&h), VEL_OK);
    lay(readersim::new_card(0x21, kUid));
  }
  void TearDown() override { ReaderCloseM(h); }

  void lay(readersim::Card card) { sim.reader()->lay_card(std::move(card)); }
  void store_key(size_t index, const Key &key) { sim.reader()->state().stored_keys.keys[index] = key; }
  Bytes read_block(uint8_t block, const Key &key = kTransport) {
    Bytes b(16);
    EXPECT_EQ(BlockRead_PKM(h, b.data(), block, AUTH1A, key.data()), VEL_OK) << "block " << int{block};
    return b;
  }

  readersim::VirtualReader sim;
  VEL_HANDLE h = nullptr;
};

}  // namespace

// The stored keys of a fresh reader are transport keys; these tests give every slot another key so
// that each key mode has to find the right one.
TEST_F(CardSim, ReadAndWriteUnderEachKeyMode) {
  for (size_t i = 0; i < readersim::StoredKeys::kCount; ++i) store_key(i, Key{uint8_t(i), 1, 2, 3, 4, 5});
  store_key(9, kTransport);
  struct Case {
    const char *name;
    uint8_t block;
    std::function<VEL_STATUS(const uint8_t *)> write;
    std::function<VEL_STATUS(uint8_t *)> read;
  } cases[] = {
      {"key index 9", 4, [&](const uint8_t *d) { return BlockWriteM(h, d, 4, AUTH1A, 9); },
       [&](uint8_t *d) { return BlockReadM(h, d, 4, AUTH1A, 9); }},
      {"AKM1 finds key 9", 8, [&](const uint8_t *d) { return BlockInSectorWrite_AKM1M(h, d, 2, 0, AUTH1A); },
       [&](uint8_t *d) { return BlockInSectorRead_AKM1M(h, d, 2, 0, AUTH1A); }},
      {"AKM2 takes key 9 for sector 9", 37,
       [&](const uint8_t *d) { return BlockWrite_AKM2M(h, d, 37, AUTH1A); },
       [&](uint8_t *d) { return BlockRead_AKM2M(h, d, 37, AUTH1A); }},
      {"provided key", 13,
       [&](const uint8_t *d) { return BlockInSectorWrite_PKM(h, d, 3, 1, AUTH1A, kTransport.data()); },
       [&](uint8_t *d) { return BlockInSectorRead_PKM(h, d, 3, 1, AUTH1A, kTransport.data()); }},
  };
  uint8_t first = 0x10;
  for (const auto &c : cases) {
    const Bytes data = counting(16, first += 0x10);
    ASSERT_EQ(c.write(data.data()), VEL_OK) << c.name;
    Bytes back(16);
    ASSERT_EQ(c.read(back.data()), VEL_OK) << c.name;
    EXPECT_EQ(back, data) << c.name;
    EXPECT_EQ(read_block(c.block), data) << c.name;
  }
  Bytes b(16);
  EXPECT_EQ(BlockReadM(h, b.data(), 4, AUTH1A, 3), VEL_AUTH_ERROR);
  EXPECT_EQ(BlockRead_AKM2M(h, b.data(), 4, AUTH1A), VEL_AUTH_ERROR);  // key 1 is not the sector's
  EXPECT_EQ(BlockReadM(h, b.data(), 4, AUTH1A, 32), VEL_MAX_KEY_INDEX_EXCEEDED);
}

TEST_F(CardSim, RefusalsComeBackAsTheirCodes) {
  const Bytes data = counting(16, 1);
  Bytes b(16, 0xEE);
  EXPECT_EQ(BlockRead_PKM(h, b.data(), 4, AUTH1A, kKeyA.data()), VEL_AUTH_ERROR);
  EXPECT_EQ(b, Bytes(16, 0xEE));
  EXPECT_EQ(BlockWrite_PKM(h, data.data(), 4, AUTH1A, kKeyA.data()), VEL_AUTH_ERROR);
  EXPECT_EQ(read_block(4), Bytes(16, 0));
  EXPECT_EQ(BlockWrite_PKM(h, data.data(), 7, AUTH1A, kTransport.data()),
            VEL_FORBIDEN_DIRECT_WRITE_IN_SECTOR_TRAILER);
  EXPECT_EQ(BlockWrite_PKM(h, data.data(), 0, AUTH1A, kTransport.data()),
            VEL_WRITING_ERROR);  // manufacturer block
  EXPECT_EQ(BlockRead_PKM(h, b.data(), 64, AUTH1A, kTransport.data()), VEL_MAX_ADDRESS_EXCEEDED);
  EXPECT_EQ(BlockInSectorRead_PKM(h, b.data(), 1, 4, AUTH1A, kTransport.data()), VEL_MAX_ADDRESS_EXCEEDED);
  // Key B of a transport trailer is readable, so the card refuses access after authenticating with it.
  EXPECT_EQ(BlockRead_PKM(h, b.data(), 4, AUTH1B, kTransport.data()), VEL_READING_ERROR);

  const auto trailer = [&](uint8_t mode, uint8_t address, uint8_t c0) {
    return SectorTrailerWrite_PKM(h, mode, address, kKeyA.data(), c0, 0, 0, 3, 0x69, kKeyB.data(), AUTH1A,
                                  kTransport.data());
  };
  EXPECT_EQ(trailer(0, 6, 0), VEL_ADDRESSED_BLOCK_IS_NOT_SECTOR_TRAILER);
  EXPECT_EQ(trailer(2, 1, 0), VEL_WRONG_ADDRESS_MODE);
  EXPECT_EQ(trailer(1, 1, 8), VEL_WRONG_ACCESS_BITS_VALUES);
  EXPECT_EQ(trailer(1, 16, 0), VEL_MAX_ADDRESS_EXCEEDED);
  EXPECT_EQ(read_block(4), Bytes(16, 0));  // sector 1 still opens with the transport key

  sim.reader()->remove_card();
  EXPECT_EQ(BlockRead_AKM1M(h, b.data(), 4, AUTH1A), VEL_NO_CARD);
}

// NFC Forum sector settings: data blocks 000, trailer 011 (key B writes the trailer).
TEST_F(CardSim, ComposedTrailerThenTheSectorWithItsNewKeys) {
  ASSERT_EQ(SectorTrailerWrite_PKM(h, 0, 11, kKeyA.data(), 0, 0, 0, 3, 0x40, kKeyB.data(), AUTH1A,
                                   kTransport.data()),
            VEL_OK);
  Bytes b(16);
  EXPECT_EQ(BlockRead_PKM(h, b.data(), 8, AUTH1A, kTransport.data()), VEL_AUTH_ERROR);
  // Key A never leaves the card and key B is not readable under 011: only access bytes and byte 9.
  EXPECT_EQ(read_block(11, kKeyA), (Bytes{0, 0, 0, 0, 0, 0, 0x7F, 0x07, 0x88, 0x40, 0, 0, 0, 0, 0, 0}));
  const Bytes data = counting(16, 0x60);
  ASSERT_EQ(BlockWrite_PKM(h, data.data(), 9, AUTH1B, kKeyB.data()), VEL_OK);
  EXPECT_EQ(read_block(9, kKeyA), data);

  // Under 011 only key B may write the trailer.
  EXPECT_EQ(SectorTrailerWrite_PKM(h, 1, 2, kTransport.data(), 0, 0, 0, 1, 0x69, kTransport.data(), AUTH1A,
                                   kKeyA.data()),
            VEL_WRITING_ERROR);
  const Bytes transport_trailer = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x07,
                                   0x80, 0x69, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  ASSERT_EQ(SectorTrailerWriteUnsafe_PKM(h, 1, 2, transport_trailer.data(), AUTH1B, kKeyB.data()), VEL_OK);
  EXPECT_EQ(read_block(8), Bytes(16, 0));

  // Raw access bytes whose inverted copies disagree block the sector for good.
  Bytes broken = transport_trailer;
  broken[6] = 0x00;
  ASSERT_EQ(SectorTrailerWriteUnsafeM(h, 1, 2, broken.data(), AUTH1A, 0), VEL_OK);
  EXPECT_EQ(BlockRead_PKM(h, b.data(), 8, AUTH1A, kTransport.data()), VEL_AUTH_ERROR);
}

TEST_F(CardSim, LinearTransfersAcrossSectorsAndChunks) {
  const Bytes data = counting(400, 7);
  uint16_t done = 0;
  ASSERT_EQ(LinearWriteM(h, data.data(), 20, 400, &done, AUTH1A, 0), VEL_OK);
  EXPECT_EQ(done, 400);
  Bytes back(400);
  ASSERT_EQ(LinearRead_AKM1M(h, back.data(), 20, 400, &done, AUTH1A), VEL_OK);
  EXPECT_EQ(done, 400);
  EXPECT_EQ(back, data);
  // Linear 0-31 are blocks 1 and 2, then three data blocks per sector: linear 32 opens block 4.
  Bytes block2(4, 0);  // linear 20 is byte 4 of block 2
  block2.insert(block2.end(), data.begin(), data.begin() + 12);
  EXPECT_EQ(read_block(2), block2);
  EXPECT_EQ(read_block(4), Bytes(data.begin() + 12, data.begin() + 28));
  EXPECT_EQ(read_block(7)[9], 0x69);  // trailers are outside the linear space

  // The 1K space ends at 752; a range past it is refused and nothing is moved.
  EXPECT_EQ(LinearReadM(h, back.data(), 740, 20, &done, AUTH1A, 0), VEL_MAX_ADDRESS_EXCEEDED);
  EXPECT_EQ(done, 0);

  // An empty range is answered with an empty block, as a reader does.
  done = 0xEEEE;
  EXPECT_EQ(LinearReadM(h, back.data(), 20, 0, &done, AUTH1A, 0), VEL_OK);
  EXPECT_EQ(done, 0);
}

TEST_F(CardSim, LinearSpaceOfA4KCardReachesTheLargeSectors) {
  lay(readersim::new_card(0x22, kUid));
  const Bytes data = counting(64, 0x21);
  uint16_t done = 0;
  ASSERT_EQ(LinearWrite_PKM(h, data.data(), 1500, 64, &done, AUTH1A, kTransport.data()), VEL_OK);
  // Sector 31 ends at linear 1520, sector 32 (16 blocks from block 128) begins there.
  EXPECT_EQ(read_block(126), Bytes(data.begin() + 4, data.begin() + 20));
  EXPECT_EQ(read_block(128), Bytes(data.begin() + 20, data.begin() + 36));
  Bytes back(3440);
  ASSERT_EQ(LinearReadM(h, back.data(), 0, 3440, &done, AUTH1A, 0), VEL_OK);
  EXPECT_EQ(done, 3440);
  EXPECT_EQ(Bytes(back.begin() + 1500, back.begin() + 1564), data);
  EXPECT_EQ(LinearReadM(h, back.data(), 3430, 11, &done, AUTH1A, 0), VEL_MAX_ADDRESS_EXCEEDED);
}

TEST_F(CardSim, ValueBlocks) {
  int32_t value = 0;
  uint8_t address = 0;
  ASSERT_EQ(ValueBlockWriteM(h, 100, 5, 5, AUTH1A, 0), VEL_OK);
  EXPECT_EQ(read_block(5), (Bytes{100, 0, 0, 0, 0x9B, 0xFF, 0xFF, 0xFF, 100, 0, 0, 0, 5, 0xFA, 5, 0xFA}));
  ASSERT_EQ(ValueBlockIncrement_AKM1M(h, 20, 5, AUTH1A), VEL_OK);
  ASSERT_EQ(ValueBlockInSectorDecrement_PKM(h, 150, 1, 1, AUTH1A, kTransport.data()), VEL_OK);
  ASSERT_EQ(ValueBlockInSectorReadM(h, &value, &address, 1, 1, AUTH1A, 0), VEL_OK);
  EXPECT_EQ(value, -30);
  EXPECT_EQ(address, 5);
  ASSERT_EQ(ValueBlockInSectorWrite_AKM2M(h, INT32_MAX, 9, 2, 2, AUTH1A),
            VEL_OK);  // key 2 is the transport key
  EXPECT_EQ(ValueBlockInSectorIncrementM(h, 1, 2, 2, AUTH1A, 0), VEL_VALUE_BLOCK_MANIPULATION_ERROR);
  ASSERT_EQ(ValueBlockRead_PKM(h, &value, &address, 10, AUTH1A, kTransport.data()), VEL_OK);
  EXPECT_EQ(value, INT32_MAX);

  // A data block that is no value block, and one whose address bytes disagree.
  EXPECT_EQ(ValueBlockReadM(h, &value, &address, 6, AUTH1A, 0), VEL_VALUE_BLOCK_INVALID);
  EXPECT_EQ(ValueBlockDecrementM(h, 1, 6, AUTH1A, 0), VEL_VALUE_BLOCK_INVALID);
  Bytes corrupted = read_block(5);
  corrupted[14] = 6;
  ASSERT_EQ(BlockWrite_PKM(h, corrupted.data(), 5, AUTH1A, kTransport.data()), VEL_OK);
  value = 0;
  address = 0xEE;
  EXPECT_EQ(ValueBlockRead_AKM2M(h, &value, &address, 5, AUTH1A), VEL_VALUE_BLOCK_ADDR_INVALID);
  EXPECT_EQ(value, -30);
  EXPECT_EQ(address, 0xEE);

  // Condition 010 makes a block read-only: no increment, decrement or write.
  ASSERT_EQ(SectorTrailerWrite_PKM(h, 1, 1, kTransport.data(), 2, 0, 0, 1, 0x69, kTransport.data(), AUTH1A,
                                   kTransport.data()),
            VEL_OK);
  EXPECT_EQ(ValueBlockDecrementM(h, 1, 4, AUTH1A, 0), VEL_VALUE_BLOCK_MANIPULATION_ERROR);
  EXPECT_EQ(ValueBlockWriteM(h, 1, 4, 4, AUTH1A, 0), VEL_WRITING_ERROR);
}

TEST_F(CardSim, LinearFormatStopsAtTheFirstSectorItCannotOpen) {
  // Sector 5 no longer opens with the transport key.
  ASSERT_EQ(SectorTrailerWrite_PKM(h, 1, 5, kKeyA.data(), 0, 0, 0, 1, 0x69, kKeyB.data(), AUTH1A,
                                   kTransport.data()),
            VEL_OK);
  uint8_t sectors = 0xEE;
  EXPECT_EQ(
      LinearFormatCard_PKM(h, kKeyA.data(), 0, 3, 0x40, kKeyB.data(), &sectors, AUTH1A, kTransport.data()),
      VEL_AUTH_ERROR);
  EXPECT_EQ(sectors, 5);
  EXPECT_EQ(read_block(19, kKeyA)[9], 0x40);  // sector 4 formatted
  EXPECT_EQ(read_block(24), Bytes(16, 0));    // sector 6 untouched

  lay(readersim::new_card(0x23, kUid));
  ASSERT_EQ(LinearFormatCardM(h, kKeyA.data(), 0, 1, 0x69, kKeyB.data(), &sectors, AUTH1A, 0), VEL_OK);
  EXPECT_EQ(sectors, 32);
  EXPECT_EQ(read_block(127, kKeyA)[6], 0xFF);
}

TEST_F(CardSim, DumpsSaveAndLoad) {
  const Bytes data = counting(16, 0x90);
  ASSERT_EQ(BlockWriteM(h, data.data(), 62, AUTH1A, 0), VEL_OK);
  const std::string path = (std::filesystem::temp_directory_path() / "orvex_card_sim_dump.bin").string();
  readersim::save_dump(*sim.reader()->state().card, path);
  EXPECT_EQ(std::filesystem::file_size(path), 1024u);

  lay(readersim::new_card(0x21, {1, 2, 3, 4}));
  EXPECT_EQ(read_block(62), Bytes(16, 0));
  readersim::Card loaded = readersim::load_dump(0x21, path);
  std::filesystem::remove(path);
  EXPECT_EQ(loaded.uid, kUid);
  lay(std::move(loaded));
  EXPECT_EQ(read_block(62), data);
  EXPECT_THROW(readersim::card_from_dump(0x22, Bytes(1024)), std::invalid_argument);
}

TEST_F(CardSim, Type2Tags) {
  const Bytes uid7 = {0x04, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
  lay(readersim::new_card(0x01, uid7));
  Bytes b(16);
  // Page 0: UID0-2 and their check byte 0x88 ^ UID0-2; the capability container is blank.
  ASSERT_EQ(BlockRead_AKM1M(h, b.data(), 0, AUTH1A), VEL_OK);
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 4), (Bytes{0x04, 0x11, 0x22, 0x88 ^ 0x04 ^ 0x11 ^ 0x22}));
  const Bytes cc = {0xE1, 0x10, 0x06, 0x00, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
  ASSERT_EQ(BlockWrite_AKM1M(h, cc.data(), 3, AUTH1A), VEL_OK);
  ASSERT_EQ(BlockRead_AKM1M(h, b.data(), 3, AUTH1A), VEL_OK);
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 5), (Bytes{0xE1, 0x10, 0x06, 0x00, 0x00}));  // one page written

  const Bytes data = counting(48, 1);
  uint16_t done = 0;
  ASSERT_EQ(LinearWrite_AKM1M(h, data.data(), 0, 48, &done, AUTH1A), VEL_OK);
  ASSERT_EQ(BlockReadM(h, b.data(), 4, AUTH1A, 0), VEL_OK);
  EXPECT_EQ(b, Bytes(data.begin(), data.begin() + 16));
  // The last pages roll over to page 0, as the tag's read does.
  ASSERT_EQ(BlockReadM(h, b.data(), 15, AUTH1A, 0), VEL_OK);
  EXPECT_EQ(b[4], 0x04);
  EXPECT_EQ(LinearWrite_AKM1M(h, data.data(), 1, 48, &done, AUTH1A), VEL_MAX_ADDRESS_EXCEEDED);
  EXPECT_EQ(BlockReadM(h, b.data(), 16, AUTH1A, 0), VEL_MAX_ADDRESS_EXCEEDED);
  int32_t value = 0;
  uint8_t address = 0;
  EXPECT_EQ(ValueBlockReadM(h, &value, &address, 4, AUTH1A, 0), VEL_COMMAND_NOT_SUPPORTED);

  // Lock bits are one-time programmable: the capability container bits only add, and a locked
  // page refuses writes.
  const Bytes lock = {0, 0, 0x10, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // locks page 4
  ASSERT_EQ(BlockWriteM(h, lock.data(), 2, AUTH1A, 0), VEL_OK);
  EXPECT_EQ(BlockWriteM(h, data.data(), 4, AUTH1A, 0), VEL_WRITING_ERROR);
  EXPECT_EQ(BlockWriteM(h, data.data(), 5, AUTH1A, 0), VEL_OK);
  EXPECT_EQ(BlockWriteM(h, data.data(), 1, AUTH1A, 0), VEL_WRITING_ERROR);

  lay(readersim::new_card(0x0A, uid7));
  ASSERT_EQ(BlockRead_AKM1M(h, b.data(), 3, AUTH1A), VEL_OK);
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 4), (Bytes{0xE1, 0x10, 0x6F, 0x00}));
  Bytes area(888);
  ASSERT_EQ(LinearRead_AKM1M(h, area.data(), 0, 888, &done, AUTH1A), VEL_OK);
  EXPECT_EQ(Bytes(area.begin(), area.begin() + 3), (Bytes{0x03, 0x00, 0xFE}));
}
