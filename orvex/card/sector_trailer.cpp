// Writing a sector trailer, the block that holds a sector's two keys and its access conditions:
// composed by the reader from keys and four 3-bit conditions, or stored as 16 raw bytes.
#include <cstring>

#include "card/common_exchange.h"
#include "link/workers.h"

namespace orvex {
namespace {

constexpr uint8_t kTrailerWrite = 0x1A, kTrailerWriteUnsafe = 0x2F;
constexpr uint8_t kTrailerSize = 16;

VEL_STATUS write_trailer(VEL_HANDLE h, uint8_t code, uint8_t addressing_mode, uint8_t trailer_address,
                         uint8_t byte3, const uint8_t *data, uint8_t auth_mode, const KeyMode &key) {
  Exchange x(h, keyed_command(code, kTrailerSize, auth_mode, key));
  return CommonBlockWrite(x, address_part(trailer_address, 0, addressing_mode, byte3, key), data,
                          kTrailerSize);
}

}  // namespace

VEL_STATUS SectorTrailerWriteHnd(VEL_HANDLE hnd, uint8_t addressing_mode, uint8_t trailer_address,
                                 const uint8_t *new_key_a, uint8_t block0_access, uint8_t block1_access,
                                 uint8_t block2_access, uint8_t trailer_access, uint8_t trailer_byte9,
                                 const uint8_t *new_key_b, uint8_t auth_mode, const KeyMode &key) {
  if (VEL_STATUS s = check_request(auth_mode, key, {new_key_a, new_key_b}); s != VEL_OK) return s;
  // Key A, the four access conditions in block order, key B; the reader encodes the conditions.
  uint8_t data[kTrailerSize];
  std::memcpy(data, new_key_a, kKeySize);
  data[6] = block0_access;
  data[7] = block1_access;
  data[8] = block2_access;
  data[9] = trailer_access;
  std::memcpy(data + 10, new_key_b, kKeySize);
  return write_trailer(hnd, kTrailerWrite, addressing_mode, trailer_address, trailer_byte9, data, auth_mode,
                       key);
}

VEL_STATUS SectorTrailerWriteUnsafeHnd(VEL_HANDLE hnd, uint8_t addressing_mode, uint8_t trailer_address,
                                       const uint8_t *trailer_bytes, uint8_t auth_mode, const KeyMode &key) {
  if (VEL_STATUS s = check_request(auth_mode, key, {trailer_bytes}); s != VEL_OK) return s;
  return write_trailer(hnd, kTrailerWriteUnsafe, addressing_mode, trailer_address, 0, trailer_bytes,
                       auth_mode, key);
}

}  // namespace orvex
