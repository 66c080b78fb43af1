// Hex text in and out: card data, UIDs and keys as a technician types and reads them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvex_cli {

// Bytes from hex digits; spaces, colons and dashes between byte pairs are allowed. Empty on any
// other character or an odd number of digits.
std::optional<std::vector<uint8_t>> parse_hex(std::string_view text);

// Upper-case hex digits, with the separator between bytes.
std::string to_hex(std::span<const uint8_t> bytes, std::string_view separator = "");

// "0x21" style for one byte.
std::string hex_byte(uint8_t byte);

// An unsigned number in decimal, or hex with 0x in front; empty when it is not one or is above max.
std::optional<uint32_t> parse_number(std::string_view text, uint32_t max);

}  // namespace orvex_cli
