// The card-encryption job against the driver double: frames and blocks, the period of validity in
// minutes, the reader's pauses (read from the double's timestamps), and the reply sizes refused.
#include <gtest/gtest.h>

#include <chrono>
#include <numeric>

#include "orvex/orvex.h"
#include "reader_on_double.h"

using namespace wire;
namespace dd = driver_double;
using std::chrono::milliseconds;

namespace {

using CardEncryption = ReaderOnDouble;
// 2012-01-01 02:00:00 UTC, where the job's minutes count from.
constexpr uint32_t kEpoch = 1325383200;

// Gives n bytes rising by one from `first`; counting(32, 0x41) runs 0x41 to 0x60.
Bytes counting(size_t n, uint8_t first) {
  Bytes b(n);
  std::iota(b.begin(), b.end(), first);
  return b;
}

// The time from the last driver write (the block) to the read after it (the final answer).
dd::Clock::duration pause_before_final_answer() {
  const auto &calls = dd::calls();
  // Walks the log from its newest call, so the pair found is the last write read after directly;
  // stopping at i == 1 keeps calls[i - 1] in range. With no such pair the duration is zero, and
  // any positive minimum fails.
  for (size_t i = calls.size(); i-- > 1;)
    if (calls[i].name == "FT_Read" && calls[i - 1].name == "FT_Write") return calls[i].at - calls[i - 1].at;
  return {};
}

}  // namespace

// The one test that waits the job's 2000 ms set-up.
TEST_F(CardEncryption, StartJobSendsBlockAndWaitsTwoSeconds) {
  const Bytes job = {'J', 'O', 'B', 'B', 'L', 'O', 'C', 'K'};
  // The block is 11 bytes: the 8 job bytes, 0x1234 little-endian as 34 12, and the checksum byte
  // that sealed appends.
  dd::queue(ack(0xA0, 11) + response(0xA0));
  ASSERT_EQ(CardEncryption_InitializeM(h, job.data(), 0x1234), VEL_OK);
  EXPECT_EQ(wire(), sealed({0x55, 0xA0, 0xAA, 0x0B, 0xAA, 0xCC}) + sealed(job + Bytes{0x34, 0x12}));
  EXPECT_GE(pause_before_final_answer(), milliseconds(2000));
}

TEST_F(CardEncryption, NextCard) {
  const Bytes data = counting(32, 0x41);
  uint8_t text[255];
  std::fill(text, text + 255, 0xEE);
  dd::queue(ack(0xA1, 7) + response(0xA1, 33) + sealed(data));
  // Start 1000 minutes after the epoch is 0x0003E8, sent as E8 03 00; the length of 90 minutes is
  // 0x5A, sent as 5A 00 00. Six bytes plus checksum make the 7 the reader asks for.
  ASSERT_EQ(CardEncryption_GetNextEncryptedCardM(h, kEpoch + 1000 * 60, kEpoch + 1090 * 60, text), VEL_OK);
  EXPECT_EQ(wire(),
            sealed({0x55, 0xA1, 0xAA, 0x07, 0xAA, 0xCC}) + sealed({0xE8, 0x03, 0x00, 0x5A, 0x00, 0x00}));
  EXPECT_GE(pause_before_final_answer(), milliseconds(5));
  // The 33 announced bytes are 32 data bytes and the checksum; the text gets the data and a
  // closing zero, and byte 33 keeps its fill.
  EXPECT_EQ(Bytes(text, text + 34), data + Bytes({0x00, 0xEE})) << "32 data bytes and a zero";

  // 254 data bytes plus checksum is 255, the most a length byte can announce, so the closing zero
  // lands in the text's last byte.
  const Bytes longest(254, 0x5A);
  dd::queue(ack(0xA1, 7) + response(0xA1, 255) + sealed(longest));
  ASSERT_EQ(CardEncryption_GetNextEncryptedCardM(h, kEpoch, kEpoch, text), VEL_OK);
  EXPECT_EQ(Bytes(text, text + 255), longest + Bytes(1, 0x00));

  struct Case {
    const char *name;
    Bytes answers;
    VEL_STATUS status;
  } failures[] = {
      {"no block", ack(0xA1, 7) + response(0xA1, 0), VEL_COMMUNICATION_ERROR},
      {"bad block checksum", ack(0xA1, 7) + response(0xA1, 3) + Bytes{1, 2, 3}, VEL_COMMUNICATION_ERROR},
      {"refused", ack(0xA1, 7) + error(VEL_PARAMETERS_ERROR), VEL_PARAMETERS_ERROR},
      {"final answer an acknowledgement", ack(0xA1, 7) + ack(0xA1, 3) + sealed({1, 2}),
       VEL_COMMUNICATION_ERROR},
  };
  // Each case reopens so an answer left half read cannot reach the next; text[0] keeping 0xEE
  // shows nothing was copied on failure.
  for (const auto &k : failures) {
    reopen();
    std::fill(text, text + 255, 0xEE);
    dd::queue(k.answers);
    EXPECT_EQ(CardEncryption_GetNextEncryptedCardM(h, kEpoch, kEpoch, text), k.status) << k.name;
    EXPECT_EQ(text[0], 0xEE) << k.name;
  }
}

// The period's limits: a start of up to 2^24 - 1 minutes after the epoch, a length of up to
// 2^20 - 1 minutes, and an end not before the start.
TEST_F(CardEncryption, PeriodLimits) {
  constexpr uint32_t kMinute = 60;
  struct Case {
    const char *name;
    uint32_t from, until;
    Bytes block;  // empty: refused with nothing sent
  } cases[] = {
      {"the epoch itself, no length", kEpoch, kEpoch, {0, 0, 0, 0, 0, 0}},
      {"minutes truncate", kEpoch + 119, kEpoch + 119 + 59, {1, 0, 0, 0, 0, 0}},
      {"end one second before the start", kEpoch + kMinute, kEpoch + kMinute - 1, {}},
      {"start one second before the epoch", kEpoch - 1, kEpoch + kMinute, {}},
      {"start at midnight before the epoch", 1325376000, 1325383200, {}},
      {"start one second before midnight", 1325376000 - 1, 1325383200, {}},
      {"start of 2^24 - 1 minutes",
       kEpoch + 0xFFFFFFu * kMinute,
       kEpoch + 0xFFFFFFu * kMinute,
       {0xFF, 0xFF, 0xFF, 0, 0, 0}},
      {"start of 2^24 minutes", kEpoch + 0x1000000u * kMinute, kEpoch + 0x1000000u * kMinute, {}},
      {"length of 2^20 - 1 minutes", kEpoch, kEpoch + 0xFFFFFu * kMinute, {0, 0, 0, 0xFF, 0xFF, 0x0F}},
      {"length of 2^20 minutes", kEpoch, kEpoch + 0x100000u * kMinute, {}},
      {"latest end", kEpoch, 0xFFFFFFFF, {}},
  };
  uint8_t text[255];
  for (const auto &k : cases) {
    reopen();
    // Refused cases must fail before any byte is written, so the wire stays empty.
    if (k.block.empty()) {
      EXPECT_EQ(CardEncryption_GetNextEncryptedCardM(h, k.from, k.until, text), VEL_PARAMETERS_ERROR)
          << k.name;
      EXPECT_TRUE(wire().empty()) << k.name;
    } else {
      // One data byte answers each accepted case; only the block sent is checked.
      dd::queue(ack(0xA1, 7) + response(0xA1, 2) + sealed({0x01}));
      EXPECT_EQ(CardEncryption_GetNextEncryptedCardM(h, k.from, k.until, text), VEL_OK) << k.name;
      EXPECT_EQ(wire(), sealed({0x55, 0xA1, 0xAA, 0x07, 0xAA, 0xCC}) + sealed(k.block)) << k.name;
    }
  }
}

TEST_F(CardEncryption, Serials) {
  uint32_t card_sn = 0, low15 = 0, job_sn = 0;
  // FF FF 34 12 read little-endian is 0x1234FFFF, and its low 15 bits give the 0x7FFF expected of
  // the second output.
  dd::queue(response(0xA2, 5) + sealed({0xFF, 0xFF, 0x34, 0x12}));
  ASSERT_EQ(CardEncryption_GetActualCardSNM(h, &card_sn, &low15), VEL_OK);
  EXPECT_EQ(wire(), sealed({0x55, 0xA2, 0xAA, 0x00, 0xAA, 0xCC}));
  EXPECT_EQ(card_sn, 0x1234FFFFu);
  EXPECT_EQ(low15, 0x7FFFu);

  // 2 bytes of job serial (0x1234), the salter byte 0x07 and 8 salter bytes: 11 data bytes, 12
  // with the checksum.
  const Bytes serials = Bytes{0x34, 0x12, 0x07} + Bytes{'S', 'A', 'L', 'T', '0', '0', '0', '1'};
  uint8_t salter[8] = {}, salter_byte = 0;
  mark();
  dd::queue(response(0xA3, 12) + sealed(serials));
  ASSERT_EQ(CardEncryption_GetJobSNM(h, &job_sn), VEL_OK);
  EXPECT_EQ(wire(), sealed({0x55, 0xA3, 0xAA, 0x00, 0xAA, 0xCC}));
  EXPECT_EQ(job_sn, 0x1234u);
  // The same serials block serves the salter query, answered here with an acknowledgement frame
  // and still accepted.
  dd::queue(ack(0xA3, 12) + sealed(serials));
  ASSERT_EQ(CardEncryption_GetSalterSNM(h, salter, &salter_byte), VEL_OK);
  EXPECT_EQ(Bytes(salter, salter + 8), Bytes(serials.begin() + 3, serials.end()));
  EXPECT_EQ(salter_byte, 0x07);

  // Blocks of the wrong size are refused with VEL_PARAMETERS_ERROR, outputs untouched.
  struct Case {
    const char *name;
    uint8_t code;
    Bytes answers;
    VEL_STATUS status;
  } cases[] = {
      {"card serial in 5 data bytes", 0xA2, response(0xA2, 6) + sealed({1, 2, 3, 4, 5}),
       VEL_PARAMETERS_ERROR},
      {"card serial in 3 data bytes", 0xA2, response(0xA2, 4) + sealed({1, 2, 3}), VEL_PARAMETERS_ERROR},
      {"card serial without a block", 0xA2, response(0xA2, 0), VEL_COMMUNICATION_ERROR},
      {"serials in 10 data bytes", 0xA3, response(0xA3, 11) + sealed(counting(10, 1)), VEL_PARAMETERS_ERROR},
      {"serials with a bad checksum", 0xA3, response(0xA3, 12) + counting(12, 1), VEL_COMMUNICATION_ERROR},
      {"serials refused", 0xA3, error(VEL_COMMAND_NOT_SUPPORTED), VEL_COMMAND_NOT_SUPPORTED},
  };
  // Each output is set to 0xEE first, so the closing check proves a failure writes none of them.
  for (const auto &k : cases) {
    reopen();
    card_sn = low15 = job_sn = 0xEE;
    salter_byte = 0xEE;
    dd::queue(k.answers);
    if (k.code == 0xA2) {
      EXPECT_EQ(CardEncryption_GetActualCardSNM(h, &card_sn, &low15), k.status) << k.name;
    } else {
      EXPECT_EQ(CardEncryption_GetJobSNM(h, &job_sn), k.status) << k.name;
      // Both serial queries read the same block, so the failing answer is queued again for the
      // second call.
      dd::queue(k.answers);
      EXPECT_EQ(CardEncryption_GetSalterSNM(h, salter, &salter_byte), k.status) << k.name;
    }
    EXPECT_EQ((std::vector<uint32_t>{card_sn, low15, job_sn, salter_byte}), (std::vector<uint32_t>(4, 0xEE)))
        << k.name;
  }
}
