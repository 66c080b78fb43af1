// The card-encryption job the reader runs: started with an 8-byte job block and a job number, it
// hands out the data of the next encrypted card for a period of validity and reports the job's
// serials. The encryption is the reader's; the library only carries the requests.
#include <cstring>

#include "link/byte_order.h"
#include "link/exchange.h"
#include "link/required.h"
#include "link/workers.h"

namespace orvex {
namespace {

constexpr Command kStartJob{0xA0, 11, 0xAA, 0xCC};
constexpr Command kNextCard{0xA1, 7, 0xAA, 0xCC};
constexpr Command kCardSerial{0xA2, 0, 0xAA, 0xCC};
constexpr Command kJobSerials{0xA3, 0, 0xAA, 0xCC};

constexpr uint8_t kJobBlockSize = 8;
constexpr uint8_t kSalterSize = 8;
// The reader needs this long to set a job up, and this long to make each card, before it answers.
constexpr uint32_t kStartJobPauseMs = 2000;
constexpr uint32_t kNextCardPauseMs = 5;

// Periods count in minutes from 2012-01-01 02:00:00 UTC: the start in 24 bits, the length in 20.
constexpr uint32_t kEpoch = 1325383200;
constexpr uint32_t kMaxStartMinutes = 0xFFFFFF;
constexpr uint32_t kMaxDurationMinutes = 0xFFFFF;

void put_le24(uint8_t *b, uint32_t v) {
  for (int i = 0; i < 3; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A block-in exchange whose block must hold exactly `size` data bytes; another size is refused
// with VEL_PARAMETERS_ERROR.
VEL_STATUS read_job_block(Exchange &x, uint8_t size) {
  VEL_STATUS s = x.block_in();
  if (s != VEL_OK) return s;
  return x.in_length() == size ? VEL_OK : VEL_PARAMETERS_ERROR;
}

// A block-out exchange of a block of the announced length, then a fixed pause while the reader
// works, then the final answer.
template <class Fill>
VEL_STATUS send_and_wait(Exchange &x, uint32_t pause, Fill &&fill) {
  VEL_STATUS s = x.handshake();
  if (s != VEL_OK) return s;
  fill(x.out_block());
  s = x.send_block(x.announced_length());
  if (s != VEL_OK) return s;
  pause_ms(pause);
  return x.final_answer();
}

VEL_STATUS CardEncryption_GetJobSN_SalterSNHnd(VEL_HANDLE hnd, uint32_t *job_sn, uint8_t *salter_sn,
                                               uint8_t *salter_byte) {
  Exchange x(hnd, kJobSerials);
  VEL_STATUS s = read_job_block(x, 2 + 1 + kSalterSize);
  if (s != VEL_OK) return s;
  const uint8_t *b = x.in_data();
  *job_sn = le16(b);
  *salter_byte = b[2];
  std::memcpy(salter_sn, b + 3, kSalterSize);
  return VEL_OK;
}

}  // namespace

VEL_STATUS CardEncryption_InitializeHnd(VEL_HANDLE hnd, const uint8_t *job_block, uint16_t job_number) {
  if (VEL_STATUS s = require({job_block}); s != VEL_OK) return s;
  Exchange x(hnd, kStartJob);
  return send_and_wait(x, kStartJobPauseMs, [&](uint8_t *block) {
    std::memcpy(block, job_block, kJobBlockSize);
    put_le16(block + kJobBlockSize, job_number);
  });
}

VEL_STATUS CardEncryption_GetJobSNHnd(VEL_HANDLE hnd, uint32_t *job_sn) {
  if (VEL_STATUS s = require({job_sn}); s != VEL_OK) return s;
  uint8_t salter_sn[kSalterSize], salter_byte = 0;
  return CardEncryption_GetJobSN_SalterSNHnd(hnd, job_sn, salter_sn, &salter_byte);
}

VEL_STATUS CardEncryption_GetSalterSNHnd(VEL_HANDLE hnd, uint8_t *salter_sn, uint8_t *salter_byte) {
  if (VEL_STATUS s = require({salter_sn, salter_byte}); s != VEL_OK) return s;
  uint32_t job_sn = 0;
  return CardEncryption_GetJobSN_SalterSNHnd(hnd, &job_sn, salter_sn, salter_byte);
}

VEL_STATUS CardEncryption_GetActualCardSNHnd(VEL_HANDLE hnd, uint32_t *card_sn, uint32_t *card_sn_low15) {
  if (VEL_STATUS s = require({card_sn, card_sn_low15}); s != VEL_OK) return s;
  Exchange x(hnd, kCardSerial);
  VEL_STATUS s = read_job_block(x, 4);
  if (s != VEL_OK) return s;
  *card_sn = le32(x.in_data());
  *card_sn_low15 = *card_sn & 0x7FFF;
  return VEL_OK;
}

// A period starting before the job's epoch would need a negative start count, which its three
// bytes cannot carry, so it is refused like any other period out of range.
VEL_STATUS CardEncryption_GetNextEncryptedCardHnd(VEL_HANDLE hnd, uint32_t valid_from, uint32_t valid_until,
                                                  uint8_t *card_text) {
  if (VEL_STATUS s = require({card_text}); s != VEL_OK) return s;
  if (valid_from < kEpoch || valid_until < valid_from) return VEL_PARAMETERS_ERROR;
  const uint32_t start_minutes = (valid_from - kEpoch) / 60;
  const uint32_t duration_minutes = (valid_until - valid_from) / 60;
  if (start_minutes > kMaxStartMinutes || duration_minutes > kMaxDurationMinutes) return VEL_PARAMETERS_ERROR;

  Exchange x(hnd, kNextCard);
  VEL_STATUS s = send_and_wait(x, kNextCardPauseMs, [&](uint8_t *block) {
    put_le24(block, start_minutes);
    put_le24(block + 3, duration_minutes);
  });
  if (s != VEL_OK) return s;
  s = x.read_block(x.final_length());
  if (s != VEL_OK) return s;
  std::memcpy(card_text, x.in_data(), x.in_length());
  card_text[x.in_length()] = 0;
  return VEL_OK;
}

}  // namespace orvex
