// A MIFARE Classic card over its memory image: geometry, sector trailers and the access conditions
// the card enforces. 1K cards have 16 sectors of 4 blocks, 2K cards 32, 4K cards 32 sectors of 4
// blocks and then 8 sectors of 16 blocks. The last block of every sector is its trailer: key A
// (bytes 0-5), access bytes (6-8), general-purpose byte (9), key B (10-15).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "readersim/card_memory.h"

namespace readersim::mifare {

inline constexpr int kBlockSize = 16;

bool is_classic(uint8_t type);
int sector_count(uint8_t type);
int blocks_in_sector(int sector);
int first_block(int sector);
int block_count(uint8_t type);
int sector_of(int block);
int trailer_of(int sector);
bool is_trailer(int block);

// Access conditions: one 3-bit value per block group (C1 bit 2, C2 bit 1, C3 bit 0); groups 0-2
// are the data blocks (five blocks each in a 16-block sector), group 3 the trailer.
using Conditions = std::array<uint8_t, 4>;
// The three access bytes, each bit once plain and once inverted.
std::array<uint8_t, 3> encode_access(const Conditions &conditions);
// Nothing when the inverted copies disagree: the card then treats the sector as blocked.
std::optional<Conditions> decode_access(std::span<const uint8_t, 3> bytes);
int group_of(int block);

enum class Operation { kRead, kWrite, kIncrement, kDecrement };
// Whether key A (key_b false) or key B may perform the operation on a data block under condition.
bool data_permits(uint8_t condition, Operation op, bool key_b);

// What a key may do with the parts of the trailer under the trailer's condition.
struct TrailerRights {
  bool write_key_a = false;
  bool read_access = false;  // access bytes and byte 9
  bool write_access = false;
  bool read_key_b = false;
  bool write_key_b = false;
};
TrailerRights trailer_rights(uint8_t condition, bool key_b);
// Where key B is readable it is data, and the card refuses every access after authenticating
// with it.
bool key_b_usable(uint8_t trailer_condition);

// The factory image: block 0 from the UID, data blocks zero, trailers FF..FF FF 07 80 69 FF..FF.
std::vector<uint8_t> factory_image(uint8_t type, std::span<const uint8_t> uid);

// The reader's linear data space: the data blocks in order, leaving out block 0 and the trailers.
std::vector<int> linear_blocks(uint8_t type);

}  // namespace readersim::mifare
