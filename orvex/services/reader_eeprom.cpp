// The reader's EEPROM: at most 128 bytes per call at a 32-bit address; a write carries the
// reader's password. Larger transfers are the caller's to split.
#include <cstring>

#include "link/byte_order.h"
#include "link/exchange.h"
#include "link/required.h"
#include "link/workers.h"

namespace orvex {
namespace {

constexpr uint8_t kEepromRead = 0x34, kEepromWrite = 0x35;
constexpr uint32_t kMaxTransfer = 128;
constexpr uint8_t kPasswordSize = 8;
// Address and size open every EEPROM block.
constexpr uint8_t kHeaderSize = 8;

uint8_t *put_header(uint8_t *block, uint32_t address, uint32_t size) {
  put_le32(block, address);
  put_le32(block + 4, size);
  return block + kHeaderSize;
}

}  // namespace

// The request block carries, where a write has its data, the bytes the caller's destination holds
// at the call: the reader ignores them.
VEL_STATUS ReaderEepromReadHnd(VEL_HANDLE hnd, uint8_t *data, uint32_t address, uint32_t size) {
  if (VEL_STATUS s = require({data}); s != VEL_OK) return s;
  if (size > kMaxTransfer) return VEL_MAX_SIZE_EXCEEDED;
  Exchange x(hnd, Command{kEepromRead, static_cast<uint8_t>(size + kHeaderSize + 1), 0x00, 0x00});
  VEL_STATUS s = x.block_out(BlockLength::Announced, [&](uint8_t *block, uint8_t) {
    std::memcpy(put_header(block, address, size), data, size);
  });
  if (s != VEL_OK) return s;
  if (x.final_length() != size + 1) return x.abandon(VEL_COMMUNICATION_ERROR);
  s = x.read_block_direct(static_cast<uint8_t>(size + 1));
  if (s != VEL_OK) return s;
  std::memcpy(data, x.in_data(), size);
  return VEL_OK;
}

VEL_STATUS ReaderEepromWriteHnd(VEL_HANDLE hnd, const uint8_t *data, uint32_t address, uint32_t size,
                                const uint8_t *password) {
  if (VEL_STATUS s = require({data, password}); s != VEL_OK) return s;
  if (size > kMaxTransfer) return VEL_MAX_SIZE_EXCEEDED;
  Exchange x(hnd,
             Command{kEepromWrite, static_cast<uint8_t>(size + kHeaderSize + kPasswordSize + 1), 0x00, 0x00});
  return x.block_out(BlockLength::Announced, [&](uint8_t *block, uint8_t) {
    uint8_t *p = put_header(block, address, size);
    std::memcpy(p, password, kPasswordSize);
    std::memcpy(p + kPasswordSize, data, size);
  });
}

}  // namespace orvex
