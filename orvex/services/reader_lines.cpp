// The lock, relay and input/output lines of the reader model that has them, and the red light.
#include "link/exchange.h"
#include "link/record_exchange.h"
#include "link/required.h"
#include "link/workers.h"

namespace orvex {
namespace {

constexpr Command kLockOn{0x60, 0, 0x00, 0x00};
constexpr Command kRelayState{0x61, 0, 0x00, 0x00};
constexpr Command kIoState{0x62, 0, 0x00, 0x00};
constexpr Command kRedLight{0x71, 0, 0x00, 0x00};

// Both parameters are set before the handshake sends the frame, and the handshake's status is the
// whole result.
VEL_STATUS send_line(VEL_HANDLE h, const Command &command, uint8_t param0, uint8_t param1) {
  Exchange x(h, command);
  x.set_param0(param0);
  x.set_param1(param1);
  return x.handshake();
}

}  // namespace

// The 16-bit value is split low byte first: 0x1234 sends 0x34 as parameter 0 and 0x12 as parameter
// 1.
VEL_STATUS VelLamLockOnHnd(VEL_HANDLE hnd, uint16_t lock_value) {
  return send_line(hnd, kLockOn, static_cast<uint8_t>(lock_value), static_cast<uint8_t>(lock_value >> 8));
}

// Only parameter 0 carries the relay state; parameter 1 goes as 0.
VEL_STATUS VelLamRelayStateHnd(VEL_HANDLE hnd, uint8_t relay_state) {
  return send_line(hnd, kRelayState, relay_state, 0);
}

VEL_STATUS VelLamGetIoStateHnd(VEL_HANDLE hnd, uint8_t *io_state_0, uint8_t *io_state_1,
                               uint8_t *io_state_2) {
  if (VEL_STATUS s = require({io_state_0, io_state_1, io_state_2}); s != VEL_OK) return s;
  Exchange x(hnd, kIoState);
  // A three-byte record is asked for; on any failure the three outputs keep whatever they held
  // before the call.
  VEL_STATUS s = read_record(x, 3);
  if (s != VEL_OK) return s;
  *io_state_0 = x.in_data()[0];
  *io_state_1 = x.in_data()[1];
  *io_state_2 = x.in_data()[2];
  return VEL_OK;
}

// Like the relay, the light uses only parameter 0.
VEL_STATUS VelRedLightControlHnd(VEL_HANDLE hnd, uint8_t light_on) {
  return send_line(hnd, kRedLight, light_on, 0);
}

}  // namespace orvex
