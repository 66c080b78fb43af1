/* The public header as a strict C compiler sees it: every enumerator fits an int. */
#include "orvex/orvex.h"

int main(void) {
  VEL_STATUS unsupported = MAX_VEL_STATUS;
  return unsupported == 0xFFFFFFFFu && VEL_DEVICE_ALREADY_CLOSED == 0x103 ? 0 : 1;
}
