/* In-process devices of libftd2xx.so: a test or the simulated reader registers a device with
 * callbacks, and the driver calls list, open and drive it like a port. Not part of the reader
 * library's interface. */
#ifndef ORVEX_FTD2XX_VIRTUAL_H
#define ORVEX_FTD2XX_VIRTUAL_H

#include "ftd2xx.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FTV_DEVICE {
  void *context;
  const char *serial;      /* listed serial number, copied at registration (at most 63 chars) */
  const char *description; /* listed description, copied at registration (at most 63 chars) */
  /* The host writes count bytes; set *written and return a driver status. */
  FT_STATUS (*write)(void *context, const uint8_t *data, uint32_t count, uint32_t *written);
  /* The host asks for count bytes; deliver up to count bytes into data and set *done.
   * Fewer than count means the read timed out after timeout_ms (the device may return at once). */
  FT_STATUS (*read)(void *context, uint8_t *data, uint32_t count, uint32_t timeout_ms, uint32_t *done);
  /* Receive (1) and/or transmit (2) buffers are discarded. */
  void (*purge)(void *context, uint32_t mask);
  /* RTS raised (level 1) or lowered (level 0). */
  FT_STATUS (*set_rts)(void *context, int level);
  /* A new line speed; the device may refuse it with a driver status. */
  FT_STATUS (*set_baud_rate)(void *context, uint32_t baud_rate);
} FTV_DEVICE;

/* Callbacks run on the thread of the FT_* call, without any driver lock held; a null callback
 * is a no-op that succeeds (a null write accepts all bytes, a null read delivers none).
 * FT_ResetDevice reaches the device as purge(3). The other settings (data characteristics, flow
 * control, latency timer, bit mode, timeouts) are checked but not passed on. Like a port, a
 * device is open through one handle at a time. */

/* Registers a device; it is listed before every serial port, in registration order.
 * Returns its id (>= 0), or -1 when the table (16 devices) is full. Any callback may be null. */
FT_EXPORT int FTV_Register(const FTV_DEVICE *device);
/* The device vanishes, as an unplugged reader does: it is no longer listed, and handles still
 * open on it fail every call with FT_IO_ERROR until closed. Returns once callbacks already
 * running on the device have returned (except one on the calling thread: a callback may
 * unregister its own device), so the context may be freed afterwards. Ids are never reused. */
FT_EXPORT void FTV_Unregister(int id);

#ifdef __cplusplus
}
#endif

#endif
