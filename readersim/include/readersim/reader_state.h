// What the reader firmware keeps: who it is, what it has signalled, and the card in its field.
// Command handlers read and change this and nothing else; a command family that needs more state
// (stored keys, user data, EEPROM, clock, modes) adds its members here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "readersim/card.h"
#include "readersim/card_memory.h"

namespace readersim {

struct Version {
  uint8_t major = 0;
  uint8_t minor = 0;
  bool operator==(const Version &) const = default;
};

struct Identity {
  uint32_t type = 0x01020304;
  uint32_t serial_number = 0x0000162E;
  std::array<uint8_t, 8> serial_description = {'S', 'I', 'M', '0', '0', '0', '0', '1'};
  Version hardware{1, 1};  // the host accepts only 1.1
  Version firmware{3, 7};
  uint8_t build = 42;
};

// One light and sound signal as the host asked for it.
struct Signal {
  uint8_t light_mode = 0;
  uint8_t sound_mode = 0;
  bool operator==(const Signal &) const = default;
};

struct ReaderState {
  Identity identity;
  std::vector<Signal> signals;  // every signal given, oldest first
  std::optional<Card> card;     // the one card in the field, if any
  StoredKeys stored_keys;       // card keys by key index
};

}  // namespace readersim
