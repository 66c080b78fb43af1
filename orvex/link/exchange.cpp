#include "exchange.h"

#include <cstring>

namespace orvex {

namespace {

constexpr uint8_t kCommandHeader = 0x55;
constexpr uint8_t kCommandTrailer = 0xAA;
constexpr uint8_t kAckHeader = 0xAC, kAckTrailer = 0xCA;
constexpr uint8_t kResponseHeader = 0xDE, kResponseTrailer = 0xED;
constexpr uint8_t kErrorHeader = 0xEC, kErrorTrailer = 0xCE;
// Every command starts after a purge and this pause, which lets the reader drop whatever an
// earlier, broken exchange left behind.
constexpr uint32_t kPauseBeforeCommandMs = 10;

bool is_response(const uint8_t *f) { return f[0] == kResponseHeader && f[2] == kResponseTrailer; }
bool is_acknowledgement(const uint8_t *f) { return f[0] == kAckHeader && f[2] == kAckTrailer; }

// An error frame carries a reader status; a zero there would read as success although the
// command failed, so it is a broken answer.
VEL_STATUS error_frame_status(const uint8_t *f) { return f[1] != 0 ? VEL_STATUS{f[1]} : VEL_STATUS{VEL_COMMUNICATION_ERROR}; }

// An answer that fails its checks may be the tail of an earlier answer, or cut short: the reader
// can still be sending.
VEL_STATUS broken_answer(VEL_HANDLE h) {
  h->line_unsettled = true;
  return VEL_COMMUNICATION_ERROR;
}

// The largest block toward the reader: its length travels in one byte.
constexpr uint32_t kLargestBlock = 255;

}  // namespace

bool TestAuthMode(uint8_t mode) { return mode == AUTH1A || mode == AUTH1B; }

VEL_STATUS InitialHandshaking(VEL_HANDLE h, uint8_t *frame, uint8_t *extension_length) {
  if (h == nullptr) return VEL_DEVICE_WRONG_HANDLE;
  const uint8_t code = frame[1];
  SettleLine(h);
  ErasePort(h);
  pause_ms(kPauseBeforeCommandMs);
  CalcChecksum(frame, kFrameSize);
  VEL_STATUS s = PortWrite(h, frame, kFrameSize);
  if (s != VEL_OK) return s;
  s = PortRead(h, frame, kFrameSize);
  if (s != VEL_OK) return s;
  if (!TestChecksum(frame, kFrameSize)) return broken_answer(h);
  if (frame[0] == kErrorHeader && frame[2] == kErrorTrailer) return error_frame_status(frame);
  if (frame[1] == code && (is_response(frame) || is_acknowledgement(frame))) {
    *extension_length = frame[3];
    return VEL_OK;
  }
  return broken_answer(h);
}

VEL_STATUS GetAndTestResponse(VEL_HANDLE h, uint8_t *buffer, uint8_t command_code) {
  if (h == nullptr) return VEL_DEVICE_WRONG_HANDLE;
  VEL_STATUS s = PortRead(h, buffer, kFrameSize);
  if (s != VEL_OK) return s;
  if (!TestChecksum(buffer, kFrameSize)) return broken_answer(h);
  // A final answer counts as an error frame on either marker alone.
  if (buffer[0] == kErrorHeader || buffer[2] == kErrorTrailer) return error_frame_status(buffer);
  if (is_response(buffer) && buffer[1] == command_code) return VEL_OK;
  return broken_answer(h);
}

Exchange::Exchange(VEL_HANDLE h, const Command &command)
    : handle_(h), code_(command.code), announced_(command.length) {
  std::memset(buffer_, 0, sizeof buffer_);
  buffer_[0] = kCommandHeader;
  buffer_[1] = command.code;
  buffer_[2] = kCommandTrailer;
  buffer_[3] = command.length;
  buffer_[4] = command.param0;
  buffer_[5] = command.param1;
}

VEL_STATUS Exchange::handshake() { return InitialHandshaking(handle_, buffer_, &answer_length_); }

VEL_STATUS Exchange::read_block(uint8_t n) {
  return take_block(n, PortRead(handle_, buffer_ + kFrameSize, n));
}

VEL_STATUS Exchange::take_block(uint8_t n, VEL_STATUS read) {
  if (read != VEL_OK) return read;
  if (!TestChecksum(buffer_ + kFrameSize, n)) return broken_answer(handle_);
  in_length_ = static_cast<uint8_t>(n - 1);
  return VEL_OK;
}

VEL_STATUS Exchange::block_in(Strict strict) {
  VEL_STATUS s = handshake();
  if (s != VEL_OK) return s;
  s = read_block(answer_length_);
  if (s != VEL_OK) return s;
  if (strict == Strict::Yes && !(is_response(buffer_) && buffer_[1] == code_)) return VEL_COMMUNICATION_ERROR;
  return VEL_OK;
}

VEL_STATUS Exchange::send_block(uint8_t n) {
  CalcChecksum(buffer_, n);
  return PortWrite(handle_, buffer_, n);
}

VEL_STATUS Exchange::send_pieces(std::initializer_list<Piece> pieces) {
  uint8_t block[kLargestBlock];
  uint32_t n = 0;
  for (const Piece &p : pieces) {
    if (p.count > kLargestBlock - 1 - n) return VEL_PARAMETERS_ERROR;
    if (p.count > 0) std::memcpy(block + n, p.bytes, p.count);
    n += p.count;
  }
  block[n] = checksum_of(GetChecksumFragment(0, block, n));
  return PortWrite(handle_, block, n + 1);
}

VEL_STATUS Exchange::final_answer() { return GetAndTestResponse(handle_, buffer_, code_); }

VEL_STATUS Exchange::read_checksummed(uint8_t *dest, uint32_t n) {
  VEL_STATUS s = n == 0 ? VEL_OK : PortRead(handle_, dest, n);
  if (s != VEL_OK) return s;
  uint8_t checksum = 0;
  s = PortRead(handle_, &checksum, 1);
  if (s != VEL_OK) return s;
  return checksum_of(GetChecksumFragment(0, dest, n)) == checksum ? VEL_OK : broken_answer(handle_);
}

VEL_STATUS Exchange::abandon(VEL_STATUS s) {
  if (handle_ != nullptr) handle_->line_unsettled = handle_->line_timed_out = true;
  return s;
}

VEL_STATUS Exchange::block_in_direct() {
  VEL_STATUS s = handshake();
  if (s != VEL_OK) return s;
  return read_block_direct(answer_length_);
}

VEL_STATUS Exchange::read_block_direct(uint8_t n) {
  return take_block(n, PortReadDirect(handle_, buffer_ + kFrameSize, n));
}

}  // namespace orvex
