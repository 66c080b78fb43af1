/*
 * Each block's last byte is its checksum, and both storing and testing it recompute that byte
 * through GetChecksum_local.
 */
#include "checksum.h"

namespace orvex {

uint8_t GetChecksumFragment(uint8_t accumulator, const uint8_t *bytes, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) accumulator ^= bytes[i];
  return accumulator;
}

uint8_t GetChecksum_local(const uint8_t *bytes, uint8_t n) {
  // The n - 1 leaves the checksum byte out; n == 0 is kept apart because n - 1u would wrap to a
  // huge count.
  return checksum_of(n == 0 ? 0 : GetChecksumFragment(0, bytes, n - 1u));
}

void CalcChecksum(uint8_t *bytes, uint8_t n) {
  if (n > 0) bytes[n - 1] = GetChecksum_local(bytes, n);
}

bool TestChecksum(const uint8_t *bytes, uint8_t n) { return n >= 1 && bytes[n - 1] == GetChecksum_local(bytes, n); }

}  // namespace orvex
