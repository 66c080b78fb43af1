// The card-encryption job: started with an 8-byte job block and a job number (0xA0), it makes the
// data of one card per request (0xA1) for a period given as a start and a length in minutes, and
// reports the serial of the current card (0xA2) and the job and salter serials (0xA3).
//
// The simulation's own scheme, deterministic so that tests can predict it: each card's 32 bytes
// are its plain record (card serial, 4 bytes; start, 3; length, 3; job number, 2; then zeros)
// XORed with a key stream seeded from the job block, the job number and the card serial. The card
// serial counts the cards made since the job started, from 1. The job serial is the job number,
// the salter byte the number of jobs started since power-up, the salter serial the reader's own.
//
// Next card or card serial before a job is started: 0F. A block of another length: 0F.
#include <algorithm>

#include "readersim/command_table.h"

namespace readersim {
namespace {

constexpr std::size_t kCardDataSize = 32;

std::vector<uint8_t> le_bytes(uint32_t v, int count) {
  std::vector<uint8_t> out;
  for (int i = 0; i < count; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return out;
}

// FNV-1a over the job and the card serial seeds an xorshift32 stream.
uint32_t seed(const EncryptionJob &job) {
  uint32_t h = 2166136261u;
  auto mix = [&](uint8_t b) { h = (h ^ b) * 16777619u; };
  for (uint8_t b : job.block) mix(b);
  for (uint8_t b : le_bytes(job.number, 2)) mix(b);
  for (uint8_t b : le_bytes(job.cards_made, 4)) mix(b);
  return h != 0 ? h : 1;
}

Reply start_job(const Request &r, ReaderState &state) {
  auto &job = state.job;
  if (r.block.size() != job.block.size() + 2) return Reply::failure(error_code::kParametersError);
  std::copy_n(r.block.begin(), job.block.size(), job.block.begin());
  job.number = static_cast<uint16_t>(r.block[8] | r.block[9] << 8);
  job.cards_made = 0;
  job.running = true;
  ++job.jobs_started;
  return Reply::response();
}

Reply next_card(const Request &r, ReaderState &state) {
  auto &job = state.job;
  if (!job.running || r.block.size() != 6) return Reply::failure(error_code::kParametersError);
  ++job.cards_made;
  std::vector<uint8_t> card = le_bytes(job.cards_made, 4);
  card.insert(card.end(), r.block.begin(), r.block.end());
  for (uint8_t b : le_bytes(job.number, 2)) card.push_back(b);
  card.resize(kCardDataSize, 0);
  uint32_t x = seed(job);
  for (uint8_t &b : card) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b ^= static_cast<uint8_t>(x);
  }
  return Reply::response(0, 0, std::move(card));
}

Reply card_serial(const Request &, ReaderState &state) {
  if (!state.job.running) return Reply::failure(error_code::kParametersError);
  return Reply::response(0, 0, le_bytes(state.job.cards_made, 4));
}

Reply job_serials(const Request &, ReaderState &state) {
  std::vector<uint8_t> b = le_bytes(state.job.number, 2);
  b.push_back(state.job.jobs_started);
  b.insert(b.end(), state.job.salter_serial.begin(), state.job.salter_serial.end());
  return Reply::response(0, 0, std::move(b));
}

}  // namespace

void register_card_encryption(CommandTable &table) {
  table.add(0xA0, start_job);
  table.add(0xA1, next_card);
  table.add(0xA2, card_serial);
  table.add(0xA3, job_serials);
}

}  // namespace readersim
