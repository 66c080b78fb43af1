/*
 * Cuts the incoming byte stream into fixed-size command frames and, after expect_block, into one
 * block of the given size; bytes before a frame header are skipped, but only outside a block.
 */
#include "readersim/receiver.h"

namespace readersim {

std::optional<Receiver::Unit> Receiver::take(uint8_t byte) {
  if (block_size_ == 0 && buffer_.empty() && byte != kCommandHeader) return std::nullopt;
  buffer_.push_back(byte);
  const bool block = block_size_ != 0;
  if (buffer_.size() < (block ? block_size_ : kFrameSize)) return std::nullopt;
  Unit unit{block ? Unit::Kind::kBlock : Unit::Kind::kFrame, std::move(buffer_)};
  // Each finished unit returns the receiver to frame mode, so one expect_block covers exactly one
  // block.
  reset();
  return unit;
}

void Receiver::expect_block(std::size_t size) {
  buffer_.clear();
  block_size_ = size;
}

void Receiver::reset() {
  buffer_.clear();
  block_size_ = 0;
}

}  // namespace readersim
