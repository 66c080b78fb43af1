/*
 * Turns a card type byte into a readable name and, for the three MIFARE Classic sizes, into a
 * ClassicLayout of 16, 32 or 40 sectors. It also finds the layout whose image size matches a byte
 * count, and decodes a trailer's access bits into per-block conditions.
 */
#include "card_layout.h"

#include "hex.h"

namespace orvex_cli {

std::string card_type_name(uint8_t card_type) {
  switch (card_type) {
    case 0x21:
      return "MIFARE Classic 1K";
    case 0x23:
      return "MIFARE Classic 2K";
    case 0x22:
    case 0x24:
      return "MIFARE Classic 4K";
    case 0x01:
    case 0x06:
    case 0x0B:
      return "NFC Type 2 tag, 48-byte data area";
    case 0x04:
    case 0x05:
    case 0x08:
      return "NFC Type 2 tag, 144-byte data area";
    case 0x07:
      return "NFC Type 2 tag, 128-byte data area";
    case 0x09:
      return "NFC Type 2 tag, 504-byte data area";
    case 0x0A:
      return "NFC Type 2 tag, 888-byte data area";
    default:
      return "card type " + hex_byte(card_type);
  }
}

std::optional<ClassicLayout> classic_layout(uint8_t card_type) {
  switch (card_type) {
    case 0x21:
      return ClassicLayout(16);
    case 0x23:
      return ClassicLayout(32);
    case 0x22:
    case 0x24:
      return ClassicLayout(40);
    default:
      return std::nullopt;
  }
}

std::optional<ClassicLayout> layout_of_image(std::size_t bytes) {
  // bytes() is first_block(sectors) times 16: 16 sectors give 1024 bytes, 32 give 2048, and 40
  // give (128 + 8 * 16) * 16 = 4096.
  for (int sectors : {16, 32, 40})
    if (ClassicLayout(sectors).bytes() == bytes) return ClassicLayout(sectors);
  return std::nullopt;
}

std::optional<std::array<uint8_t, 4>> access_conditions(std::span<const uint8_t> trailer) {
  // Reads trailer bytes 6 to 8, so the span must hold at least nine bytes.
  const uint8_t c1 = trailer[7] >> 4, c2 = trailer[8] & 0x0F, c3 = trailer[8] >> 4;
  const uint8_t not_c1 = trailer[6] & 0x0F, not_c2 = trailer[6] >> 4, not_c3 = trailer[7] & 0x0F;
  // Each true nibble must be the exact complement of its inverted copy.
  if ((c1 ^ not_c1) != 0x0F || (c2 ^ not_c2) != 0x0F || (c3 ^ not_c3) != 0x0F) return std::nullopt;
  std::array<uint8_t, 4> conditions{};
  for (int i = 0; i < 4; ++i)
    conditions[i] = static_cast<uint8_t>(((c1 >> i) & 1) << 2 | ((c2 >> i) & 1) << 1 | ((c3 >> i) & 1));
  return conditions;
}

}  // namespace orvex_cli
