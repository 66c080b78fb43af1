// Arbitrary NDEF areas through every path that reads or changes one: the reserved-area scan,
// reading and decoding a record, counting, appending and erasing with the writes they plan. A
// message ends at its ME record: no record behind it is ever handed out. The planned writes are
// cut short at every 4-byte page, as a card leaving the field would: the card left then reads as
// before, as after, or fails, never with records nobody wrote.
//
// Input: byte 0 picks the card type, byte 1 the message number, byte 2 the record number, byte 3
// the payload length of the record to append (times 4), byte 4 its TNF; the rest is the area.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ndef/area_scan.h"
#include "ndef/ndef_record.h"

using namespace orvex::ndef;

namespace {

constexpr uint8_t kCardTypes[] = {0x01, 0x04, 0x07, 0x09, 0x0A, 0x21, 0x23, 0x22};
constexpr std::size_t kHeader = 5;
constexpr uint16_t kLargestArea = 3360;

void require(bool holds) {
  if (!holds) __builtin_trap();
}

// Every planned range lies inside the area, and the area keeps its length.
void check_plan_bounds(const Area &area, const WritePlan &plan, uint16_t length) {
  require(area.length == length);
  for (int i = 0; i < plan.count; ++i)
    require(plan.ranges[i].length > 0 && plan.ranges[i].offset + plan.ranges[i].length <= area.length);
  (void)check_plan(area, plan);
}

// Every record of messages 1 to `upto` as stored, or empty when one of them does not read.
std::vector<uint8_t> view(const Area &area, int upto) {
  std::vector<uint8_t> out{1};
  for (int m = 1; m <= upto; ++m) {
    MessageTlv tlv{};
    const VEL_STATUS found = find_message(area, static_cast<uint8_t>(m), tlv);
    if (found == VEL_NDEF_MESSAGE_NOT_FOUND) break;
    if (found != VEL_OK) return {};
    out.push_back(0xFF);
    bool ended = false;
    for (int r = 1; r < 256; ++r) {
      uint16_t start = 0;
      uint32_t size = 0;
      const VEL_STATUS s = get_ndef_record(area, static_cast<uint8_t>(m), static_cast<uint8_t>(r), start, size);
      if (s == VEL_NDEF_MESSAGE_NOT_FOUND) break;
      if (s != VEL_OK) return {};
      // Nothing behind a record with ME belongs to the message.
      require(!ended);
      ended = area.bytes[start] & kMessageEnd;
      // The record as a reader decodes it: MB and ME are the message's, not the record's.
      out.push_back(static_cast<uint8_t>(area.bytes[start] & ~(kMessageBegin | kMessageEnd)));
      out.insert(out.end(), area.bytes + start + 1, area.bytes + start + size);
    }
  }
  return out;
}

// The plan carried out page by page on a copy of the area before it, stopping after each page: the
// messages up to the one changed read as before, as after, or not at all. (While an emptied
// message's old bytes are cleared they may end the scan early, hiding what lies behind it.)
void tear_everywhere(const Area &before, const Area &after, const WritePlan &plan, uint8_t message) {
  if (before.reserved_size != 0) return;  // writes map around it on the card, not in the image
  const int upto = message == 0 ? 1 : message;
  const std::vector<uint8_t> old_view = view(before, upto), new_view = view(after, upto);
  Area card = before;
  for (int i = 0; i < plan.count; ++i) {
    const WriteRange &r = plan.ranges[i];
    for (int at = r.offset; at < r.offset + r.length;) {
      const int page_end = std::min((at / 4 + 1) * 4, r.offset + r.length);
      for (; at < page_end; ++at) card.bytes[at] = r.value >= 0 ? static_cast<uint8_t>(r.value) : after.bytes[at];
      const std::vector<uint8_t> seen = view(card, upto);
      require(seen.empty() || seen == old_view || seen == new_view);
    }
  }
  require(std::memcmp(card.bytes, after.bytes, after.length) == 0);
}

int records_of(const Area &area, bool &known) {
  RecordCount c;
  known = count_ndef_record(area, c) == VEL_OK && c.records < 255;
  return c.records;
}

void read_record(const Area &area, uint8_t message, uint8_t record) {
  uint16_t start = 0;
  uint32_t size = 0;
  if (get_ndef_record(area, message, record, start, size) != VEL_OK) return;
  require(start + size <= area.length);
  // Buffers of exactly the size a caller must give, so that any write past them shows.
  std::vector<uint8_t> type(255), id(255), payload(size + 25);
  const Decoded d = ndef_record_from_byte_array(area.bytes + start, {type.data(), id.data(), payload.data()});
  require(d.payload_length <= payload.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < kHeader) return 0;
  Area base;
  base.card_type = kCardTypes[data[0] % sizeof kCardTypes];
  const uint8_t message = data[1], record = data[2];
  const std::size_t n = size - kHeader < kLargestArea ? size - kHeader : kLargestArea;
  std::memcpy(base.bytes, data + kHeader, n);
  base.length = static_cast<uint16_t>(n);
  base.segments[0] = {0, base.length};
  base.segment_count = 1;
  if (drop_reserved_area(base) != VEL_OK) return 0;
  require(base.length <= n);

  read_record(base, message, record);

  // The record to append, encoded as the write operation encodes it.
  const uint32_t payload_length = data[3] * 4u;
  std::vector<uint8_t> payload(payload_length, 0x5A), encoded(kAreaBufferSize);
  const uint8_t tnf = (data[4] & kTnfMask) % 6 + 1;
  const ndef_record r{static_cast<uint8_t>(tnf | (payload_length < 256 ? kShortRecord : 0)),
                      1,
                      payload_length,
                      0,
                      reinterpret_cast<const uint8_t *>("T"),
                      nullptr,
                      payload.data()};
  const uint32_t encoded_length = ndef_record_to_byte_array(r, encoded.data());

  bool known_before = false, known_after = false;
  const int before = records_of(base, known_before);
  {
    Area a = base;
    WritePlan plan;
    if (put_ndef_record(a, message, encoded.data(), static_cast<uint16_t>(encoded_length), plan) == VEL_OK) {
      check_plan_bounds(a, plan, base.length);
      const int after = records_of(a, known_after);
      require(!known_before || !known_after || after == before + 1);
      tear_everywhere(base, a, plan, message);
      read_record(a, message, record);
    }
  }
  for (bool all : {false, true}) {
    Area a = base;
    WritePlan plan;
    if (erase_ndef_record(a, message, all, plan) != VEL_OK) continue;
    check_plan_bounds(a, plan, base.length);
    const int after = records_of(a, known_after);
    require(!known_before || !known_after || all || after == before - 1);
    tear_everywhere(base, a, plan, message);
    read_record(a, message, record);
  }
  return 0;
}
