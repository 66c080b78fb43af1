// Status text and the error detail store.
#include <cstdio>
#include <cstring>

#include "orvex/orvex.h"

namespace {

const char *status_name(VEL_STATUS status) {
  switch (status) {
#define ORVEX_STATUS_CASE(name, value) \
  case value:                          \
    return #name;
    ORVEX_STATUS_TABLE(ORVEX_STATUS_CASE)
#undef ORVEX_STATUS_CASE
    default:
      return "UNDEFINED ERROR";
  }
}

// Overwritten by every call; callers copy the text if they need it longer.
char return_status_string[512];

// Detail of the last error; nothing in the library fills it yet, so it reports length 0.
uint8_t _error[10000];
uint32_t _last_size;

}  // namespace

extern "C" {

char *ORVEX_API VEL_Status2String(VEL_STATUS status) {
  // The NDEF reads of a 4 KB card report a sector behind its second directory that failed as
  // 1000 + i (sectors 17 to 31) or 2000 + i (sectors 32 to 39), i being the sector less 17.
  const auto value = static_cast<int32_t>(status);
  if ((value >= 1000 && value <= 1014) || (value >= 2015 && value <= 2022)) {
    std::snprintf(return_status_string, sizeof return_status_string, "[0x%02X (%i)] NDEF SECTOR %i READ FAILED",
                  status, value, value % 1000 + 17);
    return return_status_string;
  }
  std::snprintf(return_status_string, sizeof return_status_string, "[0x%02X (%i)] %s", status,
                static_cast<int32_t>(status), status_name(status));
  return return_status_string;
}

// Returns no status, so a null pointer is simply not written through.
void ORVEX_API error_get(uint8_t *buffer, uint32_t *length) {
  if (_last_size > 0 && buffer != nullptr) std::memcpy(buffer, _error, _last_size);
  if (length != nullptr) *length = _last_size;
}

}  // extern "C"
