// The reader's own settings: its operating mode, the 16-byte user data area, the card keys it
// stores and their lock, its clock, its password and the job identifier. Passwords (8 bytes) and
// keys (6 bytes) go to the reader unchanged; the reader judges them and refuses by an error frame.
#include <cstring>

#include "link/byte_order.h"
#include "link/exchange.h"
#include "link/record_exchange.h"
#include "link/required.h"
#include "link/workers.h"

namespace orvex {
namespace {

constexpr Command kReadMode{0x42, 0, 0xAA, 0xCC};
constexpr Command kWriteMode{0x43, 9, 0xAA, 0xCC};
constexpr Command kReadUserData{0x1B, 0, 0xAA, 0xCC};
constexpr Command kWriteUserData{0x1C, 17, 0xAA, 0xCC};
constexpr Command kKeyWrite{0x12, 7, 0x00, 0x00};
constexpr Command kKeysLock{0x27, 9, 0x00, 0x00};
constexpr Command kKeysUnlock{0x28, 9, 0x00, 0x00};
constexpr Command kReadClock{0x31, 0, 0xAA, 0xCC};
constexpr Command kWriteClock{0x32, 15, 0x00, 0x00};
constexpr Command kChangePassword{0x33, 17, 0x00, 0x00};
constexpr Command kJobId{0x36, 11, 0x00, 0x00};

constexpr uint8_t kUserDataSize = 16;
constexpr uint8_t kKeySize = 6;
constexpr uint8_t kPasswordSize = 8;
constexpr uint8_t kClockSize = 6;
constexpr uint8_t kJobIdSize = 2;
// The low three bits of the mode word name the mode.
constexpr uint8_t kModeBits = 0x07;

// A block-out exchange whose block, of the length the frame announced, is made of these parts in
// order; the bytes between the last part and the checksum are filler.
VEL_STATUS send_parts(VEL_HANDLE h, const Command &command, std::initializer_list<Piece> parts) {
  Exchange x(h, command);
  return x.block_out(BlockLength::Announced, [&](uint8_t *block, uint8_t) {
    for (const Piece &p : parts) {
      std::memcpy(block, p.bytes, p.count);
      block += p.count;
    }
  });
}

}  // namespace

VEL_STATUS GetReaderProModeHnd(VEL_HANDLE hnd, uint32_t *pro_mode, uint32_t *pro_mode_word) {
  if (VEL_STATUS s = require({pro_mode, pro_mode_word}); s != VEL_OK) return s;
  Exchange x(hnd, kReadMode);
  VEL_STATUS s = x.block_in();
  if (s != VEL_OK) return s;
  if (x.in_length() < 2) return VEL_COMMUNICATION_ERROR;
  *pro_mode = x.in_data()[0] & kModeBits;
  *pro_mode_word = le16(x.in_data());
  return VEL_OK;
}

VEL_STATUS SetReaderProModeHnd(VEL_HANDLE hnd, uint32_t pro_mode_word) {
  uint8_t word[2];
  put_le16(word, static_cast<uint16_t>(pro_mode_word));
  return write_record(hnd, kWriteMode, kWriteMode.param0, word, sizeof word);
}

// The serial description is set at the factory; the reader has no command to change it.
VEL_STATUS SetReaderSerialDescriptionHnd(VEL_HANDLE, const uint8_t *) {
  return VEL_COMMAND_NOT_SUPPORTED;
}

// The caller's area holds 16 bytes; a reader naming more would have them written past its end, so
// such a block is a broken answer and nothing is delivered.
VEL_STATUS ReadUserDataHnd(VEL_HANDLE hnd, uint8_t *user_data) {
  if (VEL_STATUS s = require({user_data}); s != VEL_OK) return s;
  Exchange x(hnd, kReadUserData);
  VEL_STATUS s = x.block_in_direct();
  if (s != VEL_OK) return s;
  if (x.in_length() > kUserDataSize) return VEL_COMMUNICATION_ERROR;
  std::memcpy(user_data, x.in_data(), x.in_length());
  return VEL_OK;
}

VEL_STATUS WriteUserDataHnd(VEL_HANDLE hnd, const uint8_t *user_data) {
  if (VEL_STATUS s = require({user_data}); s != VEL_OK) return s;
  return send_parts(hnd, kWriteUserData, {{user_data, kUserDataSize}});
}

VEL_STATUS ReaderKeyWriteHnd(VEL_HANDLE hnd, const uint8_t *key, uint8_t key_index) {
  if (VEL_STATUS s = require({key}); s != VEL_OK) return s;
  Command command = kKeyWrite;
  command.param0 = key_index;
  return send_parts(hnd, command, {{key, kKeySize}});
}

VEL_STATUS ReaderKeysLockHnd(VEL_HANDLE hnd, const uint8_t *password) {
  if (VEL_STATUS s = require({password}); s != VEL_OK) return s;
  return send_parts(hnd, kKeysLock, {{password, kPasswordSize}});
}

VEL_STATUS ReaderKeysUnlockHnd(VEL_HANDLE hnd, const uint8_t *password) {
  if (VEL_STATUS s = require({password}); s != VEL_OK) return s;
  return send_parts(hnd, kKeysUnlock, {{password, kPasswordSize}});
}

// The six clock bytes are the reader's own format, passed through unread in both directions.
VEL_STATUS GetReaderTimeHnd(VEL_HANDLE hnd, uint8_t *reader_time) {
  if (VEL_STATUS s = require({reader_time}); s != VEL_OK) return s;
  Exchange x(hnd, kReadClock);
  VEL_STATUS s = x.block_in_direct();
  if (s != VEL_OK) return s;
  if (x.in_length() < kClockSize) return VEL_COMMUNICATION_ERROR;
  std::memcpy(reader_time, x.in_data(), kClockSize);
  return VEL_OK;
}

VEL_STATUS SetReaderTimeHnd(VEL_HANDLE hnd, const uint8_t *password, const uint8_t *reader_time) {
  if (VEL_STATUS s = require({password, reader_time}); s != VEL_OK) return s;
  return send_parts(hnd, kWriteClock, {{password, kPasswordSize}, {reader_time, kClockSize}});
}

VEL_STATUS ChangeReaderPasswordHnd(VEL_HANDLE hnd, const uint8_t *old_password, const uint8_t *new_password) {
  if (VEL_STATUS s = require({old_password, new_password}); s != VEL_OK) return s;
  return send_parts(hnd, kChangePassword, {{old_password, kPasswordSize}, {new_password, kPasswordSize}});
}

VEL_STATUS ChangeReaderJobIdHnd(VEL_HANDLE hnd, const uint8_t *job_id, const uint8_t *password) {
  if (VEL_STATUS s = require({job_id, password}); s != VEL_OK) return s;
  return send_parts(hnd, kJobId, {{job_id, kJobIdSize}, {password, kPasswordSize}});
}

}  // namespace orvex
