// Driver transfers of one exchange and the protocol's pauses.
#pragma once

#include <cstdint>

#include "reader_record.h"

namespace orvex {

// A failed driver call is reported as 0xA0 bitwise-OR the driver's status.
inline VEL_STATUS driver_failure(FT_STATUS s) { return 0xA0u | s; }

// One driver write of exactly count bytes.
VEL_STATUS PortWrite(VEL_HANDLE h, const uint8_t *bytes, uint32_t count);
// Clears count bytes of buffer, then one driver read of exactly count bytes.
VEL_STATUS PortRead(VEL_HANDLE h, uint8_t *buffer, uint32_t count);
// One driver read of exactly count bytes into buffer as it stands.
VEL_STATUS PortReadDirect(VEL_HANDLE h, uint8_t *buffer, uint32_t count);
// Discards whatever either driver buffer holds; the outcome is not reported.
void ErasePort(VEL_HANDLE h);

void pause_ms(uint32_t ms);

}  // namespace orvex
