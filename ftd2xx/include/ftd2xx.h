/* The D2XX-shaped driver calls that the reader library uses, and nothing more.
 * libftd2xx.so implements them over Linux serial ports and in-process virtual devices;
 * on Windows the vendor's FTD2XX.dll answers the same calls. */
#ifndef ORVEX_FTD2XX_H
#define ORVEX_FTD2XX_H

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define FTAPI __stdcall
#else
#define FTAPI
#endif

#if defined(_WIN32)
#define FT_EXPORT
#else
#define FT_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t FT_STATUS;
typedef void *FT_HANDLE;

enum {
  FT_OK = 0,
  FT_INVALID_HANDLE = 1,
  FT_DEVICE_NOT_FOUND = 2,
  FT_DEVICE_NOT_OPENED = 3,
  FT_IO_ERROR = 4,
  FT_INVALID_PARAMETER = 6,
  FT_INVALID_BAUD_RATE = 7
};

/* FT_ListDevices flags */
#define FT_LIST_NUMBER_ONLY 0x80000000u
#define FT_LIST_BY_INDEX 0x40000000u
#define FT_OPEN_BY_SERIAL_NUMBER 1u
#define FT_OPEN_BY_DESCRIPTION 2u

/* FT_Purge mask */
#define FT_PURGE_RX 1u
#define FT_PURGE_TX 2u

/* FT_SetDataCharacteristics */
#define FT_BITS_8 8u
#define FT_STOP_BITS_1 0u
#define FT_PARITY_NONE 0u
#define FT_FLOW_NONE 0x0000u

/* libftd2xx.so (Linux) specifics, beyond what the reader library relies on:
 * - Device order: virtual devices (ftd2xx_virtual.h) in registration order, then FTDI ports found
 *   in sysfs (by USB path and interface), then the ports named in ORVEX_SERIAL_PORTS (colon-separated
 *   device paths; serial number = the path's base name, description = "Serial port <path>").
 *   The list is rebuilt on every count and every open.
 * - A device is open through one handle at a time; a second FT_Open gives FT_DEVICE_NOT_OPENED.
 * - Handles are opaque, never-reused values; a closed or unknown handle (e.g. all ones) gives
 *   FT_INVALID_HANDLE from every call.
 * - Timeouts before FT_SetTimeouts: 300 ms read, 300 ms write. A timeout of 0 does not wait: the
 *   call moves what it can at once (unlike the vendor driver, where 0 waits forever).
 * - A vanished or hung-up port is FT_IO_ERROR at once, never a time-out.
 * - FT_SetRts/FT_ClrRts fail with FT_IO_ERROR where the port has no modem lines (pseudo-terminals).
 * - FT_ResetDevice purges both directions; FT_SetBitMode accepts only mode 0 (reset).
 * - FT_SetFlowControl: FT_FLOW_NONE or 0x0100 (RTS/CTS); FT_SetDataCharacteristics: 7 or 8 bits,
 *   stop bits 0 (one) or 2 (two), parity 0 none, 1 odd, 2 even. */

/* Number only: arg1 -> uint32_t count. By index: arg1 = index cast to a pointer,
 * arg2 -> 64-byte buffer receiving the serial number or the description (cut to 63 characters). */
FT_EXPORT FT_STATUS FTAPI FT_ListDevices(void *arg1, void *arg2, uint32_t flags);
FT_EXPORT FT_STATUS FTAPI FT_Open(int32_t index, FT_HANDLE *handle);
FT_EXPORT FT_STATUS FTAPI FT_Close(FT_HANDLE handle);
FT_EXPORT FT_STATUS FTAPI FT_Read(FT_HANDLE handle, void *buffer, uint32_t count, uint32_t *done);
FT_EXPORT FT_STATUS FTAPI FT_Write(FT_HANDLE handle, void *buffer, uint32_t count, uint32_t *done);
FT_EXPORT FT_STATUS FTAPI FT_SetBaudRate(FT_HANDLE handle, uint32_t baud_rate);
FT_EXPORT FT_STATUS FTAPI FT_SetDataCharacteristics(FT_HANDLE handle, uint8_t word_length, uint8_t stop_bits,
                                                    uint8_t parity);
FT_EXPORT FT_STATUS FTAPI FT_SetFlowControl(FT_HANDLE handle, uint16_t flow_control, uint8_t xon, uint8_t xoff);
FT_EXPORT FT_STATUS FTAPI FT_SetTimeouts(FT_HANDLE handle, uint32_t read_timeout_ms, uint32_t write_timeout_ms);
FT_EXPORT FT_STATUS FTAPI FT_SetLatencyTimer(FT_HANDLE handle, uint8_t latency_ms);
FT_EXPORT FT_STATUS FTAPI FT_SetBitMode(FT_HANDLE handle, uint8_t mask, uint8_t mode);
FT_EXPORT FT_STATUS FTAPI FT_ResetDevice(FT_HANDLE handle);
FT_EXPORT FT_STATUS FTAPI FT_Purge(FT_HANDLE handle, uint32_t mask);
FT_EXPORT FT_STATUS FTAPI FT_SetRts(FT_HANDLE handle);
FT_EXPORT FT_STATUS FTAPI FT_ClrRts(FT_HANDLE handle);

#ifdef __cplusplus
}
#endif

#endif
