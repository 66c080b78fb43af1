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

// Walks the records of a message; visit(start, size) for each. The message ends at its record with
// the Message End flag, or where the records fill the TLV when none carries it; whatever the TLV
// holds behind that record is no record. False when a record runs past the TLV.
template <typename Visit>
bool walk_records(const uint8_t *b, const MessageTlv &m, Visit visit) {
  const uint16_t end = static_cast<uint16_t>(m.position + m.header + m.length);
  for (uint16_t at = static_cast<uint16_t>(m.position + m.header); at < end;) {
    uint32_t size = 0;
    if (!stored_record_size(b + at, end - at, size)) return false;
    const bool last = b[at] & kMessageEnd;
    visit(at, size);
    if (last) break;
    at = static_cast<uint16_t>(at + size);
  }
  return true;
}

// The records of a message as the walk finds them.
struct Records {
  uint16_t count = 0;
  uint16_t first = 0, before_last = 0, last = 0;
  uint32_t last_size = 0;
  // Bytes from the first record to the end of the last one.
  uint16_t used = 0;
};
bool walk_message(const uint8_t *b, const MessageTlv &m, Records &r) {
  r = {};
  const auto start = static_cast<uint16_t>(m.position + m.header);
  return walk_records(b, m, [&](uint16_t at, uint32_t size) {
    if (r.count == 0) r.first = at;
    r.before_last = r.last;
    r.last = at;
    r.last_size = size;
    r.used = static_cast<uint16_t>(at + size - start);
    ++r.count;
  });
}

// The header of a record that does not end the message: MB only on the first.
uint8_t inner_header(uint8_t header, bool first) {
  return static_cast<uint8_t>((header & ~(kMessageBegin | kMessageEnd)) | (first ? kMessageBegin : 0));
}

// The first record opens the message (MB set, ME clear), every later one but the last carries
// neither bit. Corrects the headers of the records ahead of `upto` in the area and plans one write
// over them (none without a plan); the header at `upto` and behind it is left to the caller.
void correct_flags(uint8_t *b, const MessageTlv &m, uint16_t upto, WritePlan *plan) {
  int seen = 0;
  uint16_t from = 0, to = 0;
  walk_records(b, m, [&](uint16_t at, uint32_t) {
    const bool first = seen++ == 0;
    if (at >= upto) return;
    const uint8_t wanted = inner_header(b[at], first);
    if (b[at] == wanted) return;
    b[at] = wanted;
    if (to == 0) from = at;
    to = static_cast<uint16_t>(at + 1);
  });
  if (to != 0 && plan) plan->add(from, static_cast<uint16_t>(to - from));
}

// The header of the first record with MB set: written ahead of a change of length form, it makes
// the TLV length read through a half-written header point far past any area.
uint8_t opening_header(uint8_t header) {
  return static_cast<uint8_t>(header | kMessageBegin);
}

// Plans the writes of a message TLV's length, one byte at a time in the order given, so that a
// card left half-way holds a length on the safe side: `growing` (the new length above the old)
// writes the high byte first, so that the length on the way stays at or above the old one, else
// the low byte, so that it stays at or above the new one.
void put_length(uint8_t *b, uint16_t position, uint8_t header, uint16_t length, bool growing,
                WritePlan &plan) {
  if (header == 2) {
    b[position + 1] = static_cast<uint8_t>(length);
    plan.add(static_cast<uint16_t>(position + 1), 1);
    return;
  }
  b[position + 1] = kLongLength;
  b[position + 2] = static_cast<uint8_t>(length >> 8);
  b[position + 3] = static_cast<uint8_t>(length);
  const auto high = static_cast<uint16_t>(position + 2), low = static_cast<uint16_t>(position + 3);
  plan.add(growing ? high : low, 1);
  plan.add(growing ? low : high, 1);
}

// Whether the scan keeps the TLV that starts with this byte (rather than ending at it).
bool kept_tlv(uint8_t type) {
  return type == kLockControlTlv || type == kMemoryControlTlv || type == kMessageTlv || type == kProprietaryTlv;
}

// Where the bytes behind a message end: at the next TLV the scan keeps, NULL TLVs before it
// included, or at the end of the area when a terminator, an unknown byte (the leftover of an append
// cut short before its length was written, among others) or nothing follows. `scan_end` tells
// which: the free space then runs to the end of the area.
uint16_t free_limit(const uint8_t *b, uint16_t n, uint16_t end, bool &scan_end) {
  uint16_t next = end;
  while (next < n && b[next] == kNullTlv) ++next;
  scan_end = next >= n || !kept_tlv(b[next]);
  return scan_end ? n : next;
}

// Empties a message: 03 00, a terminator when the scan ended behind the message, zeros over the
// rest of what the TLV held. The length goes first, so that a card left half-way holds the old
// message or the empty one (or a length past the area while a three-byte length is undone).
void empty_message(uint8_t *b, uint16_t n, const MessageTlv &m, const Records &r, WritePlan &plan) {
  const uint16_t end = static_cast<uint16_t>(m.position + m.header + m.length);
  const bool terminated = end < n && b[end] == kTerminatorTlv;
  const uint16_t size = static_cast<uint16_t>(m.header + m.length + (terminated ? 1 : 0));
  const auto p = m.position;
  // The first header (MB set) stands behind the emptied TLV until it is cleared, where the scan
  // must end at it: a header that reads as a TLV (a chunk with ME, which no writer should lay)
  // goes the way of the three-byte form, its FF over the length first.
  const uint8_t opening = r.count > 0 ? opening_header(b[r.first]) : kTerminatorTlv;
  const bool long_way = m.header == 4 || kept_tlv(opening);
  if (m.header == 4) {
    plan.add_byte(static_cast<uint16_t>(p + 2), kLongLength);
  } else if (long_way) {
    plan.add_byte(static_cast<uint16_t>(p + 1), kLongLength);
  } else if (b[r.first] != opening) {
    plan.add_byte(r.first, opening);
  }
  std::memset(b + p, 0, size);
  b[p] = kMessageTlv;
  if (terminated) b[p + 2] = kTerminatorTlv;
  if (m.header == 4) {
    plan.add(static_cast<uint16_t>(p + 3), static_cast<uint16_t>(size - 3));
    plan.add(static_cast<uint16_t>(p + 2), 1);
    plan.add(static_cast<uint16_t>(p + 1), 1);
  } else if (long_way) {
    plan.add(static_cast<uint16_t>(p + 2), static_cast<uint16_t>(size - 2));
    plan.add(static_cast<uint16_t>(p + 1), 1);
  } else {
    plan.add(static_cast<uint16_t>(p + 1), 1);
    plan.add(static_cast<uint16_t>(p + 2), static_cast<uint16_t>(size - 2));
  }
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
  Records r;
  // Checked in full before the first change, so that a refused append changes nothing.
  if (!walk_message(b, m, r)) return VEL_WRONG_NDEF_CARD_FORMAT;
  const uint16_t end = static_cast<uint16_t>(m.position + m.header + m.length);
  bool scan_end = false;
  const uint16_t limit = free_limit(b, n, end, scan_end);

  const uint32_t new_length = uint32_t{r.used} + record_length;
  // A message already in the three-byte form keeps it, whatever its length.
  const uint8_t header = m.header == 4 || new_length >= kShortLengthLimit ? 4 : 2;
  const uint32_t new_end = uint32_t{m.position} + header + new_length;
  if (new_length > 0xFFFE || new_end > limit) return VEL_MAX_SIZE_EXCEEDED;
  record[0] = static_cast<uint8_t>((record[0] & ~(kMessageBegin | kMessageEnd)) | kMessageEnd |
                                   (r.count == 0 ? kMessageBegin : 0));
  const uint16_t p = m.position;
  const uint8_t shift = static_cast<uint8_t>(header - m.header);
  // A terminator follows the new record wherever the scan ended behind the message; bytes the TLV
  // held behind its last record are cleared.
  const bool terminate = scan_end && end < n && new_end < n;
  const uint32_t cleared_to = end > new_end + (terminate ? 1 : 0) ? end : new_end + (terminate ? 1 : 0);
  const auto at = static_cast<uint16_t>(p + header + r.used);

  if (shift == 0) {
    // The record and the length go in behind the old message, which keeps its last record's ME
    // until both are there: until then the card reads as it was.
    correct_flags(b, m, r.last, &plan);
    std::memmove(b + at, record, record_length);
    std::memset(b + at + record_length, 0, cleared_to - (at + record_length));
    if (terminate) b[new_end] = kTerminatorTlv;
    plan.add(at, static_cast<uint16_t>(cleared_to - at));
    put_length(b, p, header, static_cast<uint16_t>(new_length), new_length >= m.length, plan);
    if (r.count > 0) {
      b[r.last] = inner_header(b[r.last], r.first == r.last);
      plan.add(r.last, 1);
    }
    return VEL_OK;
  }

  // Into the three-byte form: the records move two bytes on. The new record goes first, behind
  // them; then the length reads through the first record's header (MB set) as far past the area,
  // the records move, and the length's low byte and high byte end it. A card left on the way holds
  // the old message, or a length no scan accepts.
  const uint8_t first = r.count > 0 ? b[r.first] : 0;
  const uint8_t guard = r.count > 0 ? opening_header(first) : kLongLength;
  // The headers are corrected where they move to.
  correct_flags(b, m, r.last, nullptr);
  if (r.count > 0) b[r.last] = inner_header(b[r.last], r.first == r.last);
  std::memmove(b + p + header, b + p + m.header, r.used);
  std::memcpy(b + at, record, record_length);
  std::memset(b + at + record_length, 0, cleared_to - (at + record_length));
  if (terminate) b[new_end] = kTerminatorTlv;
  plan.add(at, static_cast<uint16_t>(cleared_to - at));
  const auto value = static_cast<uint16_t>(p + 2);
  if (r.count == 0 || guard != first) plan.add_byte(value, guard);
  plan.add_byte(static_cast<uint16_t>(p + 1), kLongLength);
  plan.add(static_cast<uint16_t>(p + header), r.used);
  b[p + 1] = kLongLength;
  b[p + 2] = static_cast<uint8_t>(new_length >> 8);
  b[p + 3] = static_cast<uint8_t>(new_length);
  plan.add(static_cast<uint16_t>(p + 3), 1);
  plan.add(value, 1);
  return VEL_OK;
}

VEL_STATUS erase_ndef_record(Area &area, uint8_t message, bool erase_all, WritePlan &plan) {
  uint8_t *b = area.bytes;
  const uint16_t n = area.length;
  MessageTlv m{};
  if (VEL_STATUS s = find_message(area, message, m); s != VEL_OK) return s;
  if (m.length == 0) return erase_all ? VEL_OK : VEL_NDEF_MESSAGE_NOT_FOUND;
  Records r;
  if (!walk_message(b, m, r)) return VEL_WRONG_NDEF_CARD_FORMAT;
  if (erase_all || r.count <= 1) {
    empty_message(b, n, m, r, plan);
    return VEL_OK;
  }
  const uint16_t end = static_cast<uint16_t>(m.position + m.header + m.length);
  const bool terminated = end < n && b[end] == kTerminatorTlv;
  const uint16_t old_end = static_cast<uint16_t>(end + (terminated ? 1 : 0));
  const auto new_length = static_cast<uint16_t>(r.used - r.last_size);
  // A message that falls below 255 bytes returns to the one-byte length form.
  const uint8_t header = m.header == 4 && new_length >= kShortLengthLimit ? 4 : 2;
  const uint8_t shift = static_cast<uint8_t>(m.header - header);
  const uint16_t p = m.position;

  // The record before the last gets ME first: from then on the card reads as it ends. Then the
  // length shrinks (low byte first), and only then are the freed bytes cleared.
  correct_flags(b, m, r.before_last, shift == 0 ? &plan : nullptr);
  b[r.before_last] = static_cast<uint8_t>(inner_header(b[r.before_last], r.before_last == r.first) | kMessageEnd);
  if (shift == 0) {
    plan.add(r.before_last, 1);
    put_length(b, p, header, new_length, false, plan);
  } else {
    // Back to the one-byte form: the shorter length in the three-byte form first, then the records
    // move two bytes back (the length reads through the first header as past the area meanwhile),
    // and the one-byte length ends it.
    plan.add_byte(r.before_last, b[r.before_last]);
    plan.add_byte(static_cast<uint16_t>(p + 3), static_cast<uint8_t>(new_length));
    plan.add_byte(static_cast<uint16_t>(p + 2), 0);
    std::memmove(b + p + header, b + p + m.header, new_length);
    plan.add(static_cast<uint16_t>(p + header), new_length);
    b[p + 1] = static_cast<uint8_t>(new_length);
    plan.add(static_cast<uint16_t>(p + 1), 1);
  }
  const auto new_end = static_cast<uint16_t>(p + header + new_length);
  std::memset(b + new_end, 0, static_cast<size_t>(old_end - new_end));
  if (terminated) b[new_end] = kTerminatorTlv;
  plan.add(new_end, static_cast<uint16_t>(old_end - new_end));
  return VEL_OK;
}

VEL_STATUS check_plan(const Area &area, const WritePlan &plan) {
  if (plan.overflow) return VEL_WRONG_NDEF_CARD_FORMAT;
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
