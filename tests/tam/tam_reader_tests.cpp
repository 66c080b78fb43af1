// The access-control operations end to end: the library through the real driver layer to the
// simulated reader in process, with the records kept on the card in its field.
#include <gtest/gtest.h>

#include <optional>

#include "orvex/orvex.h"
#include "readersim/virtual_reader.h"

using readersim::Card;
using readersim::VirtualReader;

namespace {

// A card of type 0x21 with the given UID and nothing else set; its records read as erased, as the
// tests below expect.
Card card(std::vector<uint8_t> uid) {
  Card c;
  c.type = 0x21;
  c.uid = std::move(uid);
  return c;
}

struct Right {
  uint16_t first = 0, last = 0;
  uint8_t start_hour = 0, start_minute = 0, end_hour = 0, end_minute = 0;
  uint8_t days[7] = {};
  std::vector<int> fields() const {
    return {first,   last,    start_hour, start_minute, end_hour, end_minute, days[0],
            days[1], days[2], days[3],    days[4],      days[5],  days[6]};
  }
};

// Any status other than VEL_OK, such as no card in the field, becomes nullopt, so callers can
// check for presence before reading fields.
std::optional<Right> read_right(uint8_t number) {
  Right r;
  if (tam_get_right_record(number, &r.first, &r.last, &r.start_hour, &r.start_minute, &r.end_hour,
                           &r.end_minute, r.days) != VEL_OK)
    return std::nullopt;
  return r;
}

// Expects success but returns the ten bytes either way; they stay zero when the call fails.
std::vector<uint8_t> read_validity() {
  uint8_t v[10] = {};
  EXPECT_EQ(tam_get_validate_record(v, v + 1, v + 2, v + 3, v + 4, v + 5, v + 6, v + 7, v + 8, v + 9),
            VEL_OK);
  return {v, v + 10};
}

class TamOnReader : public ::testing::Test {
 protected:
  // The card is laid before ReaderOpen, so it is already in the field for the first command of
  // every test.
  void SetUp() override {
    sim.reader()->lay_card(card({0x04, 0xA1, 0xB2, 0xC3}));
    ASSERT_EQ(ReaderOpen(), VEL_OK);
  }
  void TearDown() override { ReaderClose(); }
  VirtualReader sim;
};

const uint8_t kWorkdays[7] = {1, 1, 1, 1, 1, 0, 0};

}  // namespace

TEST_F(TamOnReader, WriteReadAndEraseARight) {
  ASSERT_EQ(tam_set_right_record(3, 16, 19, 8, 0, 16, 30, kWorkdays), VEL_OK);
  auto right = read_right(3);
  ASSERT_TRUE(right);
  EXPECT_EQ(right->fields(), (std::vector<int>{16, 19, 8, 0, 16, 30, 1, 1, 1, 1, 1, 0, 0}));
  // The other rights stay erased.
  ASSERT_TRUE(read_right(2));
  // An erased right reads as 65535 for both reader numbers, 68:15 for both times, and all seven
  // days set.
  EXPECT_EQ(read_right(2)->fields(), (std::vector<int>{65535, 65535, 68, 15, 68, 15, 1, 1, 1, 1, 1, 1, 1}));

  ASSERT_EQ(tam_erase_right_record(3), VEL_OK);
  EXPECT_EQ(read_right(3)->fields(), read_right(2)->fields());

  // Record numbers 10 and 0 fall outside those the setter and eraser accept.
  EXPECT_EQ(tam_set_right_record(10, 16, 19, 8, 0, 16, 30, kWorkdays), VEL_PARAMETERS_ERROR);
  EXPECT_EQ(tam_erase_right_record(0), VEL_PARAMETERS_ERROR);
}

TEST_F(TamOnReader, ValidityAndCardValuesRoundTrip) {
  EXPECT_EQ(read_validity(), std::vector<uint8_t>(10, 0));  // a fresh card: no period
  ASSERT_EQ(tam_set_validate_record(24, 1, 15, 8, 0, 25, 12, 31, 23, 59), VEL_OK);
  EXPECT_EQ(read_validity(), (std::vector<uint8_t>{24, 1, 15, 8, 0, 25, 12, 31, 23, 59}));

  uint8_t type = 0;
  ASSERT_EQ(tam_set_card_type(7), VEL_OK);
  ASSERT_EQ(tam_get_card_type(&type), VEL_OK);
  EXPECT_EQ(type, 7);
  uint16_t daily = 0;
  ASSERT_EQ(tam_set_card_daily_duration(0xBEEF), VEL_OK);
  ASSERT_EQ(tam_get_card_daily_duration(&daily), VEL_OK);
  EXPECT_EQ(daily, 0xBEEF);
  uint32_t total = 0, number = 0;
  ASSERT_EQ(tam_set_card_total_duration(0xDEADBEEF), VEL_OK);
  ASSERT_EQ(tam_get_card_total_duration(&total), VEL_OK);
  EXPECT_EQ(total, 0xDEADBEEFu);
  ASSERT_EQ(tam_get_card_number(&number), VEL_OK);
  EXPECT_EQ(number, 0xA104u);

  int32_t c[11] = {};
  ASSERT_EQ(tam_set_credit_and_period_validity(-5, 2015, 13, 1, 8, 30, 1999, 6, 15, 23, 59), VEL_OK);
  ASSERT_EQ(tam_get_credit_and_period_validity(c, c + 1, c + 2, c + 3, c + 4, c + 5, c + 6, c + 7, c + 8,
                                               c + 9, c + 10),
            VEL_OK);
  // The end year 1999 comes back as 2255: it is stored as 1999 - 2000 = -1, the byte 0xFF, and
  // read back as 255 + 2000. The credit -5 and month 13 survive unchanged.
  EXPECT_EQ(std::vector<int32_t>(c, c + 11),
            (std::vector<int32_t>{-5, 2015, 13, 1, 8, 30, 2255, 6, 15, 23, 59}));
  // 1960 lies before 1970, so the date check refuses the call.
  EXPECT_EQ(tam_set_credit_and_period_validity(1, 1960, 1, 1, 0, 0, 2020, 1, 1, 0, 0), VEL_PARAMETERS_ERROR);
}

// The records belong to the card: another card in the field has its own, and the first card
// brings its records back when it is laid on again.
TEST_F(TamOnReader, RecordsTravelWithTheCard) {
  ASSERT_EQ(tam_set_right_record(3, 16, 19, 8, 0, 16, 30, kWorkdays), VEL_OK);
  ASSERT_EQ(tam_set_validate_record(24, 1, 15, 8, 0, 25, 12, 31, 23, 59), VEL_OK);
  ASSERT_EQ(tam_set_card_daily_duration(90), VEL_OK);
  // The card is copied before it is removed. The copy carries the records written above, which is
  // why laying it again later brings them back.
  const Card first = *sim.reader()->state().card;
  sim.reader()->remove_card();

  EXPECT_FALSE(read_right(3));
  uint8_t type = 0x77;
  // The failed read sets type to 0, overwriting the 0x77 placed there.
  EXPECT_EQ(tam_get_card_type(&type), VEL_NO_CARD);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(tam_set_validate_record(1, 1, 1, 1, 1, 1, 1, 1, 1, 1), VEL_NO_CARD);

  sim.reader()->lay_card(card({0x04, 0x11, 0x22, 0x33}));
  // The second card's right 3 is erased, so its first reader number reads 65535.
  EXPECT_EQ(read_right(3)->fields()[0], 65535);
  EXPECT_EQ(read_validity(), std::vector<uint8_t>(10, 0));

  sim.reader()->lay_card(first);
  EXPECT_EQ(read_right(3)->fields(), (std::vector<int>{16, 19, 8, 0, 16, 30, 1, 1, 1, 1, 1, 0, 0}));
  EXPECT_EQ(read_validity(), (std::vector<uint8_t>{24, 1, 15, 8, 0, 25, 12, 31, 23, 59}));
  uint16_t daily = 0;
  ASSERT_EQ(tam_get_card_daily_duration(&daily), VEL_OK);
  EXPECT_EQ(daily, 90);
}
