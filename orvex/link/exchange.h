// The one exchange engine: every command of the library is a template plus one of four patterns
// (plain, block-in, block-out, block-out-in) run through an Exchange.
//
// A command frame is 55 code AA length p0 p1 checksum; the reader answers with a 7-byte
// acknowledgement (AC code CA ...), response (DE code ED ...) or error frame (EC status CE ...),
// and either side may follow its frame with an extension block whose last byte is its checksum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "checksum.h"
#include "port.h"

namespace orvex {

inline constexpr uint8_t kFrameSize = 7;

// A command's template: code, the extension length the frame announces, default parameters.
struct Command {
  uint8_t code;
  uint8_t length;
  uint8_t param0;
  uint8_t param1;
};

// Sends a command frame (after the purge and 10 ms pause that open every command) and takes the
// first answer into the same 7 bytes.
VEL_STATUS InitialHandshaking(VEL_HANDLE h, uint8_t *frame, uint8_t *extension_length);
// Reads and judges the final answer of a block-out exchange into buffer.
VEL_STATUS GetAndTestResponse(VEL_HANDLE h, uint8_t *buffer, uint8_t command_code);
// True for the two MIFARE Classic authentication commands, key A (0x60) and key B (0x61).
bool TestAuthMode(uint8_t mode);

// Which length a block-out exchange writes: the one the command frame announced, or the one the
// reader's acknowledgement named.
enum class BlockLength { Announced, Acknowledged };
// A block-in exchange whose first answer must have been a response, not an acknowledgement.
enum class Strict { No, Yes };

struct Piece {
  const uint8_t *bytes;
  uint32_t count;
};

// One command's working buffer and the steps of its exchange. The buffer starts as the command's
// template followed by zeros; the first answer overwrites the frame, and an outgoing block is built
// over the same buffer, so block bytes a command leaves unnamed carry the answer just read.
class Exchange {
 public:
  Exchange(VEL_HANDLE h, const Command &command);

  void set_param0(uint8_t v) { buffer_[4] = v; }
  void set_param1(uint8_t v) { buffer_[5] = v; }

  // Plain exchange: the command frame and its first answer.
  VEL_STATUS handshake();
  uint8_t answer_length() const { return answer_length_; }
  uint8_t value0() const { return buffer_[4]; }
  uint8_t value1() const { return buffer_[5]; }

  // Block-in exchange: the first answer, then the block it announces, checksum tested. The block's
  // data bytes are in_data()[0 .. in_length()-1].
  VEL_STATUS block_in(Strict strict = Strict::No);
  const uint8_t *in_data() const { return buffer_ + kFrameSize; }
  uint8_t in_length() const { return in_length_; }

  // Block-out exchange: the first answer, a block filled by fill(block, length) and checksummed,
  // then the final answer.
  template <class Fill>
  VEL_STATUS block_out(BlockLength rule, Fill &&fill) {
    VEL_STATUS s = handshake();
    if (s != VEL_OK) return s;
    const uint8_t n = rule == BlockLength::Announced ? announced_ : answer_length_;
    if (n == 0) return abandon(VEL_COMMUNICATION_ERROR);
    fill(out_block(), n);
    s = send_block(n);
    if (s != VEL_OK) return s;
    return final_answer();
  }

  // Steps for workers that compose the patterns themselves.
  uint8_t *out_block() { return buffer_; }
  uint8_t announced_length() const { return announced_; }
  // Checksums block bytes 0 to n-2 into byte n-1 and writes the n bytes at once.
  VEL_STATUS send_block(uint8_t n);
  // Sends the pieces and their checksum byte as one block, in one driver write: a reader drops a
  // block whose bytes come with a pause between them.
  VEL_STATUS send_pieces(std::initializer_list<Piece> pieces);
  // Reads and judges the final answer; byte 3 of it is final_length().
  VEL_STATUS final_answer();
  uint8_t final_length() const { return buffer_[3]; }
  // Reads n data bytes into dest and then the checksum byte, as two reads.
  VEL_STATUS read_checksummed(uint8_t *dest, uint32_t n);
  // Reads one block of n bytes (data and checksum) behind the answer frame and tests it.
  VEL_STATUS read_block(uint8_t n);
  // Ends the exchange with status s while the reader may still be sending or waiting for a block:
  // the next command on the handle waits for the line to fall quiet first.
  VEL_STATUS abandon(VEL_STATUS s);

  // Block-in exchange whose block is taken by a direct driver read into the buffer as it stands,
  // as the reader's user data and clock are read.
  VEL_STATUS block_in_direct();
  // read_block by a direct driver read, without clearing the buffer first.
  VEL_STATUS read_block_direct(uint8_t n);

 private:
  // Judges a block of n bytes just read behind the answer frame, read being the read's status.
  VEL_STATUS take_block(uint8_t n, VEL_STATUS read);

  VEL_HANDLE handle_;
  uint8_t code_;
  uint8_t announced_;
  uint8_t answer_length_ = 0;
  uint8_t in_length_ = 0;
  // The answer frame, then up to 255 block bytes behind it.
  uint8_t buffer_[kFrameSize + 256 + 1];
};

}  // namespace orvex
