// One right as tam_get_right_record hands it over, and the offset between the reader numbers the
// operator sees (the rooms table's) and those on the card.
#pragma once

#include <array>
#include <cstdint>

#include "orvex/orvex.h"

namespace portena {

// Cards written by this program hold every reader number 15 higher than the rooms table.
inline constexpr int kReaderOffset = 15;

// A day the right allows shows in the grid as this check mark, which the fonts of a desk have.
inline constexpr char16_t kDayMark = 0x2713;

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

  // An erased right holds 0xFF in every byte on the card, which reads as readers 65535, both times
  // 68:15 (minute of the day 0xFFFF) and every day allowed: no right a program writes.
  bool erased() const {
    for (uint8_t day : days)
      if (day != 1) return false;
    return first_reader == 0xFFFF && last_reader == 0xFFFF && start_hour == 68 && start_minute == 15 &&
           end_hour == 68 && end_minute == 15;
  }
};

// Reads right `number` from the card on the reader.
inline VEL_STATUS read_right(uint8_t number, RightRecord &right) {
  return tam_get_right_record(number, &right.first_reader, &right.last_reader, &right.start_hour,
                              &right.start_minute, &right.end_hour, &right.end_minute, right.days.data());
}

}  // namespace portena
