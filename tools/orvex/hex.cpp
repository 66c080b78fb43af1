/*
 * Converts between hex text and bytes and reads numbers typed on the command line. parse_hex pairs
 * digits into bytes, to_hex writes upper-case pairs, and hex_byte prefixes one pair with 0x.
 */
#include "hex.h"

#include <charconv>

namespace orvex_cli {
namespace {

int digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::vector<uint8_t>> parse_hex(std::string_view text) {
  std::vector<uint8_t> bytes;
  int high = -1;
  for (char c : text) {
    if (c == ' ' || c == ':' || c == '-') {
      // "AB:CD" passes, but "A:BCD" fails because the separator falls inside a pair.
      if (high >= 0) return std::nullopt;  // a separator inside a byte pair
      continue;
    }
    const int d = digit(c);
    if (d < 0) return std::nullopt;
    if (high < 0) {
      high = d;
    } else {
      bytes.push_back(static_cast<uint8_t>(high << 4 | d));
      high = -1;
    }
  }
  // A digit still waiting for its partner means an odd digit count.
  if (high >= 0) return std::nullopt;
  return bytes;
}

std::string to_hex(std::span<const uint8_t> bytes, std::string_view separator) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) text += separator;
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  return text;
}

std::string hex_byte(uint8_t byte) {
  return "0x" + to_hex(std::span(&byte, 1));
}

std::optional<uint32_t> parse_number(std::string_view text, uint32_t max) {
  int base = 10;
  // Requiring more than two characters keeps a bare "0x" decimal, and from_chars then stops at the
  // x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // Trailing text, overflow of uint32_t and values above max all fail; "0x1F" with max 16 gives
  // 31, so the result is empty.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > max)
    return std::nullopt;
  return value;
}

}  // namespace orvex_cli
