#include "mifare_classic.h"

#include <algorithm>

namespace readersim::mifare {
namespace {

// Sectors 32 and up of a 4K card hold 16 blocks; blocks 0-127 are the 32 small sectors.
constexpr int kSmallSectors = 32;
constexpr int kSmallSectorBlocks = 4;
constexpr int kLargeSectorBlocks = 16;
constexpr int kSmallArea = kSmallSectors * kSmallSectorBlocks;

// Rights per condition as letters: 'x' key A or B, 'a' key A only, 'b' key B only, '-' neither.
// Data blocks: read, write, increment, decrement (with transfer and restore).
constexpr const char *kDataRights[8] = {"xxxx", "x--x", "x---", "bb--", "xb--", "b---", "xbbx", "----"};
// Trailer: write key A, read access bytes, write access bytes, read key B, write key B.
constexpr const char *kTrailerRights[8] = {"aa-aa", "aaaaa", "-a-a-", "bxb-b",
                                           "bx--b", "-xb--", "-x---", "-x---"};

bool allows(char right, bool key_b) {
  return right == 'x' || right == (key_b ? 'b' : 'a');
}

// The transport configuration: data blocks condition 000, the trailer 001, byte 9 0x69.
constexpr uint8_t kTransportTrailer[kBlockSize] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x07,
                                                   0x80, 0x69, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

}  // namespace

bool is_classic(uint8_t type) {
  return type == 0x21 || type == 0x22 || type == 0x23 || type == 0x24;
}

int sector_count(uint8_t type) {
  switch (type) {
    case 0x21:
      return 16;
    case 0x23:
      return 32;
    case 0x22:
    case 0x24:
      return 40;
    default:
      return 0;
  }
}

int blocks_in_sector(int sector) {
  return sector < kSmallSectors ? kSmallSectorBlocks : kLargeSectorBlocks;
}

int first_block(int sector) {
  return sector < kSmallSectors ? sector * kSmallSectorBlocks
                                : kSmallArea + (sector - kSmallSectors) * kLargeSectorBlocks;
}

int block_count(uint8_t type) {
  const int sectors = sector_count(type);
  return sectors == 0 ? 0 : first_block(sectors - 1) + blocks_in_sector(sectors - 1);
}

int sector_of(int block) {
  return block < kSmallArea ? block / kSmallSectorBlocks
                            : kSmallSectors + (block - kSmallArea) / kLargeSectorBlocks;
}

int trailer_of(int sector) {
  return first_block(sector) + blocks_in_sector(sector) - 1;
}

bool is_trailer(int block) {
  return block == trailer_of(sector_of(block));
}

std::array<uint8_t, 3> encode_access(const Conditions &conditions) {
  uint8_t c1 = 0, c2 = 0, c3 = 0;
  for (int i = 0; i < 4; ++i) {
    c1 |= static_cast<uint8_t>(((conditions[i] >> 2) & 1) << i);
    c2 |= static_cast<uint8_t>(((conditions[i] >> 1) & 1) << i);
    c3 |= static_cast<uint8_t>((conditions[i] & 1) << i);
  }
  const auto inv = [](uint8_t nibble) { return static_cast<uint8_t>(~nibble & 0x0F); };
  return {static_cast<uint8_t>(inv(c2) << 4 | inv(c1)), static_cast<uint8_t>(c1 << 4 | inv(c3)),
          static_cast<uint8_t>(c3 << 4 | c2)};
}

std::optional<Conditions> decode_access(std::span<const uint8_t, 3> bytes) {
  const uint8_t c1 = bytes[1] >> 4, c2 = bytes[2] & 0x0F, c3 = bytes[2] >> 4;
  const uint8_t not_c1 = bytes[0] & 0x0F, not_c2 = bytes[0] >> 4, not_c3 = bytes[1] & 0x0F;
  if ((c1 ^ not_c1) != 0x0F || (c2 ^ not_c2) != 0x0F || (c3 ^ not_c3) != 0x0F) return std::nullopt;
  Conditions conditions{};
  for (int i = 0; i < 4; ++i)
    conditions[i] = static_cast<uint8_t>(((c1 >> i) & 1) << 2 | ((c2 >> i) & 1) << 1 | ((c3 >> i) & 1));
  return conditions;
}

int group_of(int block) {
  const int in_sector = block - first_block(sector_of(block));
  if (is_trailer(block)) return 3;
  return blocks_in_sector(sector_of(block)) == kSmallSectorBlocks ? in_sector : in_sector / 5;
}

bool data_permits(uint8_t condition, Operation op, bool key_b) {
  return allows(kDataRights[condition & 7][static_cast<int>(op)], key_b);
}

TrailerRights trailer_rights(uint8_t condition, bool key_b) {
  const char *r = kTrailerRights[condition & 7];
  return {allows(r[0], key_b), allows(r[1], key_b), allows(r[2], key_b), allows(r[3], key_b),
          allows(r[4], key_b)};
}

bool key_b_usable(uint8_t trailer_condition) {
  return !trailer_rights(trailer_condition, false).read_key_b;
}

std::vector<uint8_t> factory_image(uint8_t type, std::span<const uint8_t> uid) {
  std::vector<uint8_t> image(static_cast<std::size_t>(block_count(type)) * kBlockSize, 0);
  // Block 0: the UID, for a 4-byte UID its check byte (BCC), then SAK and ATQA as the card reports them.
  std::copy(uid.begin(), uid.end(), image.begin());
  std::size_t at = uid.size();
  if (uid.size() == 4) image[at++] = uid[0] ^ uid[1] ^ uid[2] ^ uid[3];
  const bool large = sector_count(type) > 16;
  image[at++] = large ? 0x18 : 0x08;
  image[at++] = large ? 0x02 : 0x04;
  image[at] = 0x00;
  for (int s = 0; s < sector_count(type); ++s)
    std::copy(std::begin(kTransportTrailer), std::end(kTransportTrailer),
              image.begin() + static_cast<std::ptrdiff_t>(trailer_of(s)) * kBlockSize);
  return image;
}

std::vector<int> linear_blocks(uint8_t type) {
  std::vector<int> blocks;
  for (int b = 1; b < block_count(type); ++b)
    if (!is_trailer(b)) blocks.push_back(b);
  return blocks;
}

}  // namespace readersim::mifare
