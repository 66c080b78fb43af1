// The NDEF image code on byte images: record codec, directory CRC, and the TLV and record scans
// with the writes they plan.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ndef/area_scan.h"
#include "ndef/directory.h"
#include "ndef/ndef_record.h"

using namespace orvex::ndef;
using Bytes = std::vector<uint8_t>;

namespace {

Area area_of(uint8_t card_type, const Bytes &start, uint16_t size) {
  Area a;
  a.card_type = card_type;
  a.length = size;
  std::memset(a.bytes, 0, sizeof a.bytes);
  std::memcpy(a.bytes, start.data(), start.size());
  a.segments[0] = {0, size};
  a.segment_count = 1;
  return a;
}
Bytes image(const Area &a, size_t from = 0, size_t n = 0) {
  return Bytes(a.bytes + from, a.bytes + (n ? from + n : a.length));
}
// A well-known record "T" of `size` stored bytes (short form), its payload counting from `first`.
Bytes record(size_t size, uint8_t first = 1, uint8_t header = 0x11) {
  Bytes r{header, 0x01, static_cast<uint8_t>(size - 4), 'T'};
  for (size_t i = 4; i < size; ++i) r.push_back(static_cast<uint8_t>(first + i - 4));
  return r;
}
// The same with the four-byte payload length (SR clear).
Bytes long_record(size_t size, uint8_t first = 1, uint8_t header = 0x01) {
  Bytes r{header, 0x01, 0, 0, static_cast<uint8_t>((size - 7) >> 8), static_cast<uint8_t>(size - 7), 'T'};
  for (size_t i = 7; i < size; ++i) r.push_back(static_cast<uint8_t>(first + i - 7));
  return r;
}
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
std::vector<std::pair<int, int>> ranges(const WritePlan &p) {
  std::vector<std::pair<int, int>> out;
  for (int i = 0; i < p.count; ++i) out.emplace_back(p.ranges[i].offset, p.ranges[i].length);
  return out;
}
using Ranges = std::vector<std::pair<int, int>>;

VEL_STATUS append(Area &a, Bytes rec, WritePlan &plan, uint8_t message = 1) {
  return put_ndef_record(a, message, rec.data(), static_cast<uint16_t>(rec.size()), plan);
}

}  // namespace

TEST(Directory, FormattingImagesCarryTheirCrc) {
  Directory d{};
  std::memcpy(d.mad1, kMad1Image.data(), 32);
  EXPECT_EQ(sector_0x00_crc8(d), 0x14);
  EXPECT_EQ(kMad1Image[0], 0x14);
  for (auto [image, crc] : {std::pair{kMad2Image2K, 0xBE}, std::pair{kMad2Image4K, 0xE8}}) {
    std::memcpy(d.mad2, image.data(), 48);
    EXPECT_EQ(sector_0x10_crc8(d), crc);
    EXPECT_EQ(image[0], crc);
  }
  EXPECT_EQ(Bytes(kMad2Image2K.begin() + 32, kMad2Image2K.begin() + 34), (Bytes{0x00, 0x05}));
}

TEST(Codec, StoredForms) {
  const Bytes payload300(300, 0x5A), type10(10, 't'), id3{7, 8, 9}, p5{1, 2, 3, 4, 5}, p10(10, 0x33);
  struct Case {
    const char *name;
    ndef_record r;
    Bytes head;
    uint32_t length;
  } cases[] = {
      {"well-known T",
       {0x91, 1, 5, 0, reinterpret_cast<const uint8_t *>("T"), nullptr, p5.data()},
       {0x91, 0x01, 0x05, 0x54, 1, 2, 3, 4, 5},
       9},
      {"media type, long, with ID",
       {0x0A, 10, 300, 2, type10.data(), id3.data(), payload300.data()},
       {0x0A, 0x0A, 0x00, 0x00, 0x01, 0x2C, 0x02, 't'},
       319},
      {"unknown carries no type",
       {0x1D, 4, 10, 3, type10.data(), id3.data(), p10.data()},
       {0x1D, 0x00, 0x0A, 0x03, 7, 8, 9, 0x33},
       17},
      {"empty", {0xD0, 1, 5, 0, type10.data(), nullptr, p5.data()}, {}, 0},
      {"reserved", {0x17, 1, 5, 0, type10.data(), nullptr, p5.data()}, {}, 0},
  };
  for (const Case &c : cases) {
    Bytes out(400, 0xEE);
    EXPECT_EQ(encoded_length(c.r), c.length) << c.name;
    ASSERT_EQ(ndef_record_to_byte_array(c.r, out.data()), c.length) << c.name;
    EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<long>(c.head.size())), c.head) << c.name;
    if (c.length == 0) continue;
    uint32_t size = 0;
    ASSERT_TRUE(stored_record_size(out.data(), c.length, size)) << c.name;
    EXPECT_EQ(size, c.length) << c.name;
    uint8_t type[255], id[255], back[400];
    const Decoded d = ndef_record_from_byte_array(out.data(), {type, id, back});
    EXPECT_EQ(d.payload_length, c.r.payload_length) << c.name;
    EXPECT_EQ(d.id_length, c.r.id_length) << c.name;
    EXPECT_EQ(0, std::memcmp(back, c.r.payload, c.r.payload_length)) << c.name;
  }
}

TEST(Codec, UriPrefixesExpand) {
  struct Case {
    uint8_t tnf;
    Bytes payload;
    std::string expected;
  } cases[] = {
      {1, {0x04, 'a', 'b', 'c'}, "https://abc"},
      {1, {0x00, 'x', 'y'}, "xy"},
      {1, {0x0B}, "smb://"},
      {1, {0x24, 'q'}, "q"},
      {1, {0x07, '!'}, "ftp://anonymous:anonymous@!"},
      {1, {0x23, 'x'}, "urn:nfc:x"},
      {1, {0x1E}, "urn:epc:id:"},
      {2, {0x01, 'e', '.', 'r', 's'}, "http://www.e.rs"},
      // No identifier code at all: nothing to expand, and nothing read behind the record.
      {1, {}, ""},
  };
  for (const Case &c : cases) {
    Bytes stored = {static_cast<uint8_t>(0xD0 | c.tnf), 0x01, static_cast<uint8_t>(c.payload.size()), 'U'};
    stored.insert(stored.end(), c.payload.begin(), c.payload.end());
    stored.push_back(0x06);  // a byte behind the record that must not be taken for a code
    uint8_t type[1], id[1], payload[64];
    const Decoded d = ndef_record_from_byte_array(stored.data(), {type, id, payload});
    EXPECT_EQ(std::string(reinterpret_cast<char *>(payload), d.payload_length), c.expected) << c.expected;
    EXPECT_EQ(d.header & kTnfMask, c.tnf);
  }
}

TEST(Codec, RecordSizeStaysInsideTheBytes) {
  uint32_t size = 0;
  const Bytes whole = {0xD1, 0x01, 0x00, 0x55};
  EXPECT_TRUE(stored_record_size(whole.data(), whole.size(), size));
  EXPECT_EQ(size, 4u);
  struct Case {
    const char *name;
    Bytes b;
  } cases[] = {
      {"payload past the end", {0xD1, 0x01, 0x05, 0x55}},
      {"header alone", {0xD1}},
      {"long form cut short", {0xC1, 0x01, 0x00, 0x00}},
      {"ID length missing", {0xD9, 0x01, 0x00}},
      {"payload length above 65535", {0xC1, 0x01, 0x01, 0x00, 0x00, 0x00, 0x55, 0, 0, 0, 0}},
  };
  for (const Case &c : cases) EXPECT_FALSE(stored_record_size(c.b.data(), c.b.size(), size)) << c.name;
}

TEST(Append, FirstAndSecondRecordOfAFreshMessage) {
  Area a = area_of(0x01, {0x03, 0x00, 0xFE}, 48);
  WritePlan plan;
  ASSERT_EQ(append(a, record(9, 1), plan), VEL_OK);
  EXPECT_EQ(ranges(plan), (Ranges{{2, 10}, {1, 1}}));
  EXPECT_EQ(image(a, 0, 13), cat({{0x03, 0x09}, record(9, 1, 0xD1), {0xFE, 0x00}}));

  WritePlan second;
  ASSERT_EQ(append(a, record(6, 0x40), second), VEL_OK);
  // The record and the length go in before the old last record gives up its ME.
  EXPECT_EQ(ranges(second), (Ranges{{11, 7}, {1, 2}}));
  EXPECT_EQ(image(a, 0, 18), cat({{0x03, 0x0F}, record(9, 1, 0x91), record(6, 0x40, 0x51), {0xFE}}));
}

// Across 255 the message length takes the three-byte form: the value moves two bytes on, and back
// again when it falls below 255.
TEST(Append, LengthFormGrowsAndShrinksAcross255) {
  Area a = area_of(0x09, cat({{0x03, 0xFA}, record(250, 0, 0xD1), {0xFE}}), 504);
  WritePlan grow;
  ASSERT_EQ(append(a, record(10, 0x80), grow), VEL_OK);
  // The new record first; then FF over the length, which reads through the first header (MB set)
  // as past the area until the records have moved; the low byte and the high byte last.
  EXPECT_EQ(ranges(grow), (Ranges{{254, 11}, {1, 1}, {4, 250}, {3, 1}, {2, 1}}));
  EXPECT_EQ(grow.ranges[1].value, 0xFF);
  EXPECT_EQ(image(a, 0, 4), (Bytes{0x03, 0xFF, 0x01, 0x04}));
  EXPECT_EQ(image(a, 4, 250), record(250, 0, 0x91));
  EXPECT_EQ(image(a, 254, 11), cat({record(10, 0x80, 0x51), {0xFE}}));

  MessageTlv m{};
  ASSERT_EQ(find_message(a, 1, m), VEL_OK);
  EXPECT_EQ(m.header, 4);
  EXPECT_EQ(m.length, 260);

  WritePlan shrink;
  ASSERT_EQ(erase_ndef_record(a, 1, false, shrink), VEL_OK);
  EXPECT_EQ(image(a, 0, 265), cat({{0x03, 0xFA}, record(250, 0, 0xD1), {0xFE}, Bytes(12, 0)}));
}

TEST(Append, ThreeByteFormBelow255IsKept) {
  Area a = area_of(0x01, cat({{0x03, 0xFF, 0x00, 0x05}, record(5, 1, 0xD1), {0xFE}}), 48);
  WritePlan plan;
  ASSERT_EQ(append(a, record(4), plan), VEL_OK);
  EXPECT_EQ(image(a, 0, 14), cat({{0x03, 0xFF, 0x00, 0x09}, record(5, 1, 0x91), record(4, 1, 0x51), {0xFE}}));
  WritePlan erase;
  ASSERT_EQ(erase_ndef_record(a, 1, false, erase), VEL_OK);
  EXPECT_EQ(image(a, 0, 14), cat({{0x03, 0x05}, record(5, 1, 0xD1), {0xFE}, Bytes(6, 0)}));
}

TEST(Append, RefusedUnlessItFitsTheFreeSpace) {
  // 48 bytes: a 46-byte record fills the area behind its 2-byte TLV header, the terminator drops out.
  Area a = area_of(0x01, {0x03, 0x00, 0xFE}, 48);
  WritePlan plan;
  EXPECT_EQ(append(a, record(47), plan), VEL_MAX_SIZE_EXCEEDED);
  EXPECT_EQ(plan.count, 0);
  EXPECT_EQ(image(a, 0, 4), (Bytes{0x03, 0x00, 0xFE, 0x00}));
  ASSERT_EQ(append(a, record(46), plan), VEL_OK);
  EXPECT_EQ(image(a, 0, 2), (Bytes{0x03, 46}));

  // A TLV behind the message stays: only the NULL TLVs before it are free.
  const Bytes after = {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFD, 0x02, 0xAA, 0xBB, 0xFE};
  Area b = area_of(0x01, after, 48);
  WritePlan none;
  EXPECT_EQ(append(b, record(5), none), VEL_MAX_SIZE_EXCEEDED);
  EXPECT_EQ(image(b, 0, after.size()), after);
  ASSERT_EQ(append(b, record(4), none), VEL_OK);
  EXPECT_EQ(image(b, 0, after.size()),
            cat({{0x03, 0x04}, record(4, 1, 0xD1), {0xFD, 0x02, 0xAA, 0xBB, 0xFE}}));
}

TEST(Erase, LastAndAll) {
  const Bytes one = cat({{0x03, 0x09}, record(9, 1, 0xD1), {0xFE}});
  Area a = area_of(0x01, one, 48);
  WritePlan plan;
  ASSERT_EQ(erase_ndef_record(a, 1, false, plan), VEL_OK);
  // The length goes to 0 ahead of the cleared record.
  EXPECT_EQ(ranges(plan), (Ranges{{1, 11}}));
  EXPECT_EQ(image(a, 0, 12), cat({{0x03, 0x00, 0xFE}, Bytes(9, 0)}));

  WritePlan nothing;
  EXPECT_EQ(erase_ndef_record(a, 1, true, nothing), VEL_OK);
  EXPECT_EQ(nothing.count, 0);
  EXPECT_EQ(erase_ndef_record(a, 1, false, nothing), VEL_NDEF_MESSAGE_NOT_FOUND);

  // Flags other software left wrong are put right on the way.
  Area b = area_of(
      0x01, cat({{0x03, 0x12}, record(6, 1, 0x11), record(6, 2, 0x91), record(6, 3, 0x51), {0xFE}}), 48);
  ASSERT_EQ(erase_ndef_record(b, 1, false, plan = {}), VEL_OK);
  EXPECT_EQ(image(b, 0, 21),
            cat({{0x03, 0x0C}, record(6, 1, 0x91), record(6, 2, 0x51), {0xFE}, Bytes(6, 0)}));
  ASSERT_EQ(erase_ndef_record(b, 1, true, plan = {}), VEL_OK);
  EXPECT_EQ(image(b, 0, 21), cat({{0x03, 0x00, 0xFE}, Bytes(18, 0)}));
}

TEST(Scan, CountsAndFindsRecords) {
  const Area a = area_of(0x01,
                         cat({{0x00, 0x03, 0x0F},
                              record(5, 1, 0x91),
                              record(5, 2, 0x11),
                              record(5, 3, 0x51),
                              {0x03, 0x00, 0xFE}}),
                         48);
  RecordCount c;
  ASSERT_EQ(count_ndef_record(a, c), VEL_OK);
  EXPECT_EQ(c.messages, 2);
  EXPECT_EQ(c.records, 3);
  EXPECT_EQ(c.empty_messages, 1);
  EXPECT_EQ(Bytes(c.table, c.table + c.table_used), (Bytes{1, 3}));

  uint16_t start = 0;
  uint32_t size = 0;
  ASSERT_EQ(get_ndef_record(a, 0, 2, start, size), VEL_OK);
  EXPECT_EQ(start, 8);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(get_ndef_record(a, 1, 4, start, size), VEL_NDEF_MESSAGE_NOT_FOUND);
  EXPECT_EQ(get_ndef_record(a, 1, 0, start, size), VEL_NDEF_MESSAGE_NOT_FOUND);
  EXPECT_EQ(get_ndef_record(a, 2, 1, start, size), VEL_NDEF_MESSAGE_NOT_FOUND);
  EXPECT_EQ(get_ndef_record(a, 3, 1, start, size), VEL_NDEF_MESSAGE_NOT_FOUND);
}

// Whatever the area holds, no scan leaves it: a length that points past it is a format error, and
// nothing is planned.
TEST(Scan, LengthsPastTheAreaAreFormatErrors) {
  struct Case {
    const char *name;
    Bytes bytes;
  } cases[] = {
      {"TLV length past the area", {0x03, 0x20, 0xD1, 0x01, 0x00, 0x55}},
      {"three-byte length cut off",
       {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0xFF, 0x00}},
      {"record past its message", {0x03, 0x05, 0xD1, 0x01, 0x09, 0x55, 0x00, 0xFE}},
      {"payload length above the area", {0x03, 0x08, 0xC1, 0x01, 0x01, 0x00, 0x00, 0x00, 0x55, 0x00, 0xFE}},
      {"control TLV past the area", {0x01, 0x03, 0xA0, 0x10, 0x44, 0x02, 0x30}},
  };
  for (const Case &c : cases) {
    Area a = area_of(0x01, c.bytes, 16);
    const Bytes before = image(a);
    uint16_t start = 0;
    uint32_t size = 0;
    RecordCount count;
    WritePlan plan;
    const VEL_STATUS dropped = drop_reserved_area(a);
    if (dropped != VEL_OK) {
      EXPECT_EQ(dropped, VEL_WRONG_NDEF_CARD_FORMAT) << c.name;
      continue;
    }
    EXPECT_EQ(get_ndef_record(a, 1, 1, start, size), VEL_WRONG_NDEF_CARD_FORMAT) << c.name;
    EXPECT_EQ(count_ndef_record(a, count), VEL_WRONG_NDEF_CARD_FORMAT) << c.name;
    EXPECT_EQ(append(a, record(4), plan), VEL_WRONG_NDEF_CARD_FORMAT) << c.name;
    EXPECT_EQ(erase_ndef_record(a, 1, false, plan), VEL_WRONG_NDEF_CARD_FORMAT) << c.name;
    EXPECT_EQ(plan.count, 0) << c.name;
    EXPECT_EQ(image(a), before) << c.name;
  }
}

// A Memory Control TLV names 8 reserved bytes at page 7 of 8-byte pages: area offset 40 on a Type 2
// tag (less its 16 header bytes), 24 on a MIFARE Classic card (less 32).
TEST(Reserved, RecordsRunOnAcrossTheReservedArea) {
  const Bytes control = {0x02, 0x03, 0x70, 0x08, 0x03};
  for (const auto &[card_type, reserved] : {std::pair<uint8_t, uint16_t>{0x09, 40}, {0x21, 24}}) {
    Bytes bytes = cat({control, {0x03, 0x00, 0xFE}});
    bytes.resize(reserved, 0x00);
    bytes.insert(bytes.end(), 8, 0xAA);
    Area a = area_of(card_type, bytes, 96);
    ASSERT_EQ(drop_reserved_area(a), VEL_OK);
    EXPECT_EQ(a.reserved_start, reserved);
    EXPECT_EQ(a.reserved_size, 8);
    EXPECT_EQ(a.length, 88);
    WritePlan plan;
    ASSERT_EQ(append(a, record(30), plan), VEL_OK);
    uint16_t start = 0;
    uint32_t size = 0;
    ASSERT_EQ(get_ndef_record(a, 1, 1, start, size), VEL_OK);
    EXPECT_EQ(image(a, start, size), record(30, 1, 0xD1));
    // The record's range leaps the reserved area: split on a tag, refused on a MIFARE Classic card.
    EXPECT_EQ(check_plan(a, plan), card_type == 0x09 ? VEL_OK : VEL_WRONG_NDEF_CARD_FORMAT);
  }
}

// A message ends at its record with ME: records behind it in the TLV are none, however the length
// came to cover them. A chain without MB and ME reads to the length.
TEST(Scan, MessageEndsAtItsMeRecord) {
  struct Case {
    const char *name;
    Bytes area;
    uint8_t records;
  } cases[] = {
      {"third record behind ME", cat({{0x03, 0x12}, record(6, 1, 0x91), record(6, 2, 0x51), record(6, 3, 0x51), {0xFE}}), 2},
      {"length garbled past the terminator", cat({{0x03, 0x20}, record(9, 1, 0xD1), {0xFE}}), 1},
      {"no MB or ME anywhere", cat({{0x03, 0x0C}, record(6, 1, 0x11), record(6, 2, 0x11), {0xFE}}), 2},
  };
  for (const Case &c : cases) {
    const Area a = area_of(0x01, c.area, 48);
    RecordCount count;
    ASSERT_EQ(count_ndef_record(a, count), VEL_OK) << c.name;
    EXPECT_EQ(count.records, c.records) << c.name;
    EXPECT_EQ(count.table[1], c.records) << c.name;
    uint16_t start = 0;
    uint32_t size = 0;
    EXPECT_EQ(get_ndef_record(a, 1, c.records, start, size), VEL_OK) << c.name;
    EXPECT_EQ(get_ndef_record(a, 1, static_cast<uint8_t>(c.records + 1), start, size), VEL_NDEF_MESSAGE_NOT_FOUND)
        << c.name;
  }
}

// What an append cut short leaves behind its message (the new record without the new length) is
// free space: the next append writes over it.
TEST(Append, LeftoverOfAnAppendCutShortIsFreeSpace) {
  for (uint8_t first : {0x91, 0xD1}) {
    Area a = area_of(0x01, cat({{0x03, 0x09}, record(9, 1, first), record(30, 2, 0x51), {0xFE}}), 48);
    WritePlan plan;
    ASSERT_EQ(append(a, record(30, 3), plan), VEL_OK) << int{first};
    EXPECT_EQ(image(a, 0, 42), cat({{0x03, 39}, record(9, 1, 0x91), record(30, 3, 0x51), {0xFE}}));
  }
}

namespace {

// What a card holding the area reads as: every record of every message, or the failing status.
std::string view(const Area &a) {
  RecordCount c;
  if (VEL_STATUS s = count_ndef_record(a, c); s != VEL_OK) return "status " + std::to_string(s);
  std::string out;
  for (int m = 1; m <= c.messages; ++m) {
    out += "|";
    for (int r = 1;; ++r) {
      uint16_t start = 0;
      uint32_t size = 0;
      const VEL_STATUS s = get_ndef_record(a, static_cast<uint8_t>(m), static_cast<uint8_t>(r), start, size);
      if (s == VEL_NDEF_MESSAGE_NOT_FOUND) break;
      if (s != VEL_OK) return "status " + std::to_string(s);
      // The header's TNF, SR and IL bits and the rest of the record, as a reader decodes them.
      out += std::to_string(a.bytes[start] & 0x1F) + ":" + std::string(a.bytes + start + 1, a.bytes + start + size) + ";";
    }
  }
  return out;
}

struct TearOutcomes {
  int tears = 0, before = 0, after = 0, unreadable = 0;
};

// Pages (4 bytes, so 16-byte blocks too) the plan writes, one card write each.
int pages(const WritePlan &plan) {
  int n = 0;
  for (int i = 0; i < plan.count; ++i)
    for (int at = plan.ranges[i].offset; at < plan.ranges[i].offset + plan.ranges[i].length; at = (at / 4 + 1) * 4)
      ++n;
  return n;
}

// The card `old` after the first `stop` page writes of the plan, as a card leaving the field then
// holds it; `done` is the area the whole plan leaves.
Area torn(const Area &old, const Area &done, const WritePlan &plan, int stop) {
  Area card = old;
  int written = 0;
  for (int i = 0; i < plan.count && written < stop; ++i) {
    const WriteRange &r = plan.ranges[i];
    for (int at = r.offset; at < r.offset + r.length && written < stop; ++written) {
      const int page_end = std::min((at / 4 + 1) * 4, r.offset + r.length);
      for (; at < page_end; ++at) card.bytes[at] = r.value >= 0 ? static_cast<uint8_t>(r.value) : done.bytes[at];
    }
  }
  return card;
}

TearOutcomes tear_everywhere(const Area &old, const Area &done, const WritePlan &plan, const char *name) {
  TearOutcomes o;
  const std::string before = view(old), after = view(done);
  EXPECT_NE(before, after) << name;
  for (int stop = 0; stop < pages(plan); ++stop) {
    const std::string seen = view(torn(old, done, plan, stop));
    ++o.tears;
    if (seen == before) {
      ++o.before;
    } else if (seen == after) {
      ++o.after;
    } else {
      EXPECT_EQ(seen, "status 128") << name << ", torn after page " << stop;
      ++o.unreadable;
    }
  }
  return o;
}

}  // namespace

// Every write of append, erase-last and erase-all cut short at every page: the card reads as before,
// as after, or (only while a length changes form) not at all; never with a record nobody wrote.
// An append torn while the card still reads as before ends, when retried, in exactly the card
// of the append that was not torn.
TEST(Tear, EveryStopReadsAsBeforeAfterOrNotAtAll) {
  const Bytes one = cat({{0x03, 0x09}, record(9, 1, 0xD1), {0xFE}});
  const Bytes two = cat({{0x03, 0x12}, record(9, 1, 0x91), record(9, 2, 0x51), {0xFE}});
  const Bytes three = cat({{0x03, 0x1B}, record(9, 1, 0x91), record(9, 2, 0x11), record(9, 3, 0x51), {0xFE}});
  const Bytes near255 = cat({{0x03, 0xFA}, record(240, 1, 0x91), record(10, 2, 0x51), {0xFE}});
  const Bytes long_form = cat({{0x03, 0xFF, 0x01, 0x18}, record(250, 1, 0x91), record(30, 2, 0x51), {0xFE}});
  const Bytes junk = cat({{0x03, 0x18}, record(9, 1, 0xD1), record(13, 9, 0x11), {0xFE}});
  const Bytes lock = cat({{0x01, 0x03, 0x88, 0x08, 0x66}, two});
  struct Case {
    const char *name;
    Bytes area;
    int op;  // 0 append, 1 erase last, 2 erase all
    size_t record_size;
  } cases[] = {
      {"append to an empty message", {0x03, 0x00, 0xFE}, 0, 20},
      {"append to one record", one, 0, 20},
      {"append to two records behind a lock control TLV", lock, 0, 40},
      {"append across 255", near255, 0, 30},
      {"append from an empty message across 255", {0x03, 0x00, 0xFE}, 0, 300},
      {"append in the three-byte form", long_form, 0, 40},
      {"append behind a record with ME inside the length", junk, 0, 9},
      {"erase the last of two", two, 1, 0},
      {"erase the last of three", three, 1, 0},
      {"erase the only record", one, 1, 0},
      {"erase back below 255", long_form, 1, 0},
      {"erase the last, staying in the three-byte form", cat({{0x03, 0xFF, 0x01, 0x18}, long_record(270, 1, 0x81), record(10, 2, 0x51), {0xFE}}), 1, 0},
      {"erase all of two", two, 2, 0},
      {"erase all in the three-byte form", long_form, 2, 0},
  };
  TearOutcomes total;
  for (const Case &c : cases) {
    for (uint8_t type : {0x09, 0x21}) {
      const Area old = area_of(type, c.area, 504);
      Area done = old;
      WritePlan plan;
      const Bytes encoded = c.record_size > 255 ? long_record(c.record_size, 0x20) : record(c.record_size, 0x20);
      VEL_STATUS s = c.op == 0 ? append(done, encoded, plan) : erase_ndef_record(done, 1, c.op == 2, plan);
      ASSERT_EQ(s, VEL_OK) << c.name;
      const TearOutcomes o = tear_everywhere(old, done, plan, c.name);
      total.tears += o.tears;
      total.before += o.before;
      total.after += o.after;
      total.unreadable += o.unreadable;
      if (c.op != 0) continue;
      // A retried append on each card still reading as before ends as the untorn one did.
      for (int stop = 0; stop < o.tears; ++stop) {
        Area card = torn(old, done, plan, stop);
        if (view(card) != view(old)) continue;
        WritePlan again;
        ASSERT_EQ(append(card, encoded, again), VEL_OK) << c.name << " torn after page " << stop;
        EXPECT_EQ(view(card), view(done)) << c.name << " torn after page " << stop;
        EXPECT_EQ(image(card), image(done)) << c.name << " torn after page " << stop;
      }
    }
  }
  std::printf("tears %d: as before %d, as after %d, unreadable (128) %d\n", total.tears, total.before, total.after,
              total.unreadable);
}

// A record split into chunks (CF set on all but the last) walks as its chunks: the first with its
// TNF and type, every further one TNF 6 (Unchanged) without a type. A reader joins the payloads of
// a record and the TNF 6 records behind it; the last chunk, CF clear, ends the record.
TEST(Codec, ChunkedRecordWalksAsItsChunks) {
  const Bytes first = {0xB2, 0x0A, 0x03, 't', 'e', 'x', 't', '/', 'p', 'l', 'a', 'i', 'n', 'a', 'b', 'c'};
  const Bytes middle = {0x36, 0x00, 0x02, 'd', 'e'};
  const Bytes last = {0x56, 0x00, 0x01, 'f'};
  const Area a = area_of(0x01, cat({{0x03, static_cast<uint8_t>(first.size() + middle.size() + last.size())}, first,
                                    middle, last, {0xFE}}),
                         48);
  RecordCount count;
  ASSERT_EQ(count_ndef_record(a, count), VEL_OK);
  EXPECT_EQ(count.records, 3);
  struct Chunk {
    uint8_t header;
    std::string type, payload;
  } chunks[] = {{0xB2, "text/plain", "abc"}, {0x36, "", "de"}, {0x56, "", "f"}};
  for (uint8_t i = 0; i < 3; ++i) {
    uint16_t start = 0;
    uint32_t size = 0;
    ASSERT_EQ(get_ndef_record(a, 1, static_cast<uint8_t>(i + 1), start, size), VEL_OK);
    uint8_t type[255], id[255], payload[64];
    const Decoded d = ndef_record_from_byte_array(a.bytes + start, {type, id, payload});
    EXPECT_EQ(d.header, chunks[i].header);
    EXPECT_EQ(std::string(type, type + d.type_length), chunks[i].type);
    EXPECT_EQ(std::string(payload, payload + d.payload_length), chunks[i].payload);
  }
}
