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

// A range of the area (offsets in bytes[]) to write back to the card, or one byte to write with a
// value of its own (value >= 0): a step on the way that leaves the card readable while the bytes
// around it are still the old ones.
struct WriteRange {
  uint16_t offset;
  uint16_t length;
  int16_t value = -1;
};

// The writes of an operation, in the order they go to the card. A range's bytes are taken from the
// area when it is written; the order is what keeps a card that leaves the field part-way readable
// as it was, as it ends, or not at all (a TLV length past the area), never as something else.
struct WritePlan {
  static constexpr int kCapacity = 16;
  WriteRange ranges[kCapacity];
  int count = 0;
  // Set when a range found no room: such a plan is never carried out.
  bool overflow = false;

  void add(uint16_t offset, uint16_t length) {
    if (length == 0) return;
    const auto end = static_cast<uint16_t>(offset + length);
    if (count > 0 && ranges[count - 1].value < 0) {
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
    if (count < kCapacity)
      ranges[count++] = {offset, length};
    else
      overflow = true;
  }
  // Operations add at most a handful of these, ahead of their area ranges.
  void add_byte(uint16_t offset, uint8_t value) {
    if (count < kCapacity)
      ranges[count++] = {offset, 1, value};
    else
      overflow = true;
  }
};

}  // namespace orvex::ndef
