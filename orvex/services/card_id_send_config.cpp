// The configuration under which the reader sends card identifiers on its own: two flags, two bytes
// and a 32-bit value, guarded by a checksum of their own inside the block.
#include "link/byte_order.h"
#include "link/checksum.h"
#include "link/exchange.h"
#include "link/record_exchange.h"
#include "link/required.h"
#include "link/workers.h"

namespace orvex {
namespace {

constexpr Command kSetConfig{0x3D, 8, 0x00, 0x00};
constexpr Command kGetConfig{0x3E, 0, 0x00, 0x00};
constexpr uint8_t kFlagA = 0x01, kFlagB = 0x02;
// Flags, the two bytes, the value, and the configuration checksum, as the reader returns them.
constexpr uint8_t kStoredSize = 8;

}  // namespace

// The configuration checksum covers the flags, sent as parameter 0, and the six bytes before it.
VEL_STATUS SetAsyncCardIdSendConfigHnd(VEL_HANDLE hnd, uint8_t config_flag_a, uint8_t config_flag_b,
                                       uint8_t config_byte_a, uint8_t config_byte_b, uint32_t config_value) {
  const auto flags =
      static_cast<uint8_t>((config_flag_a != 0 ? kFlagA : 0) | (config_flag_b != 0 ? kFlagB : 0));
  uint8_t record[7] = {config_byte_a, config_byte_b};
  put_le32(record + 2, config_value);
  record[6] = checksum_of(GetChecksumFragment(flags, record, 6));
  return write_record(hnd, kSetConfig, flags, record, sizeof record);
}

// The outputs are written once the block itself is sound; a configuration checksum that does not
// match is then reported as VEL_CHKSUM_ERROR with them in place, so the caller sees what the reader holds.
VEL_STATUS GetAsyncCardIdSendConfigHnd(VEL_HANDLE hnd, uint8_t *config_flag_a, uint8_t *config_flag_b,
                                       uint8_t *config_byte_a, uint8_t *config_byte_b,
                                       uint32_t *config_value) {
  if (VEL_STATUS s = require({config_flag_a, config_flag_b, config_byte_a, config_byte_b, config_value});
      s != VEL_OK)
    return s;
  Exchange x(hnd, kGetConfig);
  VEL_STATUS s = read_record(x, kStoredSize);
  if (s != VEL_OK) return s;
  const uint8_t *b = x.in_data();
  *config_flag_a = (b[0] & kFlagA) != 0 ? 1 : 0;
  *config_flag_b = (b[0] & kFlagB) != 0 ? 1 : 0;
  *config_byte_a = b[1];
  *config_byte_b = b[2];
  *config_value = le32(b + 3);
  return GetChecksum_local(b, kStoredSize) == b[kStoredSize - 1] ? VEL_OK : VEL_CHKSUM_ERROR;
}

}  // namespace orvex
