// The NDEF image code on byte images: record codec, directory CRC, and the TLV and record scans
// with the writes they plan.
#include <gtest/gtest.h>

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
  EXPECT_EQ(ranges(second), (Ranges{{2, 1}, {11, 7}, {1, 1}}));
  EXPECT_EQ(image(a, 0, 18), cat({{0x03, 0x0F}, record(9, 1, 0x91), record(6, 0x40, 0x51), {0xFE}}));
}

// Across 255 the message length takes the three-byte form: the value moves two bytes on, and back
// again when it falls below 255.
TEST(Append, LengthFormGrowsAndShrinksAcross255) {
  Area a = area_of(0x09, cat({{0x03, 0xFA}, record(250, 0, 0xD1), {0xFE}}), 504);
  WritePlan grow;
  ASSERT_EQ(append(a, record(10, 0x80), grow), VEL_OK);
  EXPECT_EQ(ranges(grow), (Ranges{{2, 1}, {4, 261}, {1, 3}}));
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
  EXPECT_EQ(ranges(plan), (Ranges{{0, 12}}));
  EXPECT_EQ(image(a, 0, 12), cat({{0x03, 0x00, 0xFE}, Bytes(9, 0)}));

  WritePlan nothing;
  EXPECT_EQ(erase_ndef_record(a, 1, true, nothing), VEL_OK);
  EXPECT_EQ(nothing.count, 0);
  EXPECT_EQ(erase_ndef_record(a, 1, false, nothing), VEL_NDEF_MESSAGE_NOT_FOUND);

  // Flags other software left wrong are put right on the way.
  Area b = area_of(
      0x01, cat({{0x03, 0x12}, record(6, 1, 0x51), record(6, 2, 0x51), record(6, 3, 0x51), {0xFE}}), 48);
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
