// Where the reader takes a card key from: a key stored in the reader by index, one it picks by
// its automatic key mode 1 or 2, or a key provided with the command. One value of this type is
// handed to the single implementation of each card-memory operation.
#pragma once

#include <cstdint>

namespace orvex {

struct KeyMode {
  // Bits 5 and 6 of command parameter 0.
  uint8_t field;
  uint8_t key_index;
  const uint8_t *provided_key;

  static constexpr KeyMode index(uint8_t key_index) { return {0x00, key_index, nullptr}; }
  static constexpr KeyMode akm1() { return {0x20, 0, nullptr}; }
  static constexpr KeyMode akm2() { return {0x40, 0, nullptr}; }
  static constexpr KeyMode provided(const uint8_t *key) { return {0x60, 0, key}; }

  // Parameter 0: the key-mode field plus the key-type bit (0 key A, 1 key B) of the auth mode.
  constexpr uint8_t param0(uint8_t auth_mode) const {
    return static_cast<uint8_t>(field + (auth_mode & 0x0F));
  }
  constexpr uint8_t param1() const { return field == 0x00 ? key_index : 0; }
  // Bytes the key takes in the extension block, right after the address header.
  constexpr uint8_t key_length() const { return provided_key != nullptr ? 6 : 0; }
};

}  // namespace orvex
