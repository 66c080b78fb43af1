#include "port.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace orvex {

namespace {

// Both directions map alike: a driver status, or a count other than asked (a reader that did
// not answer within the driver's timeout).
VEL_STATUS judge_transfer(FT_STATUS s, uint32_t moved, uint32_t asked) {
  if (s != FT_OK) return driver_failure(s);
  return moved == asked ? VEL_OK : VEL_COMMUNICATION_BREAK;
}

}  // namespace

VEL_STATUS PortWrite(VEL_HANDLE h, const uint8_t *bytes, uint32_t count) {
  if (h == nullptr) return VEL_DEVICE_WRONG_HANDLE;
  uint32_t written = 0;
  FT_STATUS s = FT_Write(h->ft_handle, const_cast<uint8_t *>(bytes), count, &written);
  return judge_transfer(s, written, count);
}

VEL_STATUS PortRead(VEL_HANDLE h, uint8_t *buffer, uint32_t count) {
  if (h == nullptr) return VEL_DEVICE_WRONG_HANDLE;
  std::memset(buffer, 0, count);
  uint32_t got = 0;
  FT_STATUS s = FT_Read(h->ft_handle, buffer, count, &got);
  return judge_transfer(s, got, count);
}

VEL_STATUS PortReadDirect(VEL_HANDLE h, uint8_t *buffer, uint32_t count) {
  if (h == nullptr) return VEL_DEVICE_WRONG_HANDLE;
  uint32_t got = 0;
  FT_STATUS s = FT_Read(h->ft_handle, buffer, count, &got);
  return judge_transfer(s, got, count);
}

void ErasePort(VEL_HANDLE h) { FT_Purge(h->ft_handle, FT_PURGE_RX | FT_PURGE_TX); }

void pause_ms(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace orvex
