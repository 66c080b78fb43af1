// The NDEF area: the contiguous image of a card's NDEF data, where it came from on the card, and
// the ranges of it that an operation writes back.
#pragma once

#include <cstdint>

namespace orvex::ndef {

// Larger than the largest NDEF area (3360 bytes on a 4 KB MIFARE Classic card).
inline constexpr uint16_t kAreaBufferSize = 3504;
// A 4 KB card has 38 sectors outside its two directory sectors.
inline constexpr uint8_t kMaxSegments = 38;

// A card type up to 0x1F carries the NFC Forum Type 2 layout, one above it the MIFARE Classic one.
inline bool is_type2_layout(uint8_t card_type) {
  return card_type <= 0x1F;
}

// A run of area bytes that lies at consecutive addresses of the reader's linear data space.
struct Segment {
  uint16_t linear;
  uint16_t length;
};

struct Area {
  uint8_t card_type = 0;
  // Bytes in use; once the reserved area is dropped, the bytes that remain.
  uint16_t length = 0;
  uint8_t bytes[kAreaBufferSize];
  // The image as read, in order: byte k of the image read lies in the segment that covers it.
  Segment segments[kMaxSegments];
  uint8_t segment_count = 0;
  // The reserved area a Memory Control TLV names, as image offsets; its bytes are not in bytes[].
  uint16_t reserved_start = 0;
  uint16_t reserved_size = 0;
};

// A range of the area (offsets in bytes[]) to write back to the card.
struct WriteRange {
  uint16_t offset;
  uint16_t length;
};

// The ranges an operation writes, in the order they go to the card. Their bytes are taken from the
// area when they are written, so covering more than changed writes the same result.
struct WritePlan {
  static constexpr int kCapacity = 16;
  WriteRange ranges[kCapacity];
  int count = 0;

  void add(uint16_t offset, uint16_t length) {
    if (length == 0) return;
    const auto end = static_cast<uint16_t>(offset + length);
    if (count > 0) {
      WriteRange &last = ranges[count - 1];
      const auto last_end = static_cast<uint16_t>(last.offset + last.length);
      // A range that continues the last one joins it; so does any once the plan is full.
      if ((offset >= last.offset && offset <= last_end) || count == kCapacity) {
        const uint16_t from = offset < last.offset ? offset : last.offset;
        const uint16_t to = end > last_end ? end : last_end;
        last = {from, static_cast<uint16_t>(to - from)};
        return;
      }
    }
    ranges[count++] = {offset, length};
  }
};

}  // namespace orvex::ndef
