// One right as tam_get_right_record hands it over, and the offset between the reader numbers the
// operator sees (the rooms table's) and those on the card.
#pragma once

#include <array>
#include <cstdint>

namespace portena {

// Cards written by this program hold every reader number 15 higher than the rooms table.
inline constexpr int kReaderOffset = 15;

inline int shown_reader(uint16_t on_card) {
  return static_cast<int>(on_card) - kReaderOffset;
}

struct RightRecord {
  uint16_t first_reader = 0;
  uint16_t last_reader = 0;
  uint8_t start_hour = 0;
  uint8_t start_minute = 0;
  uint8_t end_hour = 0;
  uint8_t end_minute = 0;
  std::array<uint8_t, 7> days{};  // day i + 1 allowed when days[i] is 1
};

}  // namespace portena
