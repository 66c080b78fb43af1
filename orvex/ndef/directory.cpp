/*
 * Holds the one directory image that checking a card fills in, and computes the directory CRC
 * bytes with a bitwise CRC step.
 */
#include "ndef/directory.h"

namespace orvex::ndef {

Directory mad{};

void nxp_crc(uint8_t &crc, uint8_t byte) {
  crc ^= byte;
  for (int bit = 0; bit < 8; ++bit) crc = static_cast<uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x1D : crc << 1);
}

uint8_t sector_0x00_crc8(Directory directory) {
  uint8_t crc = 0xC7;
  // Byte 0 holds the stored CRC itself, so the sum starts at byte 1.
  for (std::size_t i = 1; i < sizeof directory.mad1; ++i) nxp_crc(crc, directory.mad1[i]);
  return crc;
}

uint8_t sector_0x10_crc8(Directory directory) {
  uint8_t crc = 0xC7;
  for (std::size_t i = 1; i < sizeof directory.mad2; ++i) nxp_crc(crc, directory.mad2[i]);
  return crc;
}

}  // namespace orvex::ndef
