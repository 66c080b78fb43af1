#include "ndef/area_scan.h"

#include <cstring>

#include "ndef/ndef_record.h"

namespace orvex::ndef {
namespace {

constexpr uint8_t kNullTlv = 0x00, kLockControlTlv = 0x01, kMemoryControlTlv = 0x02, kMessageTlv = 0x03;
constexpr uint8_t kProprietaryTlv = 0xFD, kTerminatorTlv = 0xFE;
// The three-byte length form opens with 0xFF and holds lengths up to 0xFFFE.
constexpr uint8_t kLongLength = 0xFF;
constexpr uint16_t kShortLengthLimit = 255;

struct Tlv {
  uint16_t position;
  uint8_t type;
  uint8_t header;
  uint16_t length;
  uint16_t end() const { return static_cast<uint16_t>(position + header + length); }
};

enum class Step { kTlv, kEnd, kMalformed };

// The TLV at `at`: the end of the area, a terminator or an unknown type ends the scan.
Step tlv_at(const uint8_t *b, uint16_t n, uint16_t at, Tlv &t) {
  if (at >= n) return Step::kEnd;
  t = {at, b[at], 1, 0};
  switch (t.type) {
    case kNullTlv:
      return Step::kTlv;
    case kLockControlTlv:
    case kMemoryControlTlv:
    case kMessageTlv:
    case kProprietaryTlv:
      break;
    default:
      return Step::kEnd;
  }
  if (at + 2 > n) return Step::kMalformed;
  if (b[at + 1] != kLongLength) {
    t.header = 2;
    t.length = b[at + 1];
  } else {
    if (at + 4 > n) return Step::kMalformed;
    t.header = 4;
    t.length = static_cast<uint16_t>(b[at + 2] << 8 | b[at + 3]);
  }
  return uint32_t{at} + t.header + t.length > n ? Step::kMalformed : Step::kTlv;
}

// Walks the records of a message; visit(start, size) for each. False when one runs past the message.
template <typename Visit>
bool walk_records(const uint8_t *b, const MessageTlv &m, Visit visit) {
  const uint16_t end = static_cast<uint16_t>(m.position + m.header + m.length);
  for (uint16_t at = static_cast<uint16_t>(m.position + m.header); at < end;) {
    uint32_t size = 0;
    if (!stored_record_size(b + at, end - at, size)) return false;
    visit(at, size);
    at = static_cast<uint16_t>(at + size);
  }
  return true;
}

// The first record of a message opens it (MB set, ME clear), every later one carries neither bit;
// the record that ends the message gets ME once it is known. Corrected headers join the plan.
bool correct_flags(uint8_t *b, const MessageTlv &m, WritePlan &plan, uint16_t &records, uint16_t &last,
                   uint16_t &before_last, uint32_t &last_size) {
  records = 0;
  return walk_records(b, m, [&](uint16_t at, uint32_t size) {
    const uint8_t wanted =
        static_cast<uint8_t>((b[at] & ~(kMessageBegin | kMessageEnd)) | (records == 0 ? kMessageBegin : 0));
    if (b[at] != wanted) {
      b[at] = wanted;
      plan.add(at, 1);
    }
    before_last = last;
    last = at;
    last_size = size;
    ++records;
  });
}

// Writes the length of a message TLV in the form its header size gives.
void put_length(uint8_t *b, uint16_t position, uint8_t header, uint16_t length, WritePlan &plan) {
  if (header == 2) {
    b[position + 1] = static_cast<uint8_t>(length);
  } else {
    b[position + 1] = kLongLength;
    b[position + 2] = static_cast<uint8_t>(length >> 8);
    b[position + 3] = static_cast<uint8_t>(length);
  }
  plan.add(static_cast<uint16_t>(position + 1), static_cast<uint16_t>(header - 1));
}

// An empty message in place of the whole TLV, the terminator behind it when one followed, zeros
// (NULL TLVs) over the rest.
void empty_message(uint8_t *b, uint16_t n, const MessageTlv &m, WritePlan &plan) {
  const uint16_t end = static_cast<uint16_t>(m.position + m.header + m.length);
  const bool terminated = end < n && b[end] == kTerminatorTlv;
  const uint16_t size = static_cast<uint16_t>(m.header + m.length + (terminated ? 1 : 0));
  std::memset(b + m.position, 0, size);
  b[m.position] = kMessageTlv;
  if (terminated) b[m.position + 2] = kTerminatorTlv;
  plan.add(m.position, size);
}

}  // namespace

VEL_STATUS drop_reserved_area(Area &area) {
  const int offset_base = is_type2_layout(area.card_type) ? 16 : 32;
  int32_t start = -1, size = 0;
  uint16_t at = 0;
  Tlv t{};
  for (Step s; (s = tlv_at(area.bytes, area.length, at, t)) != Step::kEnd; at = t.end()) {
    if (s == Step::kMalformed) return VEL_WRONG_NDEF_CARD_FORMAT;
    if (t.type == kMessageTlv) break;
    if (t.type != kMemoryControlTlv) continue;
    if (t.length < 3) return VEL_WRONG_NDEF_CARD_FORMAT;
    // Position byte: page address in the upper four bits, byte offset in the lower; the page
    // control byte's lower four bits give the page size as a power of two.
    const uint8_t *v = area.bytes + t.position + t.header;
    const int32_t page_size = int32_t{1} << (v[2] & 0x0F);
    start = (v[0] >> 4) * page_size + (v[0] & 0x0F) - offset_base;
    size = v[1];
    // Reserved bytes inside the TLVs that name them would leave no readable TLV.
    if (start >= 0 && start < t.end() && size > 0) return VEL_WRONG_NDEF_CARD_FORMAT;
  }
  // Only the part of the reserved area inside the image counts.
  if (start < 0 || start >= area.length || size == 0) return VEL_OK;
  if (start + size > area.length) size = area.length - start;
  std::memmove(area.bytes + start, area.bytes + start + size,
               static_cast<size_t>(area.length - start - size));
  area.length = static_cast<uint16_t>(area.length - size);
  area.reserved_start = static_cast<uint16_t>(start);
  area.reserved_size = static_cast<uint16_t>(size);
  return VEL_OK;
}

VEL_STATUS find_message(const Area &area, uint8_t number, MessageTlv &message) {
  const int wanted = number == 0 ? 1 : number;
  int seen = 0;
  uint16_t at = 0;
  Tlv t{};
  for (Step s; (s = tlv_at(area.bytes, area.length, at, t)) != Step::kEnd; at = t.end()) {
    if (s == Step::kMalformed) return VEL_WRONG_NDEF_CARD_FORMAT;
    if (t.type == kMessageTlv && ++seen == wanted) {
      message = {t.position, t.header, t.length};
      return VEL_OK;
    }
  }
  return VEL_NDEF_MESSAGE_NOT_FOUND;
}

VEL_STATUS get_ndef_record(const Area &area, uint8_t message, uint8_t record, uint16_t &start,
                           uint32_t &size) {
  MessageTlv m{};
  if (VEL_STATUS s = find_message(area, message, m); s != VEL_OK) return s;
  int seen = 0;
  bool found = false;
  const bool whole = walk_records(area.bytes, m, [&](uint16_t at, uint32_t n) {
    if (++seen == record) {
      start = at;
      size = n;
      found = true;
    }
  });
  if (!whole) return VEL_WRONG_NDEF_CARD_FORMAT;
  return found ? VEL_OK : VEL_NDEF_MESSAGE_NOT_FOUND;
}

VEL_STATUS count_ndef_record(const Area &area, RecordCount &count) {
  RecordCount c;
  const auto bump = [](uint8_t &v) { v = static_cast<uint8_t>(v == 255 ? 255 : v + 1); };
  int message = 0;
  uint16_t at = 0;
  Tlv t{};
  for (Step s; (s = tlv_at(area.bytes, area.length, at, t)) != Step::kEnd; at = t.end()) {
    if (s == Step::kMalformed) return VEL_WRONG_NDEF_CARD_FORMAT;
    if (t.type != kMessageTlv) continue;
    ++message;
    bump(c.messages);
    if (t.length == 0) bump(c.empty_messages);
    uint8_t in_message = 0;
    const bool whole = walk_records(area.bytes, {t.position, t.header, t.length}, [&](uint16_t, uint32_t) {
      bump(c.records);
      bump(in_message);
      // The table has a byte for each of the first 255 messages and one for the last one's count.
      if (message <= 255) {
        c.table[message - 1] = static_cast<uint8_t>(message);
        c.table[message] = in_message;
        if (message + 1 > c.table_used) c.table_used = static_cast<uint16_t>(message + 1);
      }
    });
    if (!whole) return VEL_WRONG_NDEF_CARD_FORMAT;
  }
  count = c;
  return VEL_OK;
}

VEL_STATUS put_ndef_record(Area &area, uint8_t message, uint8_t *record, uint16_t record_length,
                           WritePlan &plan) {
  if (record_length == 0) return VEL_PARAMETERS_ERROR;
  uint8_t *b = area.bytes;
  const uint16_t n = area.length;
  MessageTlv m{};
  if (VEL_STATUS s = find_message(area, message, m); s != VEL_OK) return s;
  const uint16_t end = static_cast<uint16_t>(m.position + m.header + m.length);

  // The space behind the message: up to the end of the area when a terminator, NULL TLVs or
  // nothing follow it; only the NULL TLVs when another TLV follows them, which must stay intact.
  uint16_t next = end;
  while (next < n && b[next] == kNullTlv) ++next;
  const bool terminated = next < n && b[next] == kTerminatorTlv;
  const uint16_t limit = next < n && !terminated ? next : n;

  const uint32_t new_length = uint32_t{m.length} + record_length;
  // A message already in the three-byte form keeps it, whatever its length.
  const uint8_t header = m.header == 4 || new_length >= kShortLengthLimit ? 4 : 2;
  const uint32_t new_end = uint32_t{m.position} + header + new_length;
  if (new_length > 0xFFFE || new_end > limit) return VEL_MAX_SIZE_EXCEEDED;
  // Checked in full before the first change, so that a refused append changes nothing.
  if (!walk_records(b, m, [](uint16_t, uint32_t) {})) return VEL_WRONG_NDEF_CARD_FORMAT;
  uint16_t records = 0, last = 0, before_last = 0;
  uint32_t last_size = 0;
  correct_flags(b, m, plan, records, last, before_last, last_size);
  record[0] = static_cast<uint8_t>((record[0] & ~(kMessageBegin | kMessageEnd)) | kMessageEnd |
                                   (records == 0 ? kMessageBegin : 0));

  if (header != m.header) {
    std::memmove(b + m.position + header, b + m.position + m.header, m.length);
    plan.add(static_cast<uint16_t>(m.position + header), m.length);
  }
  const auto at = static_cast<uint16_t>(m.position + header + m.length);
  std::memcpy(b + at, record, record_length);
  // The terminator moves behind the new record; a record that fills the area leaves no room for it.
  const bool keep_terminator = terminated && new_end < n;
  if (keep_terminator) b[new_end] = kTerminatorTlv;
  plan.add(at, static_cast<uint16_t>(record_length + (keep_terminator ? 1 : 0)));
  put_length(b, m.position, header, static_cast<uint16_t>(new_length), plan);
  return VEL_OK;
}

VEL_STATUS erase_ndef_record(Area &area, uint8_t message, bool erase_all, WritePlan &plan) {
  uint8_t *b = area.bytes;
  const uint16_t n = area.length;
  MessageTlv m{};
  if (VEL_STATUS s = find_message(area, message, m); s != VEL_OK) return s;
  if (m.length == 0) return erase_all ? VEL_OK : VEL_NDEF_MESSAGE_NOT_FOUND;
  int records = 0;
  if (!walk_records(b, m, [&](uint16_t, uint32_t) { ++records; })) return VEL_WRONG_NDEF_CARD_FORMAT;
  if (erase_all || records == 1) {
    empty_message(b, n, m, plan);
    return VEL_OK;
  }
  uint16_t walked = 0, last = 0, before_last = 0;
  uint32_t last_size = 0;
  correct_flags(b, m, plan, walked, last, before_last, last_size);
  const uint16_t end = static_cast<uint16_t>(m.position + m.header + m.length);
  const bool terminated = end < n && b[end] == kTerminatorTlv;
  const uint16_t old_end = static_cast<uint16_t>(end + (terminated ? 1 : 0));
  const auto new_length = static_cast<uint16_t>(m.length - last_size);
  // A message that falls below 255 bytes returns to the one-byte length form.
  const uint8_t header = m.header == 4 && new_length >= kShortLengthLimit ? 4 : 2;
  const uint8_t shift = static_cast<uint8_t>(m.header - header);
  if (shift != 0) {
    std::memmove(b + m.position + header, b + m.position + m.header, new_length);
    plan.add(static_cast<uint16_t>(m.position + header), new_length);
  }
  const auto new_end = static_cast<uint16_t>(m.position + header + new_length);
  std::memset(b + new_end, 0, static_cast<size_t>(old_end - new_end));
  if (terminated) b[new_end] = kTerminatorTlv;
  plan.add(new_end, static_cast<uint16_t>(old_end - new_end));
  const auto new_last = static_cast<uint16_t>(before_last - shift);
  b[new_last] |= kMessageEnd;
  plan.add(new_last, 1);
  put_length(b, m.position, header, new_length, plan);
  return VEL_OK;
}

VEL_STATUS check_plan(const Area &area, const WritePlan &plan) {
  for (int i = 0; i < plan.count; ++i) {
    const WriteRange &r = plan.ranges[i];
    if (r.offset + r.length > area.length) return VEL_MAX_SIZE_EXCEEDED;
    const bool leaps = area.reserved_size != 0 && r.offset < area.reserved_start &&
                       r.offset + r.length > area.reserved_start;
    if (leaps && !is_type2_layout(area.card_type)) return VEL_WRONG_NDEF_CARD_FORMAT;
  }
  return VEL_OK;
}

}  // namespace orvex::ndef
