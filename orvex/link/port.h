// Driver transfers of one exchange and the protocol's pauses.
#pragma once

#include <cstdint>

#include "reader_record.h"

namespace orvex {

// The driver's time limits, set when a reader is opened.
inline constexpr uint32_t kReadTimeoutMs = 1500;
inline constexpr uint32_t kWriteTimeoutMs = 1000;

// A failed driver call is reported as 0xA0 bitwise-OR the driver's status.
inline VEL_STATUS driver_failure(FT_STATUS s) { return 0xA0u | s; }

// One driver write of exactly count bytes. A failed or short transfer leaves the line unsettled.
VEL_STATUS PortWrite(VEL_HANDLE h, const uint8_t *bytes, uint32_t count);
// Clears count bytes of buffer, then one driver read of exactly count bytes.
VEL_STATUS PortRead(VEL_HANDLE h, uint8_t *buffer, uint32_t count);
// One driver read of exactly count bytes into buffer as it stands.
VEL_STATUS PortReadDirect(VEL_HANDLE h, uint8_t *buffer, uint32_t count);
// Discards whatever either driver buffer holds; the outcome is not reported.
void ErasePort(VEL_HANDLE h);

// After an exchange broke off, reads and drops bytes until the line has been quiet for a while
// (bounded), so that a late answer is never taken for the next command's own; then clears the
// mark. Does nothing on a settled line.
void SettleLine(VEL_HANDLE h);

void pause_ms(uint32_t ms);

}  // namespace orvex
