// The reader's linear data space: byte ranges read and written in chunks, and the format of a whole
// card sector by sector.
#include <algorithm>
#include <cstring>

#include "card/common_exchange.h"
#include "link/byte_order.h"
#include "link/workers.h"

namespace orvex {
namespace {

constexpr uint8_t kLinearRead = 0x14, kLinearWrite = 0x15, kLinearFormat = 0x25;
// An answer block carries at most 184 data bytes and its checksum.
constexpr uint16_t kReadChunk = 184;
// A block toward the reader is at most 189 bytes: header, key, chunk and checksum.
constexpr uint16_t kLargestOutBlock = 189;
constexpr uint8_t kNewKeysSize = 2 * kKeySize;

AddressPart range(uint16_t address, uint16_t length, const KeyMode &key) {
  uint8_t header[4];
  put_le16(header, address);
  put_le16(header + 2, length);
  return address_part(header[0], header[1], header[2], header[3], key);
}

// An empty range needs no data buffer, but still a count of bytes done.
VEL_STATUS check_linear(uint8_t auth_mode, const KeyMode &key, const void *data, uint16_t length,
                        const uint16_t *bytes_done) {
  return check_request(auth_mode, key, {length == 0 ? bytes_done : data, bytes_done});
}

VEL_STATUS CommonLinearRead(VEL_HANDLE h, uint8_t *data, uint16_t address, uint16_t length,
                            uint16_t *bytes_done, uint8_t auth_mode, const KeyMode &key) {
  *bytes_done = 0;
  uint16_t remaining = length;
  // A length of 0 still makes one exchange, answered by a block that is its checksum alone.
  do {
    const uint16_t chunk = std::min(remaining, kReadChunk);
    Exchange x(h, keyed_command(kLinearRead, 0, auth_mode, key));
    VEL_STATUS s = SendReadRequest(x, range(address, chunk, key));
    if (s != VEL_OK) return s;
    if (x.final_length() != chunk + 1) return x.abandon(VEL_COMMUNICATION_ERROR);
    s = x.read_checksummed(data + *bytes_done, chunk);
    if (s != VEL_OK) return s;
    *bytes_done = static_cast<uint16_t>(*bytes_done + chunk);
    address = static_cast<uint16_t>(address + chunk);
    remaining = static_cast<uint16_t>(remaining - chunk);
  } while (remaining > 0);
  return VEL_OK;
}

VEL_STATUS CommonLinearWrite(VEL_HANDLE h, const uint8_t *data, uint16_t address, uint16_t length,
                             uint16_t *bytes_done, uint8_t auth_mode, const KeyMode &key) {
  *bytes_done = 0;
  const uint16_t overhead = kAddressHeaderSize + key.key_length() + 1;
  uint16_t remaining = length;
  do {
    const uint16_t chunk = remaining + overhead <= kLargestOutBlock ? remaining : kLargestOutBlock - overhead;
    Exchange x(h, keyed_command(kLinearWrite, static_cast<uint8_t>(chunk), auth_mode, key));
    const VEL_STATUS s =
        CommonBlockWrite(x, range(address, chunk, key), data + *bytes_done, static_cast<uint8_t>(chunk));
    if (s != VEL_OK) return s;
    *bytes_done = static_cast<uint16_t>(*bytes_done + chunk);
    address = static_cast<uint16_t>(address + chunk);
    remaining = static_cast<uint16_t>(remaining - chunk);
  } while (remaining > 0);
  return VEL_OK;
}

}  // namespace

VEL_STATUS LinearReadHnd(VEL_HANDLE hnd, uint8_t *linear_data, uint16_t linear_address,
                         uint16_t linear_length, uint16_t *bytes_done, uint8_t auth_mode,
                         const KeyMode &key) {
  if (VEL_STATUS s = check_linear(auth_mode, key, linear_data, linear_length, bytes_done); s != VEL_OK)
    return s;
  return CommonLinearRead(hnd, linear_data, linear_address, linear_length, bytes_done, auth_mode, key);
}

VEL_STATUS LinearWriteHnd(VEL_HANDLE hnd, const uint8_t *linear_data, uint16_t linear_address,
                          uint16_t linear_length, uint16_t *bytes_done, uint8_t auth_mode,
                          const KeyMode &key) {
  if (VEL_STATUS s = check_linear(auth_mode, key, linear_data, linear_length, bytes_done); s != VEL_OK)
    return s;
  return CommonLinearWrite(hnd, linear_data, linear_address, linear_length, bytes_done, auth_mode, key);
}

// The reader formats sector after sector and answers once, at the end or at the failure that
// stops it; parameter 0 of that answer counts the sectors it formatted, which the caller still
// learns after an authentication or write failure part-way through.
VEL_STATUS LinearFormatCardHnd(VEL_HANDLE hnd, const uint8_t *new_key_a, uint8_t data_access,
                               uint8_t trailer_access, uint8_t trailer_byte9, const uint8_t *new_key_b,
                               uint8_t *sectors_formatted, uint8_t auth_mode, const KeyMode &key) {
  if (VEL_STATUS s = check_request(auth_mode, key, {new_key_a, new_key_b, sectors_formatted}); s != VEL_OK)
    return s;
  uint8_t new_keys[kNewKeysSize];
  std::memcpy(new_keys, new_key_a, kKeySize);
  std::memcpy(new_keys + kKeySize, new_key_b, kKeySize);
  Exchange x(hnd, keyed_command(kLinearFormat, kNewKeysSize, auth_mode, key));
  const VEL_STATUS s = CommonBlockWrite(x, address_part(data_access, trailer_access, 0, trailer_byte9, key),
                                        new_keys, kNewKeysSize);
  const bool counted = s == VEL_OK || s == VEL_AUTH_ERROR || s == VEL_WRITING_ERROR;
  *sectors_formatted = counted ? x.value0() : 0;
  return s;
}

}  // namespace orvex
