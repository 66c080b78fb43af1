// Which card lies in the reader's field: its type byte, and its serial or whole UID.
#include <cstring>

#include "link/byte_order.h"
#include "link/exchange.h"
#include "link/required.h"
#include "link/workers.h"

namespace orvex {
namespace {

constexpr Command kCardId{0x13, 0, 0xAA, 0xCC};
constexpr Command kCardIdEx{0x2C, 0, 0xAA, 0xCC};
constexpr Command kCardType{0x3C, 0, 0x00, 0x00};
constexpr uint8_t kMaxUidSize = 10;

}  // namespace

VEL_STATUS GetCardIdHnd(VEL_HANDLE hnd, uint8_t *card_type, uint32_t *card_serial) {
  if (VEL_STATUS s = require({card_type, card_serial}); s != VEL_OK) return s;
  Exchange x(hnd, kCardId);
  VEL_STATUS s = x.block_in();
  if (s != VEL_OK) return s;
  // Four serial bytes are needed; fewer would hand out bytes the reader never sent.
  if (x.in_length() < 4) return VEL_COMMUNICATION_ERROR;
  const uint8_t *b = x.in_data();
  *card_type = x.value0();
  *card_serial = le32(b);
  return VEL_OK;
}

VEL_STATUS GetCardIdExHnd(VEL_HANDLE hnd, uint8_t *card_type, uint8_t *uid, uint8_t *uid_size) {
  if (VEL_STATUS s = require({card_type, uid, uid_size}); s != VEL_OK) return s;
  Exchange x(hnd, kCardIdEx);
  VEL_STATUS s = x.block_in();
  if (s != VEL_OK) return s;
  const uint8_t size = x.value1();
  if (size > kMaxUidSize) return VEL_BUFFER_OVERFLOW;
  // A card has a UID of at least one byte, and one longer than the block that carried it would be
  // made up of filler.
  if (size == 0 || size > x.in_length()) return VEL_COMMUNICATION_ERROR;
  *card_type = x.value0();
  *uid_size = size;
  std::memset(uid, 0, kMaxUidSize);
  std::memcpy(uid, x.in_data(), size);
  return VEL_OK;
}

VEL_STATUS GetKestraCardTypeHnd(VEL_HANDLE hnd, uint8_t *card_type) {
  if (VEL_STATUS s = require({card_type}); s != VEL_OK) return s;
  Exchange x(hnd, kCardType);
  VEL_STATUS s = x.handshake();
  if (s != VEL_OK) return s;
  *card_type = x.value0();
  return VEL_OK;
}

}  // namespace orvex
