#include "reader_open.h"

#include <cstring>

#include "link/workers.h"
#include "port.h"
#include "required.h"

namespace orvex {

ReaderRecord hnd_vel;

namespace {

constexpr uint8_t kLatencyMs = 2;
// The reader resets on an RTS pulse and needs the second pause to boot.
constexpr uint32_t kResetPulseMs = 100;
constexpr uint32_t kResetBootMs = 1000;
constexpr uint32_t kPauseBeforeSlowSpeedMs = 20;

// Port set-up after open; the statuses after the bit-mode reset are ORed together.
FT_STATUS ftdi_configure_hnd(FT_HANDLE ft, uint32_t baud_rate, uint32_t read_timeout_ms) {
  FT_SetBitMode(ft, 0, 0);
  FT_STATUS s = FT_ResetDevice(ft);
  s |= FT_Purge(ft, FT_PURGE_RX | FT_PURGE_TX);
  s |= FT_SetBaudRate(ft, baud_rate);
  s |= FT_SetTimeouts(ft, read_timeout_ms, kWriteTimeoutMs);
  s |= FT_SetDataCharacteristics(ft, FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE);
  s |= FT_SetFlowControl(ft, FT_FLOW_NONE, 0, 0);
  s |= FT_SetLatencyTimer(ft, kLatencyMs);
  return s;
}

enum class Reset { No, Yes };

VEL_STATUS ReaderOpenByIdxSpeed(int32_t index, uint32_t baud_rate, Reset reset, ReaderRecord *r) {
  r->opened = 0;
  if (FT_Open(index, &r->ft_handle) != FT_OK) {
    // No driver handle was made: keep none, so that nothing later closes a stale one.
    r->ft_handle = closed_handle();
    return VEL_READER_OPENING_ERROR;
  }
  r->line_unsettled = false;
  r->line_timed_out = false;
  if (ftdi_configure_hnd(r->ft_handle, baud_rate, kReadTimeoutMs) != FT_OK) {
    ReaderCloseHnd(r);
    return VEL_CAN_NOT_OPEN_READER;
  }
  VEL_STATUS s = reset == Reset::Yes ? ReaderResetHnd(r) : VEL_OK;
  uint32_t reader_type = 0;
  if (s == VEL_OK) s = GetReaderTypeHnd(r, &reader_type);
  if (s != VEL_OK) {
    ReaderCloseHnd(r);
    return s;
  }
  r->opened = 1;
  return VEL_OK;
}

VEL_STATUS test_reader_hw_version(ReaderRecord *r) {
  uint8_t major = 0, minor = 0;
  VEL_STATUS s = GetReaderHardwareVersionHnd(r, &major, &minor);
  if (s != VEL_OK) return s;
  return major == 1 && minor == 1 ? VEL_OK : VEL_READER_NOT_SUPPORTED;
}

// A record that holds no live driver handle is marked closed without asking the driver.
void mark_closed(ReaderRecord *r) {
  r->ft_handle = closed_handle();
  r->opened = 0;
  r->line_unsettled = false;
  r->line_timed_out = false;
}

}  // namespace

uint32_t getDevNum() {
  uint32_t count = 0;
  if (FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY) != FT_OK) return 0;
  return count;
}

VEL_STATUS ReaderOpenByFTDIIndex(int32_t index, ReaderRecord *r) {
  VEL_STATUS s = ReaderOpenByIdxSpeed(index, 250000, Reset::No, r);
  if (s != VEL_OK) s = ReaderOpenByIdxSpeed(index, 1000000, Reset::Yes, r);
  if (s != VEL_OK) {
    pause_ms(kPauseBeforeSlowSpeedMs);
    s = ReaderOpenByIdxSpeed(index, 125000, Reset::No, r);
    if (s != VEL_OK) {
      mark_closed(r);
      return s;
    }
  }
  s = test_reader_hw_version(r);
  if (s != VEL_OK) ReaderCloseHnd(r);
  return s;
}

void close_if_open(ReaderRecord *r) {
  if (r->opened) ReaderCloseHnd(r);
}

VEL_STATUS ReaderOpenHnd(VEL_HANDLE *hnd) {
  // Reused by every ReaderOpen and ReaderOpenM: a handle to it lasts until the next of them, which
  // closes the reader still open through it and leaves that handle showing the record's new state.
  static ReaderRecord record;
  if (VEL_STATUS s = require({hnd}); s != VEL_OK) return s;
  *hnd = nullptr;
  close_if_open(&record);
  const uint32_t count = getDevNum();
  for (uint32_t i = 0; i < count; ++i) {
    if (ReaderOpenByFTDIIndex(static_cast<int32_t>(i), &record) == VEL_OK) {
      *hnd = &record;
      return VEL_OK;
    }
  }
  mark_closed(&record);
  return VEL_READER_OPENING_ERROR;
}

VEL_STATUS ReaderResetHnd(VEL_HANDLE h) {
  if (h == nullptr) return VEL_DEVICE_WRONG_HANDLE;
  FT_STATUS s = FT_SetRts(h->ft_handle);
  if (s != FT_OK) return driver_failure(s);
  pause_ms(kResetPulseMs);
  s = FT_ClrRts(h->ft_handle);
  if (s != FT_OK) return driver_failure(s);
  pause_ms(kResetPulseMs);
  pause_ms(kResetBootMs);
  return VEL_OK;
}

VEL_STATUS ReaderCloseHnd(VEL_HANDLE h) {
  if (h == nullptr) return VEL_DEVICE_WRONG_HANDLE;
  const FT_STATUS s = FT_Close(h->ft_handle);
  mark_closed(h);
  if (s == FT_OK) return VEL_OK;
  return s == FT_INVALID_HANDLE ? VEL_READER_PORT_NOT_OPENED : VEL_CANT_CLOSE_READER_PORT;
}

}  // namespace orvex

using namespace orvex;

VEL_STATUS ORVEX_API ReaderOpen(void) {
  ReaderCloseHnd(&hnd_vel);
  VEL_HANDLE opened = nullptr;
  VEL_STATUS s = ReaderOpenHnd(&opened);
  if (s != VEL_OK) return s;
  // The port now belongs to the implicit reader alone; the record it was opened through keeps no
  // copy of its handle.
  hnd_vel = *opened;
  mark_closed(opened);
  return VEL_OK;
}

VEL_STATUS ORVEX_API ReaderOpenM(VEL_HANDLE *hnd) {
  return ReaderOpenHnd(hnd);
}
