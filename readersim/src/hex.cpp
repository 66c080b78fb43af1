/*
 * Converts between bytes and uppercase hex text, for console answers and the card notation.
 */
#include "hex.h"

#include <charconv>

namespace readersim {

std::string to_hex(std::span<const uint8_t> bytes, std::string_view separator) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) text += separator;
    // The high nibble comes first, so {0x55, 0x0A} with " " gives "55 0A".
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  return text;
}

std::string to_hex_word(uint32_t value) {
  // Bytes are taken most significant first, so 0x1234 gives "00001234".
  const uint8_t bytes[] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                           static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  return to_hex(bytes, "");
}

std::optional<uint32_t> parse_hex_number(std::string_view text, uint32_t max) {
  if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2);
  uint32_t value = 0;
  // from_chars in base 16 accepts either letter case. A bare "0x" is empty after the prefix is
  // stripped and is refused.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > max)
    return std::nullopt;
  return value;
}

std::optional<std::vector<uint8_t>> parse_hex(std::string_view text) {
  // Each pair of digits is parsed on its own. Odd-length text is refused, and empty text gives an
  // empty byte list.
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<uint8_t> bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    auto byte = parse_hex_number(text.substr(i, 2), 0xFF);
    if (!byte) return std::nullopt;
    bytes.push_back(static_cast<uint8_t>(*byte));
  }
  return bytes;
}

}  // namespace readersim
