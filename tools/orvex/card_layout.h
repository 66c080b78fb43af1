// What the tool knows about a card from its type byte: a name for people, and for MIFARE Classic
// cards the sector geometry (sectors 0-31 of 4 blocks, sectors 32-39 of 16 blocks on 4K cards).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace orvex_cli {

inline constexpr int kBlockSize = 16;

std::string card_type_name(uint8_t card_type);

class ClassicLayout {
 public:
  explicit ClassicLayout(int sectors) : sectors_(sectors) {}
  int sectors() const { return sectors_; }
  int blocks_in(int sector) const { return sector < 32 ? 4 : 16; }
  int first_block(int sector) const { return sector < 32 ? sector * 4 : 128 + (sector - 32) * 16; }
  int trailer(int sector) const { return first_block(sector) + blocks_in(sector) - 1; }
  int blocks() const { return first_block(sectors_); }
  std::size_t bytes() const { return static_cast<std::size_t>(blocks()) * kBlockSize; }

  // The linear data space: the data blocks in order, without block 0 (the manufacturer block) and
  // without the trailers. A sector's part of it starts at linear_start and is data_bytes long.
  int first_data_block(int sector) const { return sector == 0 ? 1 : first_block(sector); }
  int data_bytes(int sector) const { return (trailer(sector) - first_data_block(sector)) * kBlockSize; }
  int linear_start(int sector) const {
    return sector == 0 ? 0 : (sector <= 32 ? sector * 48 - 16 : 32 * 48 - 16 + (sector - 32) * 240);
  }
  int linear_bytes() const { return linear_start(sectors_); }
  // The sector that holds a linear address.
  int sector_at(int linear) const {
    int s = 0;
    while (s + 1 < sectors_ && linear_start(s + 1) <= linear) ++s;
    return s;
  }
  // The offset in a card image of a linear address.
  std::size_t image_offset(int linear) const {
    const int s = sector_at(linear), in = linear - linear_start(s);
    return static_cast<std::size_t>(first_data_block(s)) * kBlockSize + static_cast<std::size_t>(in);
  }

 private:
  int sectors_;
};

// The layout of a MIFARE Classic 1K, 2K or 4K card; empty for every other card type.
std::optional<ClassicLayout> classic_layout(uint8_t card_type);
// The layout a card image of this size has; empty unless it is 1024, 2048 or 4096 bytes.
std::optional<ClassicLayout> layout_of_image(std::size_t bytes);

// The access conditions (C1 C2 C3 as bits 2 1 0) of data blocks 0, 1, 2 and the trailer, from the
// trailer's access bytes 6 to 8; empty when their inverted copies disagree (the card would block
// the sector for good).
std::optional<std::array<uint8_t, 4>> access_conditions(std::span<const uint8_t> trailer);

}  // namespace orvex_cli
