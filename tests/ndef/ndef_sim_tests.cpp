// The six NDEF operations end to end: the library through the real driver layer to the in-process
// simulated reader, whose cards keep their memory, keys and access conditions as real cards do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "orvex/orvex.h"
#include "readersim/card_memory.h"
#include "readersim/virtual_reader.h"

using Bytes = std::vector<uint8_t>;

namespace {

const Bytes kUid4 = {0x04, 0xA1, 0xB2, 0xC3};
const Bytes kUid7 = {0x04, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66};

struct Record {
  uint8_t tnf = 0;
  Bytes type, id, payload;
  bool operator==(const Record &) const = default;
};

Bytes text(const std::string &s) {
  return Bytes(s.begin(), s.end());
}
Bytes filled(size_t n, uint8_t first) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(first + i * 7);
  return b;
}
uint8_t mad_crc(const uint8_t *bytes, size_t n) {
  uint8_t crc = 0xC7;
  for (size_t i = 1; i < n; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = static_cast<uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x1D : crc << 1);
  }
  return crc;
}

class NdefSim : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(ReaderOpenM(&h), VEL_OK); }
  void TearDown() override { ReaderCloseM(h); }

  void lay(readersim::Card card) { sim.reader()->lay_card(std::move(card)); }
  void lay_new(uint8_t type) { lay(readersim::new_card(type, type > 0x1F ? kUid4 : kUid7)); }
  Bytes memory(size_t from, size_t n) {
    const auto &m = sim.reader()->state().card->memory;
    return Bytes(m.begin() + static_cast<long>(from), m.begin() + static_cast<long>(from + n));
  }
  void poke(size_t at, const Bytes &bytes) {
    auto &m = sim.reader()->state().card->memory;
    std::copy(bytes.begin(), bytes.end(), m.begin() + static_cast<long>(at));
  }
  // Commands that change card memory since the log was last cleared.
  int card_writes() {
    int n = 0;
    for (const auto &r : sim.reader()->received()) {
      const uint8_t code = r.frame[1];
      n += code == 0x15 || code == 0x17 || code == 0x19 || code == 0x1A || code == 0x2F;
    }
    return n;
  }
  void clear_log() { sim.reader()->clear_received(); }

  VEL_STATUS write(const Record &r, uint8_t *formatted = nullptr) {
    uint8_t f = 0xEE;
    const uint8_t type_length = static_cast<uint8_t>(r.type.size()),
                  id_length = static_cast<uint8_t>(r.id.size());
    const uint32_t payload_length = static_cast<uint32_t>(r.payload.size());
    const VEL_STATUS s = write_ndef_recordM(h, 1, &r.tnf, r.type.data(), &type_length, r.id.data(),
                                            &id_length, r.payload.data(), &payload_length, &f);
    if (formatted) *formatted = f;
    return s;
  }
  VEL_STATUS read(uint8_t message, uint8_t number, Record &out) {
    uint8_t tnf = 0, type[255], id[255], type_length = 0, id_length = 0;
    Bytes payload(4000);
    uint32_t payload_length = 0;
    const VEL_STATUS s = read_ndef_recordM(h, message, number, &tnf, type, &type_length, id, &id_length,
                                           payload.data(), &payload_length);
    if (s == VEL_OK)
      out = {tnf, Bytes(type, type + type_length), Bytes(id, id + id_length),
             Bytes(payload.begin(), payload.begin() + payload_length)};
    return s;
  }
  Record read_ok(uint8_t message, uint8_t number) {
    Record r;
    EXPECT_EQ(read(message, number, r), VEL_OK) << "message " << int{message} << " record " << int{number};
    return r;
  }
  struct Count {
    uint8_t messages = 0xEE, records = 0xEE, empty = 0xEE;
    Bytes table = Bytes(4, 0xEE);
  };
  Count count(VEL_STATUS expected = VEL_OK) {
    Count c;
    EXPECT_EQ(get_ndef_record_countM(h, &c.messages, &c.records, c.table.data(), &c.empty), expected);
    return c;
  }

  readersim::VirtualReader sim;
  VEL_HANDLE h = nullptr;
};

const Record kText = {1, text("T"), {}, Bytes{0x02, 'e', 'n', 'H', 'i'}};

}  // namespace

// A 1 KB card in its factory state: the first write formats it for NDEF (directory sector 0 with
// MAD key A, NDEF sectors with the NFC Forum public key A) and appends the record in the same call.
TEST_F(NdefSim, Factory1KCardFormattedWrittenReadCountedErased) {
  lay_new(0x21);
  count(VEL_AUTH_ERROR);
  uint8_t formatted = 0;
  ASSERT_EQ(write(kText, &formatted), VEL_OK);
  EXPECT_EQ(formatted, 1);
  EXPECT_EQ(memory(48, 16), (Bytes{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0x78, 0x77, 0x88, 0xC1, 0xFF, 0xFF,
                                   0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(memory(16 * 7, 16), (Bytes{0xD3, 0xF7, 0xD3, 0xF7, 0xD3, 0xF7, 0x7F, 0x07, 0x88, 0x40, 0xFF, 0xFF,
                                       0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(memory(16, 4), (Bytes{0x14, 0x01, 0x03, 0xE1}));
  EXPECT_EQ(memory(64, 14), (Bytes{0x03, 0x09, 0xD1, 0x01, 0x05, 'T', 0x02, 'e', 'n', 'H', 'i', 0xFE, 0, 0}));
  EXPECT_EQ(read_ok(1, 1), kText);

  ASSERT_EQ(write({1, text("U"), text("id"), {0x04, 'a', 'b', 'c'}}, &formatted), VEL_OK);
  EXPECT_EQ(formatted, 0);
  EXPECT_EQ(read_ok(1, 2), (Record{1, text("U"), text("id"), text("https://abc")}));
  Count c = count();
  EXPECT_EQ(c.messages, 1);
  EXPECT_EQ(c.records, 2);
  EXPECT_EQ(c.empty, 0);
  EXPECT_EQ(c.table, (Bytes{1, 2, 0xEE, 0xEE}));

  ASSERT_EQ(erase_last_ndef_recordM(h, 1), VEL_OK);
  EXPECT_EQ(count().records, 1);
  Record r;
  EXPECT_EQ(read(1, 2, r), VEL_NDEF_MESSAGE_NOT_FOUND);
  ASSERT_EQ(erase_all_ndef_recordsM(h, 1), VEL_OK);
  c = count();
  EXPECT_EQ(c.messages, 1);
  EXPECT_EQ(c.records, 0);
  EXPECT_EQ(c.empty, 1);
  EXPECT_EQ(memory(64, 4), (Bytes{0x03, 0x00, 0xFE, 0x00}));
  EXPECT_EQ(read(2, 1, r), VEL_NDEF_MESSAGE_NOT_FOUND);

  // Formatting again leaves the trailers and starts an empty message.
  ASSERT_EQ(write(kText), VEL_OK);
  ASSERT_EQ(ndef_card_initializationM(h), VEL_OK);
  EXPECT_EQ(memory(16 * 7 + 6, 4), (Bytes{0x7F, 0x07, 0x88, 0x40}));
  EXPECT_EQ(count().records, 0);
}

// Records long enough to run across the directory sector 16 and, on 4 KB cards, into the
// 240-byte sectors; the second directory stays intact and every key and condition holds.
TEST_F(NdefSim, LargeCardsAcrossSector16AndThe240ByteSectors) {
  struct Case {
    uint8_t type;
    size_t payload;
    Bytes mad2_head;
  } cases[] = {{0x23, 1000, {0xBE, 0x01, 0x03, 0xE1}},
               {0x22, 2500, {0xE8, 0x01, 0x03, 0xE1}},
               {0x24, 3300, {0xE8, 0x01, 0x03, 0xE1}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(int{c.type});
    lay_new(c.type);
    const Record big{2, text("application/octet-stream"), {}, filled(c.payload, 3)};
    uint8_t formatted = 0;
    ASSERT_EQ(write(big, &formatted), VEL_OK);
    EXPECT_EQ(formatted, 1);
    EXPECT_EQ(memory(16 * 64, 4), c.mad2_head);
    EXPECT_EQ(read_ok(1, 1), big);
    const Record small{1,
                       text("T"),
                       {},
                       text("\x02"
                            "enok")};
    ASSERT_EQ(write(small), VEL_OK);
    EXPECT_EQ(read_ok(1, 2), small);
    EXPECT_EQ(count().records, 2);
    ASSERT_EQ(erase_last_ndef_recordM(h, 1), VEL_OK);
    EXPECT_EQ(read_ok(1, 1), big);
    EXPECT_EQ(count().records, 1);
  }
}

// Every Type 2 size: tags of the Ultralight kind leave the factory without a capability container
// and are formatted by the first write; tags of the NTAG kind already carry one.
TEST_F(NdefSim, Type2TagsOfEachSize) {
  struct Case {
    uint8_t type;
    uint16_t area;
    bool formats;
  } cases[] = {{0x01, 48, true},   {0x04, 144, true},  {0x05, 144, true},
               {0x06, 48, true},   {0x07, 128, true},  {0x08, 144, false},
               {0x09, 504, false}, {0x0A, 888, false}, {0x0B, 48, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(int{c.type});
    lay_new(c.type);
    const Record first{1, text("U"), {}, {0x03, 'e', '.', 'r', 's'}};
    uint8_t formatted = 0;
    ASSERT_EQ(write(first, &formatted), VEL_OK);
    EXPECT_EQ(formatted, c.formats ? 1 : 0);
    EXPECT_EQ(memory(12, 4), (Bytes{0xE1, 0x10, static_cast<uint8_t>(c.area / 8), 0x00}));
    EXPECT_EQ(read_ok(1, 1).payload, text("http://e.rs"));
    // The rest of the area in one more record: the first record takes 9 bytes, the message TLV 2
    // (4 from 255 bytes on), a Lock Control TLV 5 where formatting wrote one.
    const size_t lock_control = c.formats && c.area != 48 ? 5 : 0;
    size_t message = c.area - lock_control - 2;
    if (message >= 255) message -= 2;
    const size_t stored = message - 9, payload = stored - 6 < 256 ? stored - 6 : stored - 9;
    const Record rest{2, text("x/y"), {}, filled(payload, 1)};
    clear_log();
    Record too_big = rest;
    too_big.payload.push_back(0);
    EXPECT_EQ(write(too_big), VEL_MAX_SIZE_EXCEEDED);
    EXPECT_EQ(card_writes(), 0);
    ASSERT_EQ(write(rest), VEL_OK);
    EXPECT_EQ(read_ok(1, 2), rest);
    EXPECT_EQ(count().records, 2);
  }
}

// A Memory Control TLV names 8 reserved bytes at area offset 40 (page 7 of 8-byte pages, less the
// 16 header bytes); records and erasures run on across them and never touch them.
TEST_F(NdefSim, Type2ReservedAreaIsSkipped) {
  lay_new(0x09);
  poke(16, {0x01, 0x03, 0x88, 0x08, 0x66, 0x02, 0x03, 0x70, 0x08, 0x03, 0x03, 0x00, 0xFE});
  poke(16 + 40, Bytes(8, 0xAA));
  const Record r{2, text("a/b"), {}, filled(60, 9)};
  ASSERT_EQ(write(r), VEL_OK);
  EXPECT_EQ(memory(16 + 40, 8), Bytes(8, 0xAA));
  EXPECT_EQ(read_ok(1, 1), r);
  ASSERT_EQ(write(kText), VEL_OK);
  EXPECT_EQ(read_ok(1, 2), kText);
  ASSERT_EQ(erase_last_ndef_recordM(h, 1), VEL_OK);
  ASSERT_EQ(erase_all_ndef_recordsM(h, 1), VEL_OK);
  EXPECT_EQ(memory(16 + 40, 8), Bytes(8, 0xAA));
  EXPECT_EQ(memory(16 + 10, 4), (Bytes{0x03, 0x00, 0xFE, 0x00}));
}

// The message length takes the three-byte form past 254 bytes and gives it up again below.
TEST_F(NdefSim, LengthFieldAcross255OnTheCard) {
  lay_new(0x21);
  const Record first{2, text("a/b"), {}, filled(240, 1)};
  ASSERT_EQ(write(first), VEL_OK);
  EXPECT_EQ(memory(64, 2), (Bytes{0x03, 0xF6}));
  ASSERT_EQ(write(kText), VEL_OK);
  EXPECT_EQ(memory(64, 4), (Bytes{0x03, 0xFF, 0x00, 0xFF}));
  EXPECT_EQ(read_ok(1, 1), first);
  EXPECT_EQ(read_ok(1, 2), kText);
  ASSERT_EQ(erase_last_ndef_recordM(h, 1), VEL_OK);
  EXPECT_EQ(memory(64, 2), (Bytes{0x03, 0xF6}));
  EXPECT_EQ(read_ok(1, 1), first);
  EXPECT_EQ(count().records, 1);
}

// Refused before anything is sent: a null pointer the call must read or write, and a record with
// no stored form (TNF 0 empty, TNF 7 reserved). No card lies on the reader, so anything sent
// would come back as VEL_NO_CARD.
TEST_F(NdefSim, NullPointersAndEmptyRecordsAreRefusedBeforeAnythingIsSent) {
  uint8_t b[8] = {}, type = 1, one = 1, zero = 0, f = 0;
  uint32_t length = 1, payload_length = 0;
  const uint8_t tnf1 = 1, tnf0 = 0, tnf7 = 7;
  clear_log();
  EXPECT_EQ(read_ndef_recordM(h, 1, 1, nullptr, b, &type, b, &type, b, &length), VEL_PARAMETERS_ERROR);
  EXPECT_EQ(read_ndef_recordM(h, 1, 1, b, b, &type, b, &type, nullptr, &length), VEL_PARAMETERS_ERROR);
  EXPECT_EQ(get_ndef_record_countM(h, b, b, nullptr, b), VEL_PARAMETERS_ERROR);
  EXPECT_EQ(write_ndef_recordM(h, 1, nullptr, b, &one, b, &zero, b, &length, &f), VEL_PARAMETERS_ERROR);
  EXPECT_EQ(write_ndef_recordM(h, 1, &tnf1, nullptr, &one, b, &zero, b, &length, &f), VEL_PARAMETERS_ERROR);
  EXPECT_EQ(write_ndef_recordM(h, 1, &tnf1, b, &one, b, &zero, nullptr, &length, &f), VEL_PARAMETERS_ERROR);
  EXPECT_EQ(write_ndef_recordM(h, 1, &tnf1, b, &one, b, &zero, b, &length, nullptr), VEL_PARAMETERS_ERROR);
  EXPECT_EQ(write_ndef_recordM(h, 1, &tnf0, b, &one, b, &zero, b, &length, &f), VEL_PARAMETERS_ERROR);
  EXPECT_EQ(write_ndef_recordM(h, 1, &tnf7, b, &one, b, &zero, b, &length, &f), VEL_PARAMETERS_ERROR);
  EXPECT_TRUE(sim.reader()->received().empty());
  // With a buffer for everything it uses, a record needs none for what it does not carry.
  EXPECT_EQ(write_ndef_recordM(h, 1, &tnf1, b, &one, nullptr, &zero, nullptr, &payload_length, &f),
            VEL_NO_CARD);
}

// Whatever a card holds, a length that points past the area is a format error and nothing is written.
TEST_F(NdefSim, MalformedAreaIsRefusedAndLeftAlone) {
  lay_new(0x21);
  ASSERT_EQ(write(kText), VEL_OK);
  poke(64, {0x03, 0xFF, 0x0F, 0x00});
  clear_log();
  Record r;
  EXPECT_EQ(read(1, 1, r), VEL_WRONG_NDEF_CARD_FORMAT);
  count(VEL_WRONG_NDEF_CARD_FORMAT);
  EXPECT_EQ(write(kText), VEL_WRONG_NDEF_CARD_FORMAT);
  EXPECT_EQ(erase_last_ndef_recordM(h, 1), VEL_WRONG_NDEF_CARD_FORMAT);
  EXPECT_EQ(erase_all_ndef_recordsM(h, 1), VEL_WRONG_NDEF_CARD_FORMAT);
  EXPECT_EQ(card_writes(), 0);
}

// An append that does not fit the free space is refused whole: the card keeps what it had.
TEST_F(NdefSim, AppendThatDoesNotFitWritesNothing) {
  lay_new(0x21);
  const Record big{2, text("a/b"), {}, filled(600, 1)};
  ASSERT_EQ(write(big), VEL_OK);
  const Bytes before = memory(0, 1024);
  clear_log();
  EXPECT_EQ(write({2, text("a/b"), {}, filled(120, 1)}), VEL_MAX_SIZE_EXCEEDED);
  EXPECT_EQ(write({2, text("a/b"), {}, filled(5000, 1)}), VEL_MAX_SIZE_EXCEEDED);
  EXPECT_EQ(card_writes(), 0);
  EXPECT_EQ(memory(0, 1024), before);
  EXPECT_EQ(read_ok(1, 1), big);

  // A factory card is not even formatted for a record that would not fit it formatted.
  lay_new(0x21);
  clear_log();
  EXPECT_EQ(write({2, text("a/b"), {}, filled(713, 1)}), VEL_MAX_SIZE_EXCEEDED);
  lay_new(0x04);  // 144 bytes, 5 of them for the Lock Control TLV formatting writes
  EXPECT_EQ(write({2, text("a/b"), {}, filled(132, 1)}), VEL_MAX_SIZE_EXCEEDED);
  EXPECT_EQ(card_writes(), 0);
  count(VEL_WRONG_NDEF_CARD_FORMAT);
  ASSERT_EQ(write({2, text("a/b"), {}, filled(131, 1)}), VEL_OK);
}

// On a MIFARE Classic card a reserved area is never leapt: an append that would have to is refused.
TEST_F(NdefSim, ClassicReservedAreaRefusesLeapingWrites) {
  lay_new(0x21);
  ASSERT_EQ(ndef_card_initializationM(h), VEL_OK);
  // Reserved bytes at area offset 24 (page 7 of 8-byte pages, less 32).
  poke(64, {0x02, 0x03, 0x70, 0x08, 0x03, 0x03, 0x00, 0xFE});
  const Record fits{1, text("T"), {}, {0x02, 'e', 'n'}};
  ASSERT_EQ(write(fits), VEL_OK);
  EXPECT_EQ(read_ok(1, 1), fits);
  const Bytes before = memory(0, 1024);
  clear_log();
  EXPECT_EQ(write({2, text("a/b"), {}, filled(30, 1)}), VEL_WRONG_NDEF_CARD_FORMAT);
  EXPECT_EQ(card_writes(), 0);
  EXPECT_EQ(memory(0, 1024), before);
}

// A 4 KB card whose directory has version 1 offers sectors 1 to 15 only, even after a version 2
// card was read.
TEST_F(NdefSim, Version1DirectoryOnA4KCardOffersSectors1To15) {
  lay_new(0x22);
  ASSERT_EQ(write(kText), VEL_OK);
  EXPECT_EQ(count().records, 1);
  lay_new(0x22);
  ASSERT_EQ(ndef_card_initializationM(h), VEL_OK);
  poke(16 * 3 + 9, {0xC1});
  const Bytes before = memory(0, 64 * 16);
  EXPECT_EQ(write({2, text("a/b"), {}, filled(800, 1)}), VEL_MAX_SIZE_EXCEEDED);
  EXPECT_EQ(memory(0, 64 * 16), before);
  ASSERT_EQ(write({2, text("a/b"), {}, filled(700, 1)}), VEL_OK);
  EXPECT_EQ(count().records, 1);
}

// A card whose directory cannot be read is never read or erased through the directory of the card
// checked before it.
TEST_F(NdefSim, ClassicCardIsNeverReadThroughAnEarlierDirectory) {
  lay_new(0x21);
  ASSERT_EQ(write(kText), VEL_OK);
  lay_new(0x21);
  poke(16 * 4, {0x03, 0x09, 0xD1, 0x01, 0x05, 'T', 0x02, 'e', 'n', 'H', 'i', 0xFE});
  clear_log();
  EXPECT_EQ(erase_all_ndef_recordsM(h, 1), VEL_AUTH_ERROR);
  EXPECT_EQ(erase_last_ndef_recordM(h, 1), VEL_AUTH_ERROR);
  Record r;
  EXPECT_EQ(read(1, 1, r), VEL_AUTH_ERROR);
  EXPECT_EQ(card_writes(), 0);
  ASSERT_EQ(ndef_card_initializationM(h), VEL_OK);
  poke(16 * 3 + 9, {0x41});
  clear_log();
  EXPECT_EQ(erase_all_ndef_recordsM(h, 1), VEL_MAD_NOT_ENABLED);
  EXPECT_EQ(write(kText), VEL_MAD_NOT_ENABLED);
  EXPECT_EQ(card_writes(), 0);
}

// NDEF sectors with a gap (sector 2 belongs to another application): writes land where the area was
// read from, and the other application's sector is not touched.
TEST_F(NdefSim, SectorsWithGapsAreWrittenWhereTheyWereRead) {
  lay_new(0x21);
  ASSERT_EQ(ndef_card_initializationM(h), VEL_OK);
  Bytes mad1 = memory(16, 32);
  mad1[4] = 0x01;  // sector 2: some other application
  mad1[5] = 0x48;
  mad1[0] = mad_crc(mad1.data(), 32);
  poke(16, mad1);
  poke(16 * 8, Bytes(48, 0x77));
  const Record r{2, text("a/b"), {}, filled(150, 5)};
  ASSERT_EQ(write(r), VEL_OK);
  EXPECT_EQ(memory(16 * 8, 48), Bytes(48, 0x77));
  EXPECT_EQ(read_ok(1, 1), r);
  ASSERT_EQ(erase_all_ndef_recordsM(h, 1), VEL_OK);
  EXPECT_EQ(memory(16 * 8, 48), Bytes(48, 0x77));
  EXPECT_EQ(count().records, 0);
}

TEST_F(NdefSim, UriRecordWithoutPayloadReadsEmpty) {
  lay_new(0x21);
  ASSERT_EQ(write({1, text("U"), {}, {}}), VEL_OK);
  ASSERT_EQ(write(kText), VEL_OK);
  EXPECT_EQ(read_ok(1, 1), (Record{1, text("U"), {}, {}}));
  EXPECT_EQ(read_ok(1, 2), kText);
}

// Cards written by other NFC software (dumps/README.md): Qt's NFC module encoded the messages,
// libfreefare the TLVs, the directory with its CRC and the trailers. They read as their writers
// meant, and records the library appends read back behind the ones already there.
TEST_F(NdefSim, DumpsWrittenByOtherSoftware) {
  const auto status = [](uint8_t language_length) { return Bytes{language_length}; };
  const auto with = [](Bytes head, const std::string &tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  struct Case {
    const char *file;
    uint8_t type;
    std::vector<Record> records;
    size_t untouched_at, untouched_length;  // bytes of another application or a reserved area
  } cases[] = {
      {"classic1k_three_records.mfd",
       0x21,
       {{1, text("U"), {}, text("https://www.example.org/orvex")},
        {1, text("T"), {}, with(status(2), "srZdravo svete")},
        {2, text("application/octet-stream"), text("blob"), filled(300, 11)}},
       16 * 8,
       48},
      {"classic4k_across_sector16.mfd",
       0x22,
       {{2, text("text/plain"), {}, filled(1900, 3)}, {1, text("U"), {}, text("tel:+381111234567")}},
       16 * 64,
       48},
      {"type2_48_uri.bin", 0x01, {{1, text("U"), {}, text("http://nfc-forum.org")}}, 0, 16},
      {"type2_144_memory_control.bin",
       0x04,
       {{1, text("T"), {}, with(status(2), "enHello, world")},
        {1, text("U"), {}, text("mailto:info@example.org")},
        {2, text("text/x-vcard"), {}, filled(40, 5)}},
       16 + 48,
       8},
      {"type2_504_lock_control.bin",
       0x09,
       {{1, text("U"), {}, text("https://example.com/a/very/long/path/that/goes/on")},
        {2, text("image/x-test"), {}, filled(280, 9)},
        {1, text("T"), {}, with(status(7), "sr-Latnkraj")}},
       0,
       16},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    lay(readersim::load_dump(c.type, std::string(NDEF_DUMPS) + "/" + c.file));
    const Bytes untouched = memory(c.untouched_at, c.untouched_length);
    const Count n = count();
    EXPECT_EQ(n.messages, 1);
    EXPECT_EQ(n.records, c.records.size());
    EXPECT_EQ(n.empty, 0);
    for (size_t i = 0; i < c.records.size(); ++i)
      EXPECT_EQ(read_ok(1, static_cast<uint8_t>(i + 1)), c.records[i]);

    const Record added{1, text("T"), {}, with(status(2), "sr+")};
    uint8_t formatted = 0xEE;
    ASSERT_EQ(write(added, &formatted), VEL_OK);
    EXPECT_EQ(formatted, 0);
    for (size_t i = 0; i < c.records.size(); ++i)
      EXPECT_EQ(read_ok(1, static_cast<uint8_t>(i + 1)), c.records[i]);
    EXPECT_EQ(read_ok(1, static_cast<uint8_t>(c.records.size() + 1)), added);
    ASSERT_EQ(erase_last_ndef_recordM(h, 1), VEL_OK);
    EXPECT_EQ(count().records, c.records.size());
    EXPECT_EQ(memory(c.untouched_at, c.untouched_length), untouched);
  }
}

namespace {

// What the card in the field reads as through the library: each record of the first message, or
// the status the first failing call gives.
std::string card_view(VEL_HANDLE h) {
  uint8_t messages = 0, records = 0, empty = 0, table[512] = {};
  if (VEL_STATUS s = get_ndef_record_countM(h, &messages, &records, table, &empty); s != VEL_OK)
    return "status " + std::to_string(s);
  std::string out = std::to_string(records) + " records";
  for (uint8_t i = 1; i <= records; ++i) {
    uint8_t tnf = 0, type[255], id[255], type_length = 0, id_length = 0;
    std::vector<uint8_t> payload(4000);
    uint32_t payload_length = 0;
    if (VEL_STATUS s = read_ndef_recordM(h, 1, i, &tnf, type, &type_length, id, &id_length, payload.data(),
                                         &payload_length);
        s != VEL_OK)
      return "status " + std::to_string(s);
    out += "|" + std::to_string(tnf) + ":" + std::string(type, type + type_length) + ":" +
           std::string(payload.begin(), payload.begin() + payload_length);
  }
  return out;
}

struct Tears {
  int tried = 0, before = 0, after = 0, formatted_empty = 0, failing = 0, retried_exact = 0;
  std::map<std::string, int> failing_views;
};

}  // namespace

// The card leaves the field at every block write of an operation in turn. Afterwards it reads as
// before, as after, or fails with a status (while a length changes form, or formatting is half
// done); it never reads a record nobody wrote. The operation retried on a card that reads as
// before, or on one whose formatting was cut short, gives exactly the card of the untorn operation.
class NdefTear : public NdefSim {
 protected:
  using Operation = std::function<VEL_STATUS()>;

  Bytes card_memory() { return sim.reader()->state().card->memory; }
  void set_memory(const Bytes &m) { sim.reader()->state().card->memory = m; }
  std::optional<std::size_t> &tear() { return sim.reader()->state().card->writes_before_tear; }

  // `formatting`: the operation formats the card first, which may be left formatted with its empty
  // message and no record yet; such a card, and one that fails, the operation retried finishes.
  void tear_everywhere(const char *name, const Operation &op, bool formatting) {
    SCOPED_TRACE(name);
    const Bytes start = card_memory();
    const std::string before = card_view(h);
    set_memory(start);
    constexpr std::size_t kPlenty = 100000;
    tear() = kPlenty;
    ASSERT_EQ(op(), VEL_OK);
    const std::size_t writes = kPlenty - *tear();
    tear().reset();
    const Bytes end = card_memory();
    const std::string after = card_view(h);
    ASSERT_NE(before, after);
    for (std::size_t k = 0; k < writes; ++k) {
      set_memory(start);
      tear() = k;
      EXPECT_NE(op(), VEL_OK) << "torn after write " << k;
      tear().reset();
      const std::string seen = card_view(h);
      ++tears.tried;
      bool retry = false;
      if (seen == before) {
        ++tears.before;
        retry = true;
      } else if (seen == after) {
        ++tears.after;
      } else if (formatting && seen == "0 records") {
        ++tears.formatted_empty;
        retry = true;
      } else {
        EXPECT_EQ(seen.rfind("status ", 0), 0u) << "torn after write " << k << " the card reads " << seen;
        ++tears.failing;
        ++tears.failing_views[seen];
        retry = formatting;
      }
      if (!retry) continue;
      EXPECT_EQ(op(), VEL_OK) << "retried after a tear at write " << k;
      EXPECT_EQ(card_memory(), end) << "retried after a tear at write " << k;
      tears.retried_exact += card_memory() == end;
    }
    // The next operation starts from the card this one leaves.
    set_memory(end);
  }

  void report(const char *card) {
    std::printf("%s: tears %d, as before %d, as after %d, formatted without the record %d, failing %d, "
                "retried to the exact card %d\n",
                card, tears.tried, tears.before, tears.after, tears.formatted_empty, tears.failing,
                tears.retried_exact);
    for (const auto &[view, n] : tears.failing_views) std::printf("  %s: %d\n", view.c_str(), n);
  }

  Operation appending(Record r) {
    return [this, r] { return write(r); };
  }
  Operation erasing_last() {
    return [this] { return erase_last_ndef_recordM(h, 1); };
  }
  Operation erasing_all() {
    return [this] { return erase_all_ndef_recordsM(h, 1); };
  }

  // The card of each type as the operations find it: formatted by the first write, two records.
  // `lengths`: also the appends and erases that move the length across 255 (the same image code on
  // every card; a 4 KB card's area takes long to read, so it goes without them).
  void run(uint8_t type, bool lengths) {
    lay_new(type);
    const Record first{1, text("T"), {}, filled(20, 1)}, second{2, text("text/plain"), {}, filled(40, 2)};
    tear_everywhere("format and write the first record", appending(first), true);
    ASSERT_EQ(write(second), VEL_OK);
    tear_everywhere("append a third record", appending({1, text("U"), {}, {0x04, 'a', 'b'}}), false);
    if (lengths) {
      tear_everywhere("append across 255 bytes", appending({2, text("a/b"), {}, filled(250, 3)}), false);
      tear_everywhere("erase the last record back below 255 bytes", erasing_last(), false);
    }
    tear_everywhere("erase the last record", erasing_last(), false);
    tear_everywhere("erase all records", erasing_all(), false);
    report(type == 0x21 ? "MIFARE Classic 1K" : type == 0x22 ? "MIFARE Classic 4K" : "Type 2 (504 bytes)");
  }

  Tears tears;
};

TEST_F(NdefTear, MifareClassic1K) {
  run(0x21, true);
}
TEST_F(NdefTear, MifareClassic4K) {
  run(0x22, false);
}
TEST_F(NdefTear, Type2Tag) {
  run(0x09, true);
}

// NTAG215- and NTAG216-class tags with the chip maker's capability container (size byte 0x3E and
// 0x6D, 496 and 872 bytes of area): read, appended to and erased as they are, never formatted over.
TEST_F(NdefSim, FactoryNtagContainersAreReadAndWritten) {
  struct Case {
    const char *file;
    uint8_t type;
    std::vector<Record> records;
  } cases[] = {
      {"type2_504_factory_cc.bin", 0x09,
       {{1, text("U"), {}, text("https://example.net/factory")},
        {1, text("T"), {}, Bytes{0x02, 'h', 'r', 't', 'v', 'o', 'r', 'n', 'i', 'c', 'a'}}}},
      {"type2_888_factory_cc.bin", 0x0A, {{2, text("text/plain"), {}, filled(600, 4)}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    lay(readersim::load_dump(c.type, std::string(NDEF_DUMPS) + "/" + c.file));
    const Bytes container = memory(12, 4);
    EXPECT_EQ(count().records, c.records.size());
    for (size_t i = 0; i < c.records.size(); ++i) EXPECT_EQ(read_ok(1, static_cast<uint8_t>(i + 1)), c.records[i]);
    uint8_t formatted = 0xEE;
    ASSERT_EQ(write(kText, &formatted), VEL_OK);
    EXPECT_EQ(formatted, 0);
    EXPECT_EQ(memory(12, 4), container);
    for (size_t i = 0; i < c.records.size(); ++i) EXPECT_EQ(read_ok(1, static_cast<uint8_t>(i + 1)), c.records[i]);
    EXPECT_EQ(read_ok(1, static_cast<uint8_t>(c.records.size() + 1)), kText);
    ASSERT_EQ(erase_last_ndef_recordM(h, 1), VEL_OK);
    EXPECT_EQ(count().records, c.records.size());
  }
  // The area ends where the factory container says: 496 bytes, not the 504 of the table's.
  lay(readersim::load_dump(0x09, std::string(NDEF_DUMPS) + "/type2_504_factory_cc.bin"));
  ASSERT_EQ(erase_all_ndef_recordsM(h, 1), VEL_OK);
  // Three-byte TLV header, then a long record of 9 bytes ahead of its payload.
  EXPECT_EQ(write({2, text("a/b"), {}, filled(496 - 4 - 9 + 1, 1)}), VEL_MAX_SIZE_EXCEEDED);
  EXPECT_EQ(write({2, text("a/b"), {}, filled(496 - 4 - 9, 1)}), VEL_OK);
}

// A tag whose container grants reading only: writes and erases are refused before anything is
// written, and reading goes on.
TEST_F(NdefSim, ReadOnlyTagIsReadButNeverWritten) {
  lay(readersim::load_dump(0x01, std::string(NDEF_DUMPS) + "/type2_48_read_only.bin"));
  const Bytes before = memory(0, 64);
  const Record stored{1, text("U"), {}, text("https://example.org/ro")};
  EXPECT_EQ(read_ok(1, 1), stored);
  clear_log();
  uint8_t formatted = 0xEE;
  EXPECT_EQ(write(kText, &formatted), VEL_WRITING_ERROR);
  EXPECT_EQ(formatted, 0);
  EXPECT_EQ(erase_last_ndef_recordM(h, 1), VEL_WRITING_ERROR);
  EXPECT_EQ(erase_all_ndef_recordsM(h, 1), VEL_WRITING_ERROR);
  EXPECT_EQ(card_writes(), 0);
  EXPECT_EQ(memory(0, 64), before);
  EXPECT_EQ(read_ok(1, 1), stored);
  EXPECT_EQ(count().records, 1);
}
