// Anticollision and the encryption job end to end: the library through the real libftd2xx.so to
// the in-process simulated reader with several cards in its field.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "orvex/orvex.h"
#include "readersim/card_memory.h"
#include "readersim/virtual_reader.h"

using Bytes = std::vector<uint8_t>;

namespace {

const Bytes kFirst = {0x04, 0xA1, 0xB2, 0xC3};
const Bytes kSecond = {0x04, 0x11, 0x22, 0x33};
const Bytes kThird = {0x04, 0x51, 0x62, 0x73, 0x84, 0x95, 0xA6};
constexpr uint32_t kEpoch = 1325383200;

class SelectionSim : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(ReaderOpenM(&h), VEL_OK); }
  void TearDown() override { ReaderCloseM(h); }

  // A MIFARE Classic card whose block 4 starts with its mark.
  static readersim::Card marked(uint8_t type, const Bytes &uid, uint8_t mark) {
    readersim::Card c = readersim::new_card(type, uid);
    c.memory[4 * 16] = mark;
    return c;
  }
  // The first byte of block 4 of the card the card commands reach, or the refusal.
  VEL_STATUS block4(uint8_t *mark) {
    uint8_t b[16];
    VEL_STATUS s = BlockRead_AKM1M(h, b, 4, AUTH1A);
    *mark = b[0];
    return s;
  }

  readersim::VirtualReader sim;
  VEL_HANDLE h = nullptr;
};

}  // namespace

TEST_F(SelectionSim, ThreeCardsEnumeratedListedSelectedAndRead) {
  sim.reader()->lay_card(marked(0x21, kFirst, 1));
  sim.reader()->add_card(marked(0x21, kSecond, 2));
  sim.reader()->add_card(marked(0x22, kThird, 3));
  uint8_t mark = 0, on = 9, selected = 9;
  ASSERT_EQ(block4(&mark), VEL_OK);
  EXPECT_EQ(mark, 1) << "out of anticollision mode the first card laid on answers";

  ASSERT_EQ(EnableAntiCollM(h), VEL_OK);
  ASSERT_EQ(GetAntiCollStatusMM(h, &on, &selected), VEL_OK);
  EXPECT_EQ((Bytes{on, selected}), (Bytes{1, 0}));
  EXPECT_EQ(block4(&mark), VEL_NO_CARD) << "no card selected";

  uint8_t count = 0, size = 0;
  ASSERT_EQ(EnumCardsMM(h, &count, &size), VEL_OK);
  EXPECT_EQ(count, 3);
  ASSERT_EQ(size, 18);
  // Each UID behind its length, in the order the cards were laid on.
  Bytes list(size);
  ASSERT_EQ(ListCardsMM(h, list.data(), size), VEL_OK);
  Bytes expected;
  for (const Bytes *uid : {&kFirst, &kSecond, &kThird}) {
    expected.push_back(static_cast<uint8_t>(uid->size()));
    expected.insert(expected.end(), uid->begin(), uid->end());
  }
  EXPECT_EQ(list, expected);

  uint8_t type = 0;
  ASSERT_EQ(SelectCardMM(h, kThird.data(), 7, &type), VEL_OK);
  EXPECT_EQ(type, 0x22);
  ASSERT_EQ(block4(&mark), VEL_OK);
  EXPECT_EQ(mark, 3);
  ASSERT_EQ(SelectCardMM(h, kSecond.data(), 4, &type), VEL_OK);
  ASSERT_EQ(block4(&mark), VEL_OK);
  EXPECT_EQ(mark, 2);
  ASSERT_EQ(GetAntiCollStatusMM(h, &on, &selected), VEL_OK);
  EXPECT_EQ((Bytes{on, selected}), (Bytes{1, 1}));

  ASSERT_EQ(DeslectCardM(h), VEL_OK);
  EXPECT_EQ(block4(&mark), VEL_NO_CARD);
  ASSERT_EQ(GetAntiCollStatusMM(h, &on, &selected), VEL_OK);
  EXPECT_EQ((Bytes{on, selected}), (Bytes{1, 0}));
  const Bytes absent = {0x01, 0x02, 0x03, 0x04};
  EXPECT_EQ(SelectCardMM(h, absent.data(), 4, &type), VEL_NO_CARD);

  ASSERT_EQ(DisableAntiCollM(h), VEL_OK);
  ASSERT_EQ(block4(&mark), VEL_OK);
  EXPECT_EQ(mark, 1);
  EXPECT_EQ(EnumCardsMM(h, &count, &size), VEL_PARAMETERS_ERROR) << "only in anticollision mode";
}

// The one end-to-end test that waits the job's 2000 ms set-up.
TEST_F(SelectionSim, EncryptionJob) {
  uint8_t text[255];
  EXPECT_EQ(CardEncryption_GetNextEncryptedCardM(h, kEpoch, kEpoch, text), VEL_PARAMETERS_ERROR)
      << "the reader refuses before a job is started";

  const Bytes job = {'J', 'O', 'B', '-', '0', '0', '0', '7'};
  ASSERT_EQ(CardEncryption_InitializeM(h, job.data(), 7), VEL_OK);
  uint32_t job_sn = 0, card_sn = 9, low15 = 9;
  uint8_t salter[8], salter_byte = 0;
  ASSERT_EQ(CardEncryption_GetJobSNM(h, &job_sn), VEL_OK);
  EXPECT_EQ(job_sn, 7u);
  ASSERT_EQ(CardEncryption_GetSalterSNM(h, salter, &salter_byte), VEL_OK);
  EXPECT_EQ(Bytes(salter, salter + 8), (Bytes{'S', 'A', 'L', 'T', '0', '0', '0', '1'}));
  EXPECT_EQ(salter_byte, 1) << "one job started";
  ASSERT_EQ(CardEncryption_GetActualCardSNM(h, &card_sn, &low15), VEL_OK);
  EXPECT_EQ(card_sn, 0u);

  // Two cards of the same period differ; the same card of the job comes out the same again.
  const uint32_t from = kEpoch + 600, until = from + 3600;
  std::fill(text, text + 255, 0xEE);
  ASSERT_EQ(CardEncryption_GetNextEncryptedCardM(h, from, until, text), VEL_OK);
  const Bytes first(text, text + 33);
  EXPECT_EQ(first[32], 0) << "32 data bytes and the zero";
  ASSERT_EQ(CardEncryption_GetNextEncryptedCardM(h, from, until, text), VEL_OK);
  EXPECT_NE(Bytes(text, text + 33), first);
  ASSERT_EQ(CardEncryption_GetActualCardSNM(h, &card_sn, &low15), VEL_OK);
  EXPECT_EQ(card_sn, 2u);
  sim.reader()->state().job.cards_made = 0;
  ASSERT_EQ(CardEncryption_GetNextEncryptedCardM(h, from, until, text), VEL_OK);
  EXPECT_EQ(Bytes(text, text + 33), first);

  // The library's limits: nothing reaches the reader.
  sim.reader()->clear_received();
  EXPECT_EQ(CardEncryption_GetNextEncryptedCardM(h, kEpoch - 1, until, text), VEL_PARAMETERS_ERROR);
  EXPECT_EQ(CardEncryption_GetNextEncryptedCardM(h, from, from + 0x100000u * 60, text), VEL_PARAMETERS_ERROR);
  EXPECT_TRUE(sim.reader()->received().empty());
  EXPECT_EQ(CardEncryption_GetNextEncryptedCardM(h, from, from + 0xFFFFFu * 60, text), VEL_OK);
}
