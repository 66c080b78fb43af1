#include "card/common_exchange.h"

#include <cstring>

namespace orvex {
namespace {

// The largest fixed-size answer block: a 16-byte card block and its checksum.
constexpr uint8_t kLargestAnswer = 17;

}  // namespace

AddressPart address_part(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3, const KeyMode &key) {
  AddressPart a{{b0, b1, b2, b3}, static_cast<uint8_t>(kAddressHeaderSize + key.key_length())};
  if (key.provided_key != nullptr) std::memcpy(a.bytes + kAddressHeaderSize, key.provided_key, kKeySize);
  return a;
}

VEL_STATUS check_request(uint8_t auth_mode, const KeyMode &key, std::initializer_list<const void *> buffers) {
  if (!TestAuthMode(auth_mode)) return VEL_PARAMETERS_ERROR;
  // Without its key a provided-key command would go out one key short under the provided-key mode.
  if (key.field == KeyMode::provided(nullptr).field && key.provided_key == nullptr)
    return VEL_PARAMETERS_ERROR;
  return require(buffers);
}

Command keyed_command(uint8_t code, uint8_t data_length, uint8_t auth_mode, const KeyMode &key) {
  const auto length = static_cast<uint8_t>(kAddressHeaderSize + key.key_length() + data_length + 1);
  return Command{code, length, key.param0(auth_mode), key.param1()};
}

namespace {

// The command frame and its first answer, then the address block. Any failure of the first
// answer is returned at once with nothing further sent.
VEL_STATUS send_address(Exchange &x, const AddressPart &address) {
  VEL_STATUS s = x.handshake();
  if (s != VEL_OK) return s;
  std::memcpy(x.out_block(), address.bytes, address.length);
  return x.send_block(static_cast<uint8_t>(address.length + 1));
}

}  // namespace

VEL_STATUS SendReadRequest(Exchange &x, const AddressPart &address) {
  VEL_STATUS s = send_address(x, address);
  if (s != VEL_OK) return s;
  return x.final_answer();
}

VEL_STATUS CommonBlockRead(Exchange &x, uint8_t *data, const AddressPart &address, uint8_t expected_length,
                           bool *delivered) {
  if (delivered != nullptr) *delivered = false;
  if (VEL_STATUS s = send_address(x, address); s != VEL_OK) return s;
  // Only the final answer may carry 115 with the data behind it.
  const VEL_STATUS answer = x.final_answer();
  if (answer != VEL_OK && answer != VEL_VALUE_BLOCK_ADDR_INVALID) return answer;
  if (x.final_length() != expected_length || expected_length > kLargestAnswer)
    return x.abandon(VEL_COMMUNICATION_ERROR);
  // The data reach the caller only once their checksum holds.
  uint8_t received[kLargestAnswer - 1];
  const auto n = static_cast<uint8_t>(expected_length - 1);
  const VEL_STATUS s = x.read_checksummed(received, n);
  if (s != VEL_OK) return s;
  std::memcpy(data, received, n);
  if (delivered != nullptr) *delivered = true;
  return answer;
}

VEL_STATUS CommonBlockWrite(Exchange &x, const AddressPart &address, const uint8_t *data,
                            uint8_t data_length) {
  VEL_STATUS s = x.handshake();
  if (s != VEL_OK) return s;
  s = x.send_pieces({{address.bytes, address.length}, {data, data_length}});
  if (s != VEL_OK) return s;
  return x.final_answer();
}

}  // namespace orvex
