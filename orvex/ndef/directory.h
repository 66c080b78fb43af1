// The MIFARE Application Directory as the NDEF layout uses it: MAD1 in sector 0 (linear 0-31), MAD2
// in sector 16 (linear 752-799), each a CRC byte, an info byte and one 2-byte AID per sector,
// application code first. A sector belongs to NDEF when its AID is 0xE103.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace orvex::ndef {

// The library's image of the directory of the last card checked, with the version from sector 0's
// general-purpose byte. Version 0: no directory was checked good on the card checked last.
struct Directory {
  uint8_t mad1[32];
  uint8_t mad2[48];
  uint8_t version;
};
extern Directory mad;

// The CRC-8 of the application directory: polynomial 0x1D, most significant bit first, no
// reflection, no final XOR. One step over one byte.
void nxp_crc(uint8_t &crc, uint8_t byte);
// CRC over MAD1 bytes 1 to 31 and over MAD2 bytes 1 to 47, each from 0xC7.
uint8_t sector_0x00_crc8(Directory directory);
uint8_t sector_0x10_crc8(Directory directory);

inline constexpr uint8_t kNdefAid[2] = {0x03, 0xE1};
// What a 2 KB card's MAD2 names its missing sectors 32 to 39 with.
inline constexpr uint8_t kMad2NotApplicable[2] = {0x00, 0x05};

// Entry i of a directory image (sector i + 1 for MAD1, sector i + 17 for MAD2).
inline bool is_ndef_entry(const uint8_t *directory, int i) {
  return directory[2 + 2 * i] == kNdefAid[0] && directory[3 + 2 * i] == kNdefAid[1];
}

// The directory images formatting writes: CRC, info byte 0x01, NDEF AIDs for the first
// ndef_entries sectors, the not-applicable mark for the rest.
template <std::size_t N>
constexpr std::array<uint8_t, N> directory_image(uint8_t crc, int ndef_entries) {
  std::array<uint8_t, N> image{};
  image[0] = crc;
  image[1] = 0x01;
  for (std::size_t i = 2; i + 1 < N; i += 2) {
    const bool ndef = static_cast<int>(i / 2 - 1) < ndef_entries;
    image[i] = ndef ? kNdefAid[0] : kMad2NotApplicable[0];
    image[i + 1] = ndef ? kNdefAid[1] : kMad2NotApplicable[1];
  }
  return image;
}
inline constexpr auto kMad1Image = directory_image<32>(0x14, 15);
inline constexpr auto kMad2Image2K = directory_image<48>(0xBE, 15);
inline constexpr auto kMad2Image4K = directory_image<48>(0xE8, 23);

}  // namespace orvex::ndef
