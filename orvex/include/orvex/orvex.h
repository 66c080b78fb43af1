/* Orvex: the desk reader's C interface.
 *
 * Every reader or card operation exists twice: a single-reader form that works on the reader
 * opened by ReaderOpen, and a handle form (suffix M, MM for four anticollision calls) that takes
 * the reader handle first. Every call returns a VEL_STATUS, 0 on success, and writes its outputs
 * only on success unless its description says otherwise. Callers serialise calls per reader. */
#ifndef ORVEX_ORVEX_H
#define ORVEX_ORVEX_H

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define ORVEX_API __stdcall
#else
#define ORVEX_API
#endif

/* Exported names are listed in a module-definition file on Windows; elsewhere everything but the
 * declarations below stays hidden. */
#if defined(_WIN32) || !defined(__GNUC__)
#define ORVEX_EXPORT
#else
#define ORVEX_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Status values: one table gives the enumeration here and the names VEL_Status2String shows. */
#define ORVEX_STATUS_TABLE(X)                           \
  X(VEL_OK, 0x00)                                       \
  X(VEL_COMMUNICATION_ERROR, 0x01)                      \
  X(VEL_CHKSUM_ERROR, 0x02)                             \
  X(VEL_READING_ERROR, 0x03)                            \
  X(VEL_WRITING_ERROR, 0x04)                            \
  X(VEL_BUFFER_OVERFLOW, 0x05)                          \
  X(VEL_MAX_ADDRESS_EXCEEDED, 0x06)                     \
  X(VEL_MAX_KEY_INDEX_EXCEEDED, 0x07)                   \
  X(VEL_NO_CARD, 0x08)                                  \
  X(VEL_COMMAND_NOT_SUPPORTED, 0x09)                    \
  X(VEL_FORBIDEN_DIRECT_WRITE_IN_SECTOR_TRAILER, 0x0A)  \
  X(VEL_ADDRESSED_BLOCK_IS_NOT_SECTOR_TRAILER, 0x0B)    \
  X(VEL_WRONG_ADDRESS_MODE, 0x0C)                       \
  X(VEL_WRONG_ACCESS_BITS_VALUES, 0x0D)                 \
  X(VEL_AUTH_ERROR, 0x0E)                               \
  X(VEL_PARAMETERS_ERROR, 0x0F)                         \
  X(VEL_MAX_SIZE_EXCEEDED, 0x10)                        \
  X(VEL_COMMUNICATION_BREAK, 0x50)                      \
  X(VEL_NO_MEMORY_ERROR, 0x51)                          \
  X(VEL_CAN_NOT_OPEN_READER, 0x52)                      \
  X(VEL_READER_NOT_SUPPORTED, 0x53)                     \
  X(VEL_READER_OPENING_ERROR, 0x54)                     \
  X(VEL_READER_PORT_NOT_OPENED, 0x55)                   \
  X(VEL_CANT_CLOSE_READER_PORT, 0x56)                   \
  X(VEL_WRITE_VERIFICATION_ERROR, 0x70)                 \
  X(VEL_BUFFER_SIZE_EXCEEDED, 0x71)                     \
  X(VEL_VALUE_BLOCK_INVALID, 0x72)                      \
  X(VEL_VALUE_BLOCK_ADDR_INVALID, 0x73)                 \
  X(VEL_VALUE_BLOCK_MANIPULATION_ERROR, 0x74)           \
  X(VEL_WRONG_UI_MODE, 0x75)                            \
  X(VEL_KEYS_LOCKED, 0x76)                              \
  X(VEL_KEYS_UNLOCKED, 0x77)                            \
  X(VEL_WRONG_PASSWORD, 0x78)                           \
  X(VEL_CAN_NOT_LOCK_DEVICE, 0x79)                      \
  X(VEL_CAN_NOT_UNLOCK_DEVICE, 0x7A)                    \
  X(VEL_DEVICE_EEPROM_BUSY, 0x7B)                       \
  X(VEL_RTC_SET_ERROR, 0x7C)                            \
  X(VEL_WRONG_NDEF_CARD_FORMAT, 0x80)                   \
  X(VEL_NDEF_MESSAGE_NOT_FOUND, 0x81)                   \
  X(VEL_NDEF_UNSUPPORTED_CARD_TYPE, 0x82)               \
  X(VEL_NDEF_CARD_FORMAT_ERROR, 0x83)                   \
  X(VEL_MAD_NOT_ENABLED, 0x84)                          \
  X(VEL_MAD_VERSION_NOT_SUPPORTED, 0x85)                \
  X(VEL_FT_STATUS_ERROR_1, 0xA0)                        \
  X(VEL_FT_STATUS_ERROR_2, 0xA1)                        \
  X(VEL_FT_STATUS_ERROR_3, 0xA2)                        \
  X(VEL_FT_STATUS_ERROR_4, 0xA3)                        \
  X(VEL_FT_STATUS_ERROR_5, 0xA4)                        \
  X(VEL_FT_STATUS_ERROR_6, 0xA5)                        \
  X(VEL_FT_STATUS_ERROR_7, 0xA6)                        \
  X(VEL_FT_STATUS_ERROR_8, 0xA7)                        \
  X(VEL_FT_STATUS_ERROR_9, 0xA8)                        \
  X(VEL_DEVICE_WRONG_HANDLE, 0x100)                     \
  X(VEL_DEVICE_INDEX_OUT_OF_BOUND, 0x101)               \
  X(VEL_DEVICE_ALREADY_OPENED, 0x102)                   \
  X(VEL_DEVICE_ALREADY_CLOSED, 0x103)

/* MAX_VEL_STATUS, all ones, answers the one call that is not supported. A C enumerator must fit an
 * int, so in C it is a constant of the status type; C++ keeps it in the enumeration, which is then
 * 32 bits unsigned. */
#define ORVEX_STATUS_ENUMERATOR(name, value) name = value,
typedef enum VEL_STATUS_ENUM {
  ORVEX_STATUS_TABLE(ORVEX_STATUS_ENUMERATOR)
#ifdef __cplusplus
  MAX_VEL_STATUS = 0xFFFFFFFFu
#endif
} VEL_STATUS_ENUM;
#undef ORVEX_STATUS_ENUMERATOR

typedef uint32_t VEL_STATUS;

#ifndef __cplusplus
#define MAX_VEL_STATUS ((VEL_STATUS)0xFFFFFFFFu)
#endif

/* A reader record kept in the library's static storage; callers never free it. */
typedef struct orvex_reader_record *VEL_HANDLE;

/* MIFARE Classic authentication with key A or key B of a sector. */
#define AUTH1A 0x60
#define AUTH1B 0x61

/* Every export is described once in orvex_ops.h; these expansions give its declarations. */
#define ORVEX_UNPACK(...) __VA_ARGS__

#define ORVEX_DECLARE_OP(name, handle_name, params, args) \
  ORVEX_EXPORT VEL_STATUS ORVEX_API name params;                       \
  ORVEX_EXPORT VEL_STATUS ORVEX_API handle_name(VEL_HANDLE hnd, ORVEX_UNPACK params);
#define ORVEX_DECLARE_OP0(name, handle_name) \
  ORVEX_EXPORT VEL_STATUS ORVEX_API name(void);           \
  ORVEX_EXPORT VEL_STATUS ORVEX_API handle_name(VEL_HANDLE hnd);
#define ORVEX_DECLARE_KEYED(name, params, args)                                                     \
  ORVEX_EXPORT VEL_STATUS ORVEX_API name(ORVEX_UNPACK params, uint8_t key_index);                                \
  ORVEX_EXPORT VEL_STATUS ORVEX_API name##M(VEL_HANDLE hnd, ORVEX_UNPACK params, uint8_t key_index);             \
  ORVEX_EXPORT VEL_STATUS ORVEX_API name##_AKM1 params;                                                          \
  ORVEX_EXPORT VEL_STATUS ORVEX_API name##_AKM1M(VEL_HANDLE hnd, ORVEX_UNPACK params);                           \
  ORVEX_EXPORT VEL_STATUS ORVEX_API name##_AKM2 params;                                                          \
  ORVEX_EXPORT VEL_STATUS ORVEX_API name##_AKM2M(VEL_HANDLE hnd, ORVEX_UNPACK params);                           \
  ORVEX_EXPORT VEL_STATUS ORVEX_API name##_PK(ORVEX_UNPACK params, const uint8_t *provided_key);                 \
  ORVEX_EXPORT VEL_STATUS ORVEX_API name##_PKM(VEL_HANDLE hnd, ORVEX_UNPACK params, const uint8_t *provided_key);
#define ORVEX_DECLARE_SOLO(ret, name, params) ORVEX_EXPORT ret ORVEX_API name params;

#define ORVEX_OP ORVEX_DECLARE_OP
#define ORVEX_OP0 ORVEX_DECLARE_OP0
#define ORVEX_KEYED ORVEX_DECLARE_KEYED
#define ORVEX_SOLO ORVEX_DECLARE_SOLO
#include "orvex_ops.h"
#undef ORVEX_OP
#undef ORVEX_OP0
#undef ORVEX_KEYED
#undef ORVEX_SOLO

#ifdef __cplusplus
}
#endif

#endif
