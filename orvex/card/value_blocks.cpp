// Value blocks: a signed 32-bit value and an address byte that the reader keeps on the card in the
// MIFARE Classic value layout. Only the value (least significant byte first) and the address byte
// travel; the reader builds and checks the 16-byte layout and increments or decrements on the card.
#include "card/common_exchange.h"
#include "link/byte_order.h"
#include "link/workers.h"

namespace orvex {
namespace {

constexpr uint8_t kValueRead = 0x1D, kValueWrite = 0x1E, kValueIncrement = 0x21, kValueDecrement = 0x22;
constexpr uint8_t kValueInSectorRead = 0x1F, kValueInSectorWrite = 0x20;
constexpr uint8_t kValueInSectorIncrement = 0x23, kValueInSectorDecrement = 0x24;
constexpr uint8_t kValueSize = 4;

VEL_STATUS read_value(VEL_HANDLE h, uint8_t code, int32_t *value, uint8_t *value_address, uint8_t b0,
                      uint8_t b1, uint8_t auth_mode, const KeyMode &key) {
  if (VEL_STATUS s = check_request(auth_mode, key, {value, value_address}); s != VEL_OK) return s;
  Exchange x(h, keyed_command(code, 0, auth_mode, key));
  uint8_t b[kValueSize];
  bool delivered = false;
  const VEL_STATUS s = CommonBlockRead(x, b, address_part(b0, b1, 0, 0, key), kValueSize + 1, &delivered);
  if (!delivered) return s;
  // With 115 the value is good but the block's address bytes disagree, so no address is reported.
  *value = static_cast<int32_t>(le32(b));
  if (s == VEL_OK) *value_address = x.value0();
  return s;
}

// A write, increment or decrement: the header, then the 4 bytes of the value or the amount.
VEL_STATUS send_value(VEL_HANDLE h, uint8_t code, uint32_t amount, uint8_t b0, uint8_t b1,
                      uint8_t value_address, uint8_t auth_mode, const KeyMode &key) {
  if (VEL_STATUS s = check_request(auth_mode, key); s != VEL_OK) return s;
  uint8_t b[kValueSize];
  put_le32(b, amount);
  Exchange x(h, keyed_command(code, kValueSize, auth_mode, key));
  return CommonBlockWrite(x, address_part(b0, b1, 0, value_address, key), b, kValueSize);
}

}  // namespace

VEL_STATUS ValueBlockReadHnd(VEL_HANDLE hnd, int32_t *value, uint8_t *value_address, uint8_t block_address,
                             uint8_t auth_mode, const KeyMode &key) {
  return read_value(hnd, kValueRead, value, value_address, block_address, 0, auth_mode, key);
}

VEL_STATUS ValueBlockInSectorReadHnd(VEL_HANDLE hnd, int32_t *value, uint8_t *value_address,
                                     uint8_t sector_address, uint8_t block_in_sector_address,
                                     uint8_t auth_mode, const KeyMode &key) {
  return read_value(hnd, kValueInSectorRead, value, value_address, block_in_sector_address, sector_address,
                    auth_mode, key);
}

VEL_STATUS ValueBlockWriteHnd(VEL_HANDLE hnd, int32_t value, uint8_t value_address, uint8_t block_address,
                              uint8_t auth_mode, const KeyMode &key) {
  return send_value(hnd, kValueWrite, static_cast<uint32_t>(value), block_address, 0, value_address,
                    auth_mode, key);
}

VEL_STATUS ValueBlockInSectorWriteHnd(VEL_HANDLE hnd, int32_t value, uint8_t value_address,
                                      uint8_t sector_address, uint8_t block_in_sector_address,
                                      uint8_t auth_mode, const KeyMode &key) {
  return send_value(hnd, kValueInSectorWrite, static_cast<uint32_t>(value), block_in_sector_address,
                    sector_address, value_address, auth_mode, key);
}

VEL_STATUS ValueBlockIncrementHnd(VEL_HANDLE hnd, uint32_t delta, uint8_t block_address, uint8_t auth_mode,
                                  const KeyMode &key) {
  return send_value(hnd, kValueIncrement, delta, block_address, 0, 0, auth_mode, key);
}

VEL_STATUS ValueBlockInSectorIncrementHnd(VEL_HANDLE hnd, uint32_t delta, uint8_t sector_address,
                                          uint8_t block_in_sector_address, uint8_t auth_mode,
                                          const KeyMode &key) {
  return send_value(hnd, kValueInSectorIncrement, delta, block_in_sector_address, sector_address, 0,
                    auth_mode, key);
}

VEL_STATUS ValueBlockDecrementHnd(VEL_HANDLE hnd, uint32_t delta, uint8_t block_address, uint8_t auth_mode,
                                  const KeyMode &key) {
  return send_value(hnd, kValueDecrement, delta, block_address, 0, 0, auth_mode, key);
}

VEL_STATUS ValueBlockInSectorDecrementHnd(VEL_HANDLE hnd, uint32_t delta, uint8_t sector_address,
                                          uint8_t block_in_sector_address, uint8_t auth_mode,
                                          const KeyMode &key) {
  return send_value(hnd, kValueInSectorDecrement, delta, block_in_sector_address, sector_address, 0,
                    auth_mode, key);
}

}  // namespace orvex
