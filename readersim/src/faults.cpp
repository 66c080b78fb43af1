/*
 * Holds the reply faults the operator arms, and applies them while answers are built. Each fault
 * is an optional Armed holding its Times and, for truncate and error, a value. take uses a fault
 * up when it is kOnce and leaves a kAlways fault armed. The baud filter is a plain optional rate
 * with no Times.
 */
#include "readersim/faults.h"

#include "readersim/frame.h"

namespace readersim {

void Faults::silence(Times times) {
  silence_ = Armed{times};
}
void Faults::answer_only_at(uint32_t baud_rate) {
  only_baud_rate_ = baud_rate;
}
void Faults::truncate(std::size_t bytes, Times times) {
  truncate_ = Armed{times, bytes};
}
void Faults::corrupt_frame_checksum(Times times) {
  corrupt_frame_ = Armed{times};
}
void Faults::corrupt_block_checksum(Times times) {
  corrupt_block_ = Armed{times};
}
void Faults::wrong_echo(Times times) {
  wrong_echo_ = Armed{times};
}
void Faults::answer_error(uint8_t code, Times times) {
  error_ = Armed{times, code};
}
// Assigning a default Faults disarms every fault in one step.
void Faults::clear() {
  *this = Faults();
}

bool Faults::any() const {
  return silence_ || only_baud_rate_ || truncate_ || corrupt_frame_ || corrupt_block_ || wrong_echo_ ||
         error_;
}

// Reports whether the fault is armed, and disarms it when it was armed for one use only.
bool Faults::take(std::optional<Armed> &fault) {
  if (!fault) return false;
  if (fault->times == Times::kOnce) fault.reset();
  return true;
}

bool Faults::hears_at(uint32_t baud_rate) const {
  return !only_baud_rate_ || *only_baud_rate_ == baud_rate;
}

bool Faults::take_silence() {
  return take(silence_);
}

std::optional<uint8_t> Faults::take_error() {
  if (!error_) return std::nullopt;
  // The code is read before take, because take may reset error_.
  auto code = static_cast<uint8_t>(error_->value);
  take(error_);
  return code;
}

// The answer must hold at least seven bytes. A wrong echo flips bit 0 of byte 1 and recomputes the
// checksum at byte 6, so the frame still checks; a frame-checksum fault flips byte 6 afterwards.
// Block corruption flips only the last byte, and only when a block is attached. A once truncate is
// used up only when it actually shortens the answer, so a limit of 10 on a 7-byte answer stays
// armed.
void Faults::shape(std::vector<uint8_t> &answer, std::size_t block_size) {
  const bool echoes = answer[0] == kAckHeader || answer[0] == kResponseHeader;
  if (echoes && take(wrong_echo_)) {
    answer[1] ^= 0x01;
    answer[6] = checksum(std::span(answer).first(6));
  }
  if (take(corrupt_frame_)) answer[6] ^= 0xFF;
  if (block_size != 0 && take(corrupt_block_)) answer.back() ^= 0xFF;
  if (truncate_ && truncate_->value < answer.size()) {
    answer.resize(truncate_->value);
    take(truncate_);
  }
}

}  // namespace readersim
