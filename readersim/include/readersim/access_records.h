// The access-control data the firmware keeps on a card (commands 0x50 to 0x5C): nine right
// records, the validity record, and the card's own values. They are part of the card, so they leave
// the field with it and come back when it is laid on again.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace readersim {

struct AccessRecords {
  static constexpr int kRightCount = 9;
  static constexpr std::size_t kRightSize = 9;
  static constexpr std::size_t kValiditySize = 10;

  // Each right as the host's block carries it: first and last reader, start and end minute of
  // the day (16 bits each, low byte first) and the day mask. A fresh card's rights are erased:
  // every byte 0xFF.
  std::array<std::array<uint8_t, kRightSize>, kRightCount> rights = erased_rights();
  // Begin and end as year - 2000, month, day, hour, minute; all zero on a fresh card, which the
  // desk program shows as no date.
  std::array<uint8_t, kValiditySize> validity{};
  uint8_t card_type = 0;
  uint16_t daily_duration = 0;
  uint32_t total_duration = 0;
  // The card number is printed into the card when it is made; unset, it is the UID's first two
  // bytes, low byte first.
  std::optional<uint16_t> card_number;
  uint32_t credit = 0;
  std::array<uint8_t, kValiditySize> credit_period{};

  static constexpr std::array<std::array<uint8_t, kRightSize>, kRightCount> erased_rights() {
    std::array<std::array<uint8_t, kRightSize>, kRightCount> r{};
    for (auto &right : r) right.fill(0xFF);
    return r;
  }
  bool operator==(const AccessRecords &) const = default;
};

}  // namespace readersim
