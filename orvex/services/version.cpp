#include "orvex/orvex.h"

// Library version 3.4.3, most significant non-zero byte first.
uint32_t ORVEX_API GetDllVersion(void) { return 0x00030403; }
