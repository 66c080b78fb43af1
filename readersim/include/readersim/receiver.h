// The firmware's receive side: cuts the byte stream into command frames and announced blocks,
// whatever pieces the bytes arrive in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "readersim/frame.h"

namespace readersim {

class Receiver {
 public:
  struct Unit {
    enum class Kind { kFrame, kBlock };
    Kind kind;
    std::vector<uint8_t> bytes;
  };

  // Takes one byte; returns a frame or block once its last byte has arrived. While waiting for a
  // frame, bytes before a frame header are line noise and are skipped.
  std::optional<Unit> take(uint8_t byte);
  // The next `size` bytes are a block (after the reader acknowledged a frame announcing one).
  void expect_block(std::size_t size);
  // Back to waiting for a frame; anything partial is dropped.
  void reset();
  // Whether a frame has begun arriving or a block is awaited.
  bool busy() const { return !buffer_.empty() || block_size_ != 0; }

 private:
  std::vector<uint8_t> buffer_;
  std::size_t block_size_ = 0;  // 0: waiting for a frame
};

}  // namespace readersim
