#include "port.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace orvex {

namespace {

// After a broken answer the rest of it follows at once: a line silent this long carries nothing
// more of it.
constexpr uint32_t kQuietMs = 250;
// After a time-out the reader may still be working on the command and answer late, and a reader
// left waiting for a block drops it only after its own receive time-out: a line silent this long
// after one carries nothing more of it. Answers later than the read time-out plus this are not
// told from the next command's own (the protocol numbers nothing).
constexpr uint32_t kQuietAfterTimeoutMs = 1000;
// A line that never falls quiet (a babbling device) is given up on after this long; the exchange
// that follows then fails on its own.
constexpr uint32_t kMostSettleMs = 2 * kReadTimeoutMs;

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
  const VEL_STATUS result = judge_transfer(s, written, count);
  if (result != VEL_OK) h->line_unsettled = true;
  return result;
}

VEL_STATUS PortRead(VEL_HANDLE h, uint8_t *buffer, uint32_t count) {
  if (h == nullptr) return VEL_DEVICE_WRONG_HANDLE;
  std::memset(buffer, 0, count);
  return PortReadDirect(h, buffer, count);
}

VEL_STATUS PortReadDirect(VEL_HANDLE h, uint8_t *buffer, uint32_t count) {
  if (h == nullptr) return VEL_DEVICE_WRONG_HANDLE;
  uint32_t got = 0;
  FT_STATUS s = FT_Read(h->ft_handle, buffer, count, &got);
  const VEL_STATUS result = judge_transfer(s, got, count);
  if (result != VEL_OK) h->line_unsettled = true;
  if (result == VEL_COMMUNICATION_BREAK) h->line_timed_out = true;
  return result;
}

void ErasePort(VEL_HANDLE h) { FT_Purge(h->ft_handle, FT_PURGE_RX | FT_PURGE_TX); }

void SettleLine(VEL_HANDLE h) {
  if (!h->line_unsettled) return;
  h->line_unsettled = false;
  const uint32_t quiet = h->line_timed_out ? kQuietAfterTimeoutMs : kQuietMs;
  h->line_timed_out = false;
  if (FT_SetTimeouts(h->ft_handle, quiet, kWriteTimeoutMs) != FT_OK) return;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(kMostSettleMs);
  uint8_t stale[64];
  uint32_t got = 0;
  while (FT_Read(h->ft_handle, stale, sizeof stale, &got) == FT_OK && got > 0 &&
         std::chrono::steady_clock::now() < give_up) {
  }
  FT_SetTimeouts(h->ft_handle, kReadTimeoutMs, kWriteTimeoutMs);
}

void pause_ms(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace orvex
