// Hex text for the command channel and the card notation.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace readersim {

// "55 10 AA" with a separator between bytes (none when empty).
std::string to_hex(std::span<const uint8_t> bytes, std::string_view separator = " ");

// A 32-bit number as eight hex digits.
std::string to_hex_word(uint32_t value);

// Bytes from an even number of hex digits; nothing for any other text.
std::optional<std::vector<uint8_t>> parse_hex(std::string_view text);

// An unsigned number in hex (with or without 0x) no larger than max.
std::optional<uint32_t> parse_hex_number(std::string_view text, uint32_t max);

}  // namespace readersim
