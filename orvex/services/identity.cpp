// Who the reader is, and its light and sound signal.
#include <cstring>

#include "link/byte_order.h"
#include "link/exchange.h"
#include "link/required.h"
#include "link/workers.h"

namespace orvex {
namespace {

constexpr Command kReaderType{0x10, 0, 0xAA, 0xCC};
constexpr Command kSerialNumber{0x11, 0, 0xAA, 0xCC};
constexpr Command kSerialDescription{0x40, 0, 0xAA, 0xCC};
constexpr Command kFirmwareVersion{0x29, 0, 0x00, 0x00};
constexpr Command kHardwareVersion{0x2A, 0, 0x00, 0x00};
constexpr Command kBuildNumber{0x2B, 0, 0x00, 0x00};
constexpr Command kUISignal{0x26, 0, 0x00, 0x00};

// The reader's 32-bit values come as the first four data bytes of the answer's block; a shorter
// block is a broken answer, not a value.
VEL_STATUS read_word(VEL_HANDLE h, const Command &command, uint32_t *out) {
  if (VEL_STATUS s = require({out}); s != VEL_OK) return s;
  Exchange x(h, command);
  VEL_STATUS s = x.block_in();
  if (s != VEL_OK) return s;
  if (x.in_length() < 4) return VEL_COMMUNICATION_ERROR;
  *out = le32(x.in_data());
  return VEL_OK;
}

// Values 0 and 1 of the answer; a one-value query passes no second output.
VEL_STATUS read_values(VEL_HANDLE h, const Command &command, uint8_t *value0, uint8_t *value1) {
  Exchange x(h, command);
  VEL_STATUS s = x.handshake();
  if (s != VEL_OK) return s;
  *value0 = x.value0();
  if (value1 != nullptr) *value1 = x.value1();
  return VEL_OK;
}

}  // namespace

VEL_STATUS GetReaderTypeHnd(VEL_HANDLE hnd, uint32_t *reader_type) {
  return read_word(hnd, kReaderType, reader_type);
}

VEL_STATUS GetReaderSerialNumberHnd(VEL_HANDLE hnd, uint32_t *serial_number) {
  return read_word(hnd, kSerialNumber, serial_number);
}

VEL_STATUS GetReaderSerialDescriptionHnd(VEL_HANDLE hnd, uint8_t *serial_description) {
  if (VEL_STATUS s = require({serial_description}); s != VEL_OK) return s;
  Exchange x(hnd, kSerialDescription);
  VEL_STATUS s = x.block_in();
  if (s != VEL_OK) return s;
  if (x.in_length() < 8) return VEL_COMMUNICATION_ERROR;
  std::memcpy(serial_description, x.in_data(), 8);
  return VEL_OK;
}

VEL_STATUS GetReaderHardwareVersionHnd(VEL_HANDLE hnd, uint8_t *version_major, uint8_t *version_minor) {
  if (VEL_STATUS s = require({version_major, version_minor}); s != VEL_OK) return s;
  return read_values(hnd, kHardwareVersion, version_major, version_minor);
}

VEL_STATUS GetReaderFirmwareVersionHnd(VEL_HANDLE hnd, uint8_t *version_major, uint8_t *version_minor) {
  if (VEL_STATUS s = require({version_major, version_minor}); s != VEL_OK) return s;
  return read_values(hnd, kFirmwareVersion, version_major, version_minor);
}

VEL_STATUS GetBuildNumberHnd(VEL_HANDLE hnd, uint8_t *build) {
  if (VEL_STATUS s = require({build}); s != VEL_OK) return s;
  return read_values(hnd, kBuildNumber, build, nullptr);
}

VEL_STATUS ReaderUISignalHnd(VEL_HANDLE hnd, uint8_t light_mode, uint8_t sound_mode) {
  Exchange x(hnd, kUISignal);
  x.set_param0(light_mode);
  x.set_param1(sound_mode);
  return x.handshake();
}

// The reader has no restart command; the call is kept for callers that expect it.
VEL_STATUS ReaderSoftRestartHnd(VEL_HANDLE) {
  return VEL_OK;
}

}  // namespace orvex
