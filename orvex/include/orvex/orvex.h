/* Orvex: the C interface of the desk card reader library Orvex1x.
 *
 * This header is the reference for every exported function. Each is declared below as a plain C
 * prototype, grouped by family, with what it does, its arguments, what it writes and the statuses it
 * typically returns. orvex_ops.h lists the same exports once more as a table from which the library
 * generates its export forms; the build checks every prototype here against that table.
 *
 * Two forms. Every reader or card operation exists twice: the single form (GetReaderType) works on
 * the one implicit reader that ReaderOpen opens; the handle form, named with the suffix M
 * (GetReaderTypeM), takes a VEL_HANDLE first and then the same arguments in the same order. Four
 * anticollision handle forms end in MM instead: EnumCardsMM, ListCardsMM, SelectCardMM and
 * GetAntiCollStatusMM. The comments below name the single form; what they say holds for both.
 * ReaderOpenM delivers a handle instead of taking one; the eight ReaderList_ calls,
 * VEL_Status2String, error_get and GetDllVersion have no handle form.
 *
 * Results. Every call returns a VEL_STATUS, VEL_OK (0) on success, except VEL_Status2String,
 * error_get and GetDllVersion. Outputs are written only on success unless a description says
 * otherwise. A null pointer that a call must read or write is refused with VEL_PARAMETERS_ERROR
 * before anything is sent. Besides the statuses each description names, every call that talks to
 * the reader can end with:
 *   VEL_DEVICE_WRONG_HANDLE   a null handle given to a handle form;
 *   VEL_FT_STATUS_ERROR_2     (0xA1, the driver's invalid handle) a call on a closed reader, such as
 *                             a single form before ReaderOpen has succeeded;
 *   0xA0 | driver status      any other failed driver call (VEL_FT_STATUS_ERROR_1 to _9 and beyond);
 *   VEL_COMMUNICATION_BREAK   the reader did not answer in time, or a transfer came back short;
 *   VEL_COMMUNICATION_ERROR   an answer with a wrong checksum, of an unexpected kind or length;
 *   the code of the reader's error answer, unchanged (VEL_NO_CARD, VEL_AUTH_ERROR, ...).
 * A failed call leaves the reader open and usable.
 *
 * Time. Each call is one or more exchanges with the reader and blocks the calling thread until they
 * end: every exchange takes at least 10 ms, and each transfer waits at most the driver's time-outs
 * (1500 ms to read, 1000 ms to write). A reader that stays silent fails the call after that time.
 *
 * Late answers. The protocol carries no sequence number: an answer is matched to its command by the
 * command code and its form alone. After a call that broke off, the next call on the reader first
 * waits for the line to stay silent: 1000 ms after a time-out (or a command left waiting for its
 * block), 250 ms after a broken answer. An answer arriving up to 2.5 s after its command (the read
 * time-out plus that quiet) is therefore dropped, never returned as the next call's own. An answer
 * later still (a reader that stays busy longer) cannot be told apart from the next command's own
 * answer when that command has the same code; callers that must never take one should re-read
 * what such a call reports.
 *
 * Threads. The library starts no threads and takes no locks. The caller serialises all calls on one
 * reader; all single forms count as calls on one reader, the implicit one. Different readers,
 * through their own handles, may be used from different threads at the same time, except:
 *   - ReaderOpen, ReaderOpenM and the ReaderList_ calls share the library's reader records: call them
 *     one at a time, and not while a reader they open or close is in use on another thread;
 *   - EnumCards and ListCards share one UID-list size for the whole library (uid_list_size): an
 *     EnumCards/ListCards pair must not interleave with an EnumCards on another reader;
 *   - the NDEF calls share the library's image of the card's application directory: no two of them
 *     may run at the same time, even on different readers;
 *   - VEL_Status2String writes one static buffer: serialise its calls, or copy the text at once.
 * GetDllVersion and error_get may be called from any thread at any time.
 *
 * Ownership. The library allocates nothing for its callers; buffers are the caller's and hold the
 * sizes the descriptions give. Pointers the library hands out (reader handles, the status text, the
 * device list's strings) point into its static storage: never free them. */
#ifndef ORVEX_ORVEX_H
#define ORVEX_ORVEX_H

#include <stdint.h>

/* On 32-bit Windows every export uses the standard Windows calling convention and is exported under
 * its plain, undecorated name. */
#if defined(_WIN32) && !defined(_WIN64)
#define ORVEX_API __stdcall
#else
#define ORVEX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Status values: one table gives the enumeration here and the names VEL_Status2String shows. */
#define ORVEX_STATUS_TABLE(X)                          \
  X(VEL_OK, 0x00)                                      \
  X(VEL_COMMUNICATION_ERROR, 0x01)                     \
  X(VEL_CHKSUM_ERROR, 0x02)                            \
  X(VEL_READING_ERROR, 0x03)                           \
  X(VEL_WRITING_ERROR, 0x04)                           \
  X(VEL_BUFFER_OVERFLOW, 0x05)                         \
  X(VEL_MAX_ADDRESS_EXCEEDED, 0x06)                    \
  X(VEL_MAX_KEY_INDEX_EXCEEDED, 0x07)                  \
  X(VEL_NO_CARD, 0x08)                                 \
  X(VEL_COMMAND_NOT_SUPPORTED, 0x09)                   \
  X(VEL_FORBIDEN_DIRECT_WRITE_IN_SECTOR_TRAILER, 0x0A) \
  X(VEL_ADDRESSED_BLOCK_IS_NOT_SECTOR_TRAILER, 0x0B)   \
  X(VEL_WRONG_ADDRESS_MODE, 0x0C)                      \
  X(VEL_WRONG_ACCESS_BITS_VALUES, 0x0D)                \
  X(VEL_AUTH_ERROR, 0x0E)                              \
  X(VEL_PARAMETERS_ERROR, 0x0F)                        \
  X(VEL_MAX_SIZE_EXCEEDED, 0x10)                       \
  X(VEL_COMMUNICATION_BREAK, 0x50)                     \
  X(VEL_NO_MEMORY_ERROR, 0x51)                         \
  X(VEL_CAN_NOT_OPEN_READER, 0x52)                     \
  X(VEL_READER_NOT_SUPPORTED, 0x53)                    \
  X(VEL_READER_OPENING_ERROR, 0x54)                    \
  X(VEL_READER_PORT_NOT_OPENED, 0x55)                  \
  X(VEL_CANT_CLOSE_READER_PORT, 0x56)                  \
  X(VEL_WRITE_VERIFICATION_ERROR, 0x70)                \
  X(VEL_BUFFER_SIZE_EXCEEDED, 0x71)                    \
  X(VEL_VALUE_BLOCK_INVALID, 0x72)                     \
  X(VEL_VALUE_BLOCK_ADDR_INVALID, 0x73)                \
  X(VEL_VALUE_BLOCK_MANIPULATION_ERROR, 0x74)          \
  X(VEL_WRONG_UI_MODE, 0x75)                           \
  X(VEL_KEYS_LOCKED, 0x76)                             \
  X(VEL_KEYS_UNLOCKED, 0x77)                           \
  X(VEL_WRONG_PASSWORD, 0x78)                          \
  X(VEL_CAN_NOT_LOCK_DEVICE, 0x79)                     \
  X(VEL_CAN_NOT_UNLOCK_DEVICE, 0x7A)                   \
  X(VEL_DEVICE_EEPROM_BUSY, 0x7B)                      \
  X(VEL_RTC_SET_ERROR, 0x7C)                           \
  X(VEL_WRONG_NDEF_CARD_FORMAT, 0x80)                  \
  X(VEL_NDEF_MESSAGE_NOT_FOUND, 0x81)                  \
  X(VEL_NDEF_UNSUPPORTED_CARD_TYPE, 0x82)              \
  X(VEL_NDEF_CARD_FORMAT_ERROR, 0x83)                  \
  X(VEL_MAD_NOT_ENABLED, 0x84)                         \
  X(VEL_MAD_VERSION_NOT_SUPPORTED, 0x85)               \
  X(VEL_FT_STATUS_ERROR_1, 0xA0)                       \
  X(VEL_FT_STATUS_ERROR_2, 0xA1)                       \
  X(VEL_FT_STATUS_ERROR_3, 0xA2)                       \
  X(VEL_FT_STATUS_ERROR_4, 0xA3)                       \
  X(VEL_FT_STATUS_ERROR_5, 0xA4)                       \
  X(VEL_FT_STATUS_ERROR_6, 0xA5)                       \
  X(VEL_FT_STATUS_ERROR_7, 0xA6)                       \
  X(VEL_FT_STATUS_ERROR_8, 0xA7)                       \
  X(VEL_FT_STATUS_ERROR_9, 0xA8)                       \
  X(VEL_DEVICE_WRONG_HANDLE, 0x100)                    \
  X(VEL_DEVICE_INDEX_OUT_OF_BOUND, 0x101)              \
  X(VEL_DEVICE_ALREADY_OPENED, 0x102)                  \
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

/* MIFARE Classic authentication with key A or key B of a sector: the auth_mode of every card-memory
 * call. */
#define AUTH1A 0x60
#define AUTH1B 0x61

/* On ELF the library keeps everything hidden but the functions declared here. On Windows a
 * module-definition file names the exports. */
#if defined(__GNUC__) && !defined(_WIN32)
#pragma GCC visibility push(default)
#endif

/* ---- Reader records and device list ----------------------------------------------------------
 *
 * Opening looks for a reader on the attached FTDI devices, in the driver's order. Each device is
 * tried at 250000 baud, then at 1000000 baud after a reset of the reader, then at 125000 baud, and
 * is accepted only when the reader reports hardware version 1.1. A device that does not answer costs
 * the read time-out on every try, so opening or listing takes seconds per silent device. Failures
 * of one device: VEL_READER_OPENING_ERROR (the driver cannot open it), VEL_CAN_NOT_OPEN_READER (the
 * port cannot be set up), VEL_READER_NOT_SUPPORTED (other hardware), or the status of the reader's
 * first answer. */

/* Opens the first acceptable reader as the implicit reader of the single forms, after closing
 * whatever the implicit reader held. VEL_READER_OPENING_ERROR when no attached device gives one;
 * the implicit reader is then closed and the single forms fail with VEL_FT_STATUS_ERROR_2. */
VEL_STATUS ORVEX_API ReaderOpen(void);
/* Opens the first acceptable reader into the one record that ReaderOpen and ReaderOpenM share, and
 * writes its handle to *hnd (NULL on failure). The next ReaderOpen or ReaderOpenM closes that reader
 * and reuses the record, so close it with ReaderCloseM before opening again.
 * VEL_READER_OPENING_ERROR when no attached device gives a reader. */
VEL_STATUS ORVEX_API ReaderOpenM(VEL_HANDLE *hnd);
/* Resets the reader by a pulse on its RTS line and waits for it to start again, about 1.2 s. The
 * reader stays open. Fails with 0xA0 | driver status when the line cannot be driven. */
VEL_STATUS ORVEX_API ReaderReset(void);
VEL_STATUS ORVEX_API ReaderResetM(VEL_HANDLE hnd);
/* Closes the reader's port; the record is marked closed in every case. VEL_READER_PORT_NOT_OPENED
 * when the port was not open (a second close, say), VEL_CANT_CLOSE_READER_PORT when the driver
 * could not close it. */
VEL_STATUS ORVEX_API ReaderClose(void);
VEL_STATUS ORVEX_API ReaderCloseM(VEL_HANDLE hnd);
/* Rebuilds the device list and writes the number of readers listed, at most 63, to *count. Every
 * reader still open from the list is closed first; then each attached device that opens is asked
 * for its serial number, serial description and type, closed again, and listed with the driver's
 * serial and description strings. Entries are numbered from 0; handles and strings taken from the
 * list before now refer to the new entries. Always VEL_OK. */
VEL_STATUS ORVEX_API ReaderList_UpdateAndGetCount(uint32_t *count);
/* What the last list update recorded of entry `index`. An index outside 0 to count - 1 gives
 * VEL_DEVICE_INDEX_OUT_OF_BOUND. The serial description is 8 bytes without a terminator; the FTDI
 * serial and description are pointers to terminated strings (at most 63 characters) inside the
 * list, valid until the next update. */
VEL_STATUS ORVEX_API ReaderList_GetSerialByIndex(int32_t index, uint32_t *serial);
VEL_STATUS ORVEX_API ReaderList_GetSerialDescriptionByIndex(int32_t index, uint8_t *serial_description);
VEL_STATUS ORVEX_API ReaderList_GetTypeByIndex(int32_t index, uint32_t *reader_type);
VEL_STATUS ORVEX_API ReaderList_GetFTDISerialByIndex(int32_t index, char **ftdi_serial);
VEL_STATUS ORVEX_API ReaderList_GetFTDIDescriptionByIndex(int32_t index, char **ftdi_description);
/* Opens list entry `index` in place and writes its handle to *hnd. The handle is written for any
 * index in range, whatever the open gives: VEL_DEVICE_ALREADY_OPENED when the entry is open already
 * (a second call), otherwise the open's status. VEL_DEVICE_INDEX_OUT_OF_BOUND for an index outside
 * 0 to count - 1. The reader stays open until ReaderCloseM or the next list update. */
VEL_STATUS ORVEX_API ReaderList_OpenByIndex(int32_t index, VEL_HANDLE *hnd);
/* Opening by serial number is not supported: always MAX_VEL_STATUS; the arguments are not read. */
VEL_STATUS ORVEX_API ReaderList_OpenBySerial(uint32_t serial, uint32_t reserved);

/* ---- Status text and error detail; library version -------------------------------------------- */

/* The text of a status: "[0x%02X (%i)] NAME", the value in upper-case hexadecimal, the same value
 * as a signed decimal, and its name from the table above, or UNDEFINED ERROR for any other value
 * (MAX_VEL_STATUS included). Status 8 gives "[0x08 (8)] VEL_NO_CARD". The NDEF operations on a
 * 4 KB MIFARE Classic card report a failed read of an NDEF sector behind the second directory as
 * 1000 + i (sectors 17 to 31) or 2000 + i (sectors 32 to 39), i being the sector number less 17:
 * these read "NDEF SECTOR n READ FAILED" with the sector number n, 1003 giving
 * "[0x3EB (1003)] NDEF SECTOR 20 READ FAILED". The text stands in one static
 * buffer of 512 bytes that the next call overwrites: copy it if it is needed longer, never free it.
 * Cannot fail. */
char *ORVEX_API VEL_Status2String(VEL_STATUS status);
/* Copies the library's detail of the last error into buffer and writes its length in bytes to
 * *length. Nothing in the library records a detail, so the length is 0 and buffer stays untouched.
 * A null pointer is not written through. */
void ORVEX_API error_get(uint8_t *buffer, uint32_t *length);
/* The library's version, 0x00030403 for 3.4.3 (one byte per part, major first). */
uint32_t ORVEX_API GetDllVersion(void);

/* ---- Reader identification and signalling ---------------------------------------------------- */

/* The reader's 32-bit type. */
VEL_STATUS ORVEX_API GetReaderType(uint32_t *reader_type);
VEL_STATUS ORVEX_API GetReaderTypeM(VEL_HANDLE hnd, uint32_t *reader_type);
/* The reader's 32-bit serial number. */
VEL_STATUS ORVEX_API GetReaderSerialNumber(uint32_t *serial_number);
VEL_STATUS ORVEX_API GetReaderSerialNumberM(VEL_HANDLE hnd, uint32_t *serial_number);
/* The reader's serial description: 8 characters, written to 8 bytes without a terminator. */
VEL_STATUS ORVEX_API GetReaderSerialDescription(uint8_t *serial_description);
VEL_STATUS ORVEX_API GetReaderSerialDescriptionM(VEL_HANDLE hnd, uint8_t *serial_description);
/* The reader's hardware version (every reader the library opens reports 1.1) and its firmware
 * version, as major and minor number. */
VEL_STATUS ORVEX_API GetReaderHardwareVersion(uint8_t *version_major, uint8_t *version_minor);
VEL_STATUS ORVEX_API GetReaderHardwareVersionM(VEL_HANDLE hnd, uint8_t *version_major,
                                               uint8_t *version_minor);
VEL_STATUS ORVEX_API GetReaderFirmwareVersion(uint8_t *version_major, uint8_t *version_minor);
VEL_STATUS ORVEX_API GetReaderFirmwareVersionM(VEL_HANDLE hnd, uint8_t *version_major,
                                               uint8_t *version_minor);
/* The firmware's build number. */
VEL_STATUS ORVEX_API GetBuildNumber(uint8_t *build);
VEL_STATUS ORVEX_API GetBuildNumberM(VEL_HANDLE hnd, uint8_t *build);
/* Makes the reader signal with its light and sound. The modes are the reader's own; light mode 4 is
 * the success signal and 2 the failure signal of the desk program, both with sound mode 0. */
VEL_STATUS ORVEX_API ReaderUISignal(uint8_t light_mode, uint8_t sound_mode);
VEL_STATUS ORVEX_API ReaderUISignalM(VEL_HANDLE hnd, uint8_t light_mode, uint8_t sound_mode);
/* The reader has no restart command: sends nothing and returns VEL_OK, even for a closed reader or a
 * null handle. Kept for callers that expect it. */
VEL_STATUS ORVEX_API ReaderSoftRestart(void);
VEL_STATUS ORVEX_API ReaderSoftRestartM(VEL_HANDLE hnd);

/* ---- Reader configuration ----------------------------------------------------------------------
 *
 * The reader's own settings. Keys are 6 bytes and passwords 8 bytes, passed by pointer and sent
 * unchanged: the reader judges them and refuses with VEL_WRONG_PASSWORD, VEL_KEYS_LOCKED and the
 * like. */

/* The reader's operating mode: *pro_mode_word is its 16-bit mode word, *pro_mode the mode in its
 * low three bits. */
VEL_STATUS ORVEX_API GetReaderProMode(uint32_t *pro_mode, uint32_t *pro_mode_word);
VEL_STATUS ORVEX_API GetReaderProModeM(VEL_HANDLE hnd, uint32_t *pro_mode, uint32_t *pro_mode_word);
/* Sets the mode word; its low 16 bits are sent. */
VEL_STATUS ORVEX_API SetReaderProMode(uint32_t pro_mode_word);
VEL_STATUS ORVEX_API SetReaderProModeM(VEL_HANDLE hnd, uint32_t pro_mode_word);
/* The serial description is set at the factory: always VEL_COMMAND_NOT_SUPPORTED, with nothing sent
 * and the argument not read. */
VEL_STATUS ORVEX_API SetReaderSerialDescription(const uint8_t *serial_description);
VEL_STATUS ORVEX_API SetReaderSerialDescriptionM(VEL_HANDLE hnd, const uint8_t *serial_description);
/* Reads and writes the reader's 16-byte user data area; user_data holds 16 bytes. A read writes the
 * bytes the reader returns, 16 from a reader that keeps the whole area. */
VEL_STATUS ORVEX_API ReadUserData(uint8_t *user_data);
VEL_STATUS ORVEX_API ReadUserDataM(VEL_HANDLE hnd, uint8_t *user_data);
VEL_STATUS ORVEX_API WriteUserData(const uint8_t *user_data);
VEL_STATUS ORVEX_API WriteUserDataM(VEL_HANDLE hnd, const uint8_t *user_data);
/* Stores a 6-byte card key in the reader under key_index, the slot that the key-index forms of the
 * card-memory calls name. The reader refuses while its keys are locked (VEL_KEYS_LOCKED). */
VEL_STATUS ORVEX_API ReaderKeyWrite(const uint8_t *key, uint8_t key_index);
VEL_STATUS ORVEX_API ReaderKeyWriteM(VEL_HANDLE hnd, const uint8_t *key, uint8_t key_index);
/* Locks or unlocks the stored keys with the reader's 8-byte password; while they are locked the
 * reader refuses ReaderKeyWrite. Refusals such as VEL_WRONG_PASSWORD. */
VEL_STATUS ORVEX_API ReaderKeysLock(const uint8_t *password);
VEL_STATUS ORVEX_API ReaderKeysLockM(VEL_HANDLE hnd, const uint8_t *password);
VEL_STATUS ORVEX_API ReaderKeysUnlock(const uint8_t *password);
VEL_STATUS ORVEX_API ReaderKeysUnlockM(VEL_HANDLE hnd, const uint8_t *password);
/* Reads the reader's clock into 6 bytes, in the reader's own format, passed through unread. */
VEL_STATUS ORVEX_API GetReaderTime(uint8_t *reader_time);
VEL_STATUS ORVEX_API GetReaderTimeM(VEL_HANDLE hnd, uint8_t *reader_time);
/* Sets the reader's clock from 6 bytes in its own format; needs the 8-byte password. Refusals such
 * as VEL_WRONG_PASSWORD or VEL_RTC_SET_ERROR. */
VEL_STATUS ORVEX_API SetReaderTime(const uint8_t *password, const uint8_t *reader_time);
VEL_STATUS ORVEX_API SetReaderTimeM(VEL_HANDLE hnd, const uint8_t *password, const uint8_t *reader_time);
/* Replaces the reader's 8-byte password. VEL_WRONG_PASSWORD when old_password is not the current
 * one. */
VEL_STATUS ORVEX_API ChangeReaderPassword(const uint8_t *old_password, const uint8_t *new_password);
VEL_STATUS ORVEX_API ChangeReaderPasswordM(VEL_HANDLE hnd, const uint8_t *old_password,
                                           const uint8_t *new_password);
/* Reads `size` bytes of the reader's EEPROM from `address` into data, which holds `size` bytes. At
 * most 128 bytes per call: a larger size gives VEL_MAX_SIZE_EXCEEDED with nothing sent; the caller
 * splits larger transfers. The reader may answer VEL_DEVICE_EEPROM_BUSY. */
VEL_STATUS ORVEX_API ReaderEepromRead(uint8_t *data, uint32_t address, uint32_t size);
VEL_STATUS ORVEX_API ReaderEepromReadM(VEL_HANDLE hnd, uint8_t *data, uint32_t address, uint32_t size);
/* Writes `size` bytes of data to the reader's EEPROM at `address`; needs the 8-byte password. At
 * most 128 bytes per call (VEL_MAX_SIZE_EXCEEDED, nothing sent). Refusals such as
 * VEL_WRONG_PASSWORD or VEL_DEVICE_EEPROM_BUSY. */
VEL_STATUS ORVEX_API ReaderEepromWrite(const uint8_t *data, uint32_t address, uint32_t size,
                                       const uint8_t *password);
VEL_STATUS ORVEX_API ReaderEepromWriteM(VEL_HANDLE hnd, const uint8_t *data, uint32_t address, uint32_t size,
                                        const uint8_t *password);
/* Sets the reader's 2-byte job identifier; needs the 8-byte password. */
VEL_STATUS ORVEX_API ChangeReaderJobId(const uint8_t *job_id, const uint8_t *password);
VEL_STATUS ORVEX_API ChangeReaderJobIdM(VEL_HANDLE hnd, const uint8_t *job_id, const uint8_t *password);
/* The configuration under which the reader sends card identifiers on its own: two flags (any
 * non-zero value sets one), two bytes and a 32-bit value, whose meaning is the reader's. The reader
 * keeps them under a checksum of their own. Reading gives each flag as 0 or 1; when the stored
 * checksum does not match, the read returns VEL_CHKSUM_ERROR with all five outputs written, so the
 * caller sees what the reader holds. */
VEL_STATUS ORVEX_API SetAsyncCardIdSendConfig(uint8_t config_flag_a, uint8_t config_flag_b,
                                              uint8_t config_byte_a, uint8_t config_byte_b,
                                              uint32_t config_value);
VEL_STATUS ORVEX_API SetAsyncCardIdSendConfigM(VEL_HANDLE hnd, uint8_t config_flag_a, uint8_t config_flag_b,
                                               uint8_t config_byte_a, uint8_t config_byte_b,
                                               uint32_t config_value);
VEL_STATUS ORVEX_API GetAsyncCardIdSendConfig(uint8_t *config_flag_a, uint8_t *config_flag_b,
                                              uint8_t *config_byte_a, uint8_t *config_byte_b,
                                              uint32_t *config_value);
VEL_STATUS ORVEX_API GetAsyncCardIdSendConfigM(VEL_HANDLE hnd, uint8_t *config_flag_a, uint8_t *config_flag_b,
                                               uint8_t *config_byte_a, uint8_t *config_byte_b,
                                               uint32_t *config_value);
/* The lock, relay and input lines of the reader model that has them, and the red light: sets the
 * 16-bit lock value, sets the relay state, reads the three input/output state bytes, switches the
 * red light (non-zero light_on for on, as the reader reads it). Values are the reader's own. */
VEL_STATUS ORVEX_API VelLamLockOn(uint16_t lock_value);
VEL_STATUS ORVEX_API VelLamLockOnM(VEL_HANDLE hnd, uint16_t lock_value);
VEL_STATUS ORVEX_API VelLamRelayState(uint8_t relay_state);
VEL_STATUS ORVEX_API VelLamRelayStateM(VEL_HANDLE hnd, uint8_t relay_state);
VEL_STATUS ORVEX_API VelLamGetIoState(uint8_t *io_state_0, uint8_t *io_state_1, uint8_t *io_state_2);
VEL_STATUS ORVEX_API VelLamGetIoStateM(VEL_HANDLE hnd, uint8_t *io_state_0, uint8_t *io_state_1,
                                       uint8_t *io_state_2);
VEL_STATUS ORVEX_API VelRedLightControl(uint8_t light_on);
VEL_STATUS ORVEX_API VelRedLightControlM(VEL_HANDLE hnd, uint8_t light_on);

/* ---- Card identification -----------------------------------------------------------------------
 *
 * The card-type byte is the reader's code for the card in its field. The NDEF calls serve these:
 * 0x01, 0x04 to 0x0B tags with the NFC Forum Type 2 layout; 0x21 MIFARE Classic 1K, 0x23 2K, 0x22
 * and 0x24 4K. With no card on the reader these calls return VEL_NO_CARD. */

/* The card's type and a 32-bit serial made of four UID bytes, the first least significant (which
 * four, for a longer UID, is the reader's choice). */
VEL_STATUS ORVEX_API GetCardId(uint8_t *card_type, uint32_t *card_serial);
VEL_STATUS ORVEX_API GetCardIdM(VEL_HANDLE hnd, uint8_t *card_type, uint32_t *card_serial);
/* The card's type and whole UID: uid holds 10 bytes and receives the UID followed by zeros;
 * *uid_size is its length, 1 to 10. VEL_BUFFER_OVERFLOW, with nothing written, when the reader
 * reports a UID longer than 10 bytes. */
VEL_STATUS ORVEX_API GetCardIdEx(uint8_t *card_type, uint8_t *uid, uint8_t *uid_size);
VEL_STATUS ORVEX_API GetCardIdExM(VEL_HANDLE hnd, uint8_t *card_type, uint8_t *uid, uint8_t *uid_size);
/* The card's type alone; the quickest test of whether a card lies on the reader. */
VEL_STATUS ORVEX_API GetKestraCardType(uint8_t *card_type);
VEL_STATUS ORVEX_API GetKestraCardTypeM(VEL_HANDLE hnd, uint8_t *card_type);

/* ---- Card memory: blocks and linear data, value blocks, sector trailers ---------------------------
 *
 * MIFARE Classic memory, read and written by the reader after it authenticates to the sector.
 * auth_mode picks the sector key: AUTH1A (key A) or AUTH1B (key B); any other value is refused with
 * VEL_PARAMETERS_ERROR before anything is sent.
 *
 * Key modes. Each operation comes in four forms that differ in where the key comes from, each with
 * its handle form:
 *   name(..., key_index), nameM       the key stored in the reader's slot key_index (ReaderKeyWrite);
 *                                     the reader refuses a slot it does not have with
 *                                     VEL_MAX_KEY_INDEX_EXCEEDED;
 *   name_AKM1(...), name_AKM1M        the reader picks one of its stored keys by its automatic key
 *                                     mode 1;
 *   name_AKM2(...), name_AKM2M        likewise by its automatic key mode 2;
 *   name_PK(..., provided_key), _PKM  the 6 bytes at provided_key, sent with the command; a null
 *                                     provided_key is refused with VEL_PARAMETERS_ERROR.
 * The arguments before key_index or provided_key are the same in all forms.
 *
 * Addressing. A block is named by its absolute number over the whole card (block_address), or by
 * sector and block within the sector (sector_address, block_in_sector_address). Linear calls name a
 * byte range of the reader's linear data space, which holds the data blocks only (neither block 0
 * nor any sector trailer): sector 0 gives linear bytes 0 to 31 and each further sector its data
 * blocks in order, 752 bytes on a 1K card, 1520 on a 2K card, 3440 on a 4K card. The reader checks
 * every address; the library checks none.
 *
 * Typical refusals: VEL_NO_CARD, VEL_AUTH_ERROR (the key does not open the sector),
 * VEL_MAX_ADDRESS_EXCEEDED, VEL_MAX_KEY_INDEX_EXCEEDED. */

/* Reads one 16-byte block into block_data (16 bytes). */
VEL_STATUS ORVEX_API BlockRead(uint8_t *block_data, uint8_t block_address, uint8_t auth_mode,
                               uint8_t key_index);
VEL_STATUS ORVEX_API BlockReadM(VEL_HANDLE hnd, uint8_t *block_data, uint8_t block_address, uint8_t auth_mode,
                                uint8_t key_index);
VEL_STATUS ORVEX_API BlockRead_AKM1(uint8_t *block_data, uint8_t block_address, uint8_t auth_mode);
VEL_STATUS ORVEX_API BlockRead_AKM1M(VEL_HANDLE hnd, uint8_t *block_data, uint8_t block_address,
                                     uint8_t auth_mode);
VEL_STATUS ORVEX_API BlockRead_AKM2(uint8_t *block_data, uint8_t block_address, uint8_t auth_mode);
VEL_STATUS ORVEX_API BlockRead_AKM2M(VEL_HANDLE hnd, uint8_t *block_data, uint8_t block_address,
                                     uint8_t auth_mode);
VEL_STATUS ORVEX_API BlockRead_PK(uint8_t *block_data, uint8_t block_address, uint8_t auth_mode,
                                  const uint8_t *provided_key);
VEL_STATUS ORVEX_API BlockRead_PKM(VEL_HANDLE hnd, uint8_t *block_data, uint8_t block_address,
                                   uint8_t auth_mode, const uint8_t *provided_key);
/* Reads one 16-byte block, named by sector and block in sector, into block_data (16 bytes). */
VEL_STATUS ORVEX_API BlockInSectorRead(uint8_t *block_data, uint8_t sector_address,
                                       uint8_t block_in_sector_address, uint8_t auth_mode, uint8_t key_index);
VEL_STATUS ORVEX_API BlockInSectorReadM(VEL_HANDLE hnd, uint8_t *block_data, uint8_t sector_address,
                                        uint8_t block_in_sector_address, uint8_t auth_mode,
                                        uint8_t key_index);
VEL_STATUS ORVEX_API BlockInSectorRead_AKM1(uint8_t *block_data, uint8_t sector_address,
                                            uint8_t block_in_sector_address, uint8_t auth_mode);
VEL_STATUS ORVEX_API BlockInSectorRead_AKM1M(VEL_HANDLE hnd, uint8_t *block_data, uint8_t sector_address,
                                             uint8_t block_in_sector_address, uint8_t auth_mode);
VEL_STATUS ORVEX_API BlockInSectorRead_AKM2(uint8_t *block_data, uint8_t sector_address,
                                            uint8_t block_in_sector_address, uint8_t auth_mode);
VEL_STATUS ORVEX_API BlockInSectorRead_AKM2M(VEL_HANDLE hnd, uint8_t *block_data, uint8_t sector_address,
                                             uint8_t block_in_sector_address, uint8_t auth_mode);
VEL_STATUS ORVEX_API BlockInSectorRead_PK(uint8_t *block_data, uint8_t sector_address,
                                          uint8_t block_in_sector_address, uint8_t auth_mode,
                                          const uint8_t *provided_key);
VEL_STATUS ORVEX_API BlockInSectorRead_PKM(VEL_HANDLE hnd, uint8_t *block_data, uint8_t sector_address,
                                           uint8_t block_in_sector_address, uint8_t auth_mode,
                                           const uint8_t *provided_key);
/* Writes the 16 bytes of block_data to one block. A sector trailer is refused by the reader
 * (VEL_FORBIDEN_DIRECT_WRITE_IN_SECTOR_TRAILER): trailers are written with SectorTrailerWrite. */
VEL_STATUS ORVEX_API BlockWrite(const uint8_t *block_data, uint8_t block_address, uint8_t auth_mode,
                                uint8_t key_index);
VEL_STATUS ORVEX_API BlockWriteM(VEL_HANDLE hnd, const uint8_t *block_data, uint8_t block_address,
                                 uint8_t auth_mode, uint8_t key_index);
VEL_STATUS ORVEX_API BlockWrite_AKM1(const uint8_t *block_data, uint8_t block_address, uint8_t auth_mode);
VEL_STATUS ORVEX_API BlockWrite_AKM1M(VEL_HANDLE hnd, const uint8_t *block_data, uint8_t block_address,
                                      uint8_t auth_mode);
VEL_STATUS ORVEX_API BlockWrite_AKM2(const uint8_t *block_data, uint8_t block_address, uint8_t auth_mode);
VEL_STATUS ORVEX_API BlockWrite_AKM2M(VEL_HANDLE hnd, const uint8_t *block_data, uint8_t block_address,
                                      uint8_t auth_mode);
VEL_STATUS ORVEX_API BlockWrite_PK(const uint8_t *block_data, uint8_t block_address, uint8_t auth_mode,
                                   const uint8_t *provided_key);
VEL_STATUS ORVEX_API BlockWrite_PKM(VEL_HANDLE hnd, const uint8_t *block_data, uint8_t block_address,
                                    uint8_t auth_mode, const uint8_t *provided_key);
/* Writes the 16 bytes of block_data to one block named by sector and block in sector; trailers as
 * for BlockWrite. */
VEL_STATUS ORVEX_API BlockInSectorWrite(const uint8_t *block_data, uint8_t sector_address,
                                        uint8_t block_in_sector_address, uint8_t auth_mode,
                                        uint8_t key_index);
VEL_STATUS ORVEX_API BlockInSectorWriteM(VEL_HANDLE hnd, const uint8_t *block_data, uint8_t sector_address,
                                         uint8_t block_in_sector_address, uint8_t auth_mode,
                                         uint8_t key_index);
VEL_STATUS ORVEX_API BlockInSectorWrite_AKM1(const uint8_t *block_data, uint8_t sector_address,
                                             uint8_t block_in_sector_address, uint8_t auth_mode);
VEL_STATUS ORVEX_API BlockInSectorWrite_AKM1M(VEL_HANDLE hnd, const uint8_t *block_data,
                                              uint8_t sector_address, uint8_t block_in_sector_address,
                                              uint8_t auth_mode);
VEL_STATUS ORVEX_API BlockInSectorWrite_AKM2(const uint8_t *block_data, uint8_t sector_address,
                                             uint8_t block_in_sector_address, uint8_t auth_mode);
VEL_STATUS ORVEX_API BlockInSectorWrite_AKM2M(VEL_HANDLE hnd, const uint8_t *block_data,
                                              uint8_t sector_address, uint8_t block_in_sector_address,
                                              uint8_t auth_mode);
VEL_STATUS ORVEX_API BlockInSectorWrite_PK(const uint8_t *block_data, uint8_t sector_address,
                                           uint8_t block_in_sector_address, uint8_t auth_mode,
                                           const uint8_t *provided_key);
VEL_STATUS ORVEX_API BlockInSectorWrite_PKM(VEL_HANDLE hnd, const uint8_t *block_data, uint8_t sector_address,
                                            uint8_t block_in_sector_address, uint8_t auth_mode,
                                            const uint8_t *provided_key);
/* Reads linear_length bytes from linear_address of the linear data space into linear_data (which
 * holds linear_length bytes; it may be NULL when the length is 0). The range moves in chunks of
 * 184 bytes, one exchange each. *bytes_done is written in every case once the request is accepted:
 * the bytes of the chunks that completed, which are valid in linear_data even when a later chunk
 * fails; bytes beyond them hold no meaning after a failure. */
VEL_STATUS ORVEX_API LinearRead(uint8_t *linear_data, uint16_t linear_address, uint16_t linear_length,
                                uint16_t *bytes_done, uint8_t auth_mode, uint8_t key_index);
VEL_STATUS ORVEX_API LinearReadM(VEL_HANDLE hnd, uint8_t *linear_data, uint16_t linear_address,
                                 uint16_t linear_length, uint16_t *bytes_done, uint8_t auth_mode,
                                 uint8_t key_index);
VEL_STATUS ORVEX_API LinearRead_AKM1(uint8_t *linear_data, uint16_t linear_address, uint16_t linear_length,
                                     uint16_t *bytes_done, uint8_t auth_mode);
VEL_STATUS ORVEX_API LinearRead_AKM1M(VEL_HANDLE hnd, uint8_t *linear_data, uint16_t linear_address,
                                      uint16_t linear_length, uint16_t *bytes_done, uint8_t auth_mode);
VEL_STATUS ORVEX_API LinearRead_AKM2(uint8_t *linear_data, uint16_t linear_address, uint16_t linear_length,
                                     uint16_t *bytes_done, uint8_t auth_mode);
VEL_STATUS ORVEX_API LinearRead_AKM2M(VEL_HANDLE hnd, uint8_t *linear_data, uint16_t linear_address,
                                      uint16_t linear_length, uint16_t *bytes_done, uint8_t auth_mode);
VEL_STATUS ORVEX_API LinearRead_PK(uint8_t *linear_data, uint16_t linear_address, uint16_t linear_length,
                                   uint16_t *bytes_done, uint8_t auth_mode, const uint8_t *provided_key);
VEL_STATUS ORVEX_API LinearRead_PKM(VEL_HANDLE hnd, uint8_t *linear_data, uint16_t linear_address,
                                    uint16_t linear_length, uint16_t *bytes_done, uint8_t auth_mode,
                                    const uint8_t *provided_key);
/* Writes linear_length bytes of linear_data to linear_address of the linear data space (linear_data
 * may be NULL when the length is 0), in chunks of 184 bytes (178 in the provided-key forms), one
 * exchange each. *bytes_done is written in every case once the request is accepted: after a failure
 * it counts the bytes already on the card, which stay there. */
VEL_STATUS ORVEX_API LinearWrite(const uint8_t *linear_data, uint16_t linear_address, uint16_t linear_length,
                                 uint16_t *bytes_done, uint8_t auth_mode, uint8_t key_index);
VEL_STATUS ORVEX_API LinearWriteM(VEL_HANDLE hnd, const uint8_t *linear_data, uint16_t linear_address,
                                  uint16_t linear_length, uint16_t *bytes_done, uint8_t auth_mode,
                                  uint8_t key_index);
VEL_STATUS ORVEX_API LinearWrite_AKM1(const uint8_t *linear_data, uint16_t linear_address,
                                      uint16_t linear_length, uint16_t *bytes_done, uint8_t auth_mode);
VEL_STATUS ORVEX_API LinearWrite_AKM1M(VEL_HANDLE hnd, const uint8_t *linear_data, uint16_t linear_address,
                                       uint16_t linear_length, uint16_t *bytes_done, uint8_t auth_mode);
VEL_STATUS ORVEX_API LinearWrite_AKM2(const uint8_t *linear_data, uint16_t linear_address,
                                      uint16_t linear_length, uint16_t *bytes_done, uint8_t auth_mode);
VEL_STATUS ORVEX_API LinearWrite_AKM2M(VEL_HANDLE hnd, const uint8_t *linear_data, uint16_t linear_address,
                                       uint16_t linear_length, uint16_t *bytes_done, uint8_t auth_mode);
VEL_STATUS ORVEX_API LinearWrite_PK(const uint8_t *linear_data, uint16_t linear_address,
                                    uint16_t linear_length, uint16_t *bytes_done, uint8_t auth_mode,
                                    const uint8_t *provided_key);
VEL_STATUS ORVEX_API LinearWrite_PKM(VEL_HANDLE hnd, const uint8_t *linear_data, uint16_t linear_address,
                                     uint16_t linear_length, uint16_t *bytes_done, uint8_t auth_mode,
                                     const uint8_t *provided_key);
/* Formats the whole card, sector by sector, each authenticated with the call's key: every sector
 * trailer receives new_key_a and new_key_b (6 bytes each), the access condition data_access for
 * each data block, trailer_access for the trailer and trailer_byte9 as its byte 9. An access
 * condition is the 3-bit value C1 C2 C3 of the card's access tables (C1 in bit 2). The reader
 * answers once, at the end or at the sector that stops it: *sectors_formatted counts the sectors
 * done, and is written on success and after VEL_AUTH_ERROR or VEL_WRITING_ERROR part-way through;
 * after any other failure of the exchange it is 0. */
VEL_STATUS ORVEX_API LinearFormatCard(const uint8_t *new_key_a, uint8_t data_access, uint8_t trailer_access,
                                      uint8_t trailer_byte9, const uint8_t *new_key_b,
                                      uint8_t *sectors_formatted, uint8_t auth_mode, uint8_t key_index);
VEL_STATUS ORVEX_API LinearFormatCardM(VEL_HANDLE hnd, const uint8_t *new_key_a, uint8_t data_access,
                                       uint8_t trailer_access, uint8_t trailer_byte9,
                                       const uint8_t *new_key_b, uint8_t *sectors_formatted,
                                       uint8_t auth_mode, uint8_t key_index);
VEL_STATUS ORVEX_API LinearFormatCard_AKM1(const uint8_t *new_key_a, uint8_t data_access,
                                           uint8_t trailer_access, uint8_t trailer_byte9,
                                           const uint8_t *new_key_b, uint8_t *sectors_formatted,
                                           uint8_t auth_mode);
VEL_STATUS ORVEX_API LinearFormatCard_AKM1M(VEL_HANDLE hnd, const uint8_t *new_key_a, uint8_t data_access,
                                            uint8_t trailer_access, uint8_t trailer_byte9,
                                            const uint8_t *new_key_b, uint8_t *sectors_formatted,
                                            uint8_t auth_mode);
VEL_STATUS ORVEX_API LinearFormatCard_AKM2(const uint8_t *new_key_a, uint8_t data_access,
                                           uint8_t trailer_access, uint8_t trailer_byte9,
                                           const uint8_t *new_key_b, uint8_t *sectors_formatted,
                                           uint8_t auth_mode);
VEL_STATUS ORVEX_API LinearFormatCard_AKM2M(VEL_HANDLE hnd, const uint8_t *new_key_a, uint8_t data_access,
                                            uint8_t trailer_access, uint8_t trailer_byte9,
                                            const uint8_t *new_key_b, uint8_t *sectors_formatted,
                                            uint8_t auth_mode);
VEL_STATUS ORVEX_API LinearFormatCard_PK(const uint8_t *new_key_a, uint8_t data_access,
                                         uint8_t trailer_access, uint8_t trailer_byte9,
                                         const uint8_t *new_key_b, uint8_t *sectors_formatted,
                                         uint8_t auth_mode, const uint8_t *provided_key);
VEL_STATUS ORVEX_API LinearFormatCard_PKM(VEL_HANDLE hnd, const uint8_t *new_key_a, uint8_t data_access,
                                          uint8_t trailer_access, uint8_t trailer_byte9,
                                          const uint8_t *new_key_b, uint8_t *sectors_formatted,
                                          uint8_t auth_mode, const uint8_t *provided_key);

/* Value blocks: a block holding a signed 32-bit value and an address byte in the MIFARE Classic
 * value layout, which the reader builds and checks and the card increments or decrements itself.
 * Key modes, auth_mode and addressing as above. The reader refuses a block that is not a valid value
 * block with VEL_VALUE_BLOCK_INVALID. */

/* Reads a value block: its value into *value and its address byte into *value_address. With
 * VEL_VALUE_BLOCK_ADDR_INVALID the block's address bytes disagree: *value is written all the same,
 * *value_address is not. */
VEL_STATUS ORVEX_API ValueBlockRead(int32_t *value, uint8_t *value_address, uint8_t block_address,
                                    uint8_t auth_mode, uint8_t key_index);
VEL_STATUS ORVEX_API ValueBlockReadM(VEL_HANDLE hnd, int32_t *value, uint8_t *value_address,
                                     uint8_t block_address, uint8_t auth_mode, uint8_t key_index);
VEL_STATUS ORVEX_API ValueBlockRead_AKM1(int32_t *value, uint8_t *value_address, uint8_t block_address,
                                         uint8_t auth_mode);
VEL_STATUS ORVEX_API ValueBlockRead_AKM1M(VEL_HANDLE hnd, int32_t *value, uint8_t *value_address,
                                          uint8_t block_address, uint8_t auth_mode);
VEL_STATUS ORVEX_API ValueBlockRead_AKM2(int32_t *value, uint8_t *value_address, uint8_t block_address,
                                         uint8_t auth_mode);
VEL_STATUS ORVEX_API ValueBlockRead_AKM2M(VEL_HANDLE hnd, int32_t *value, uint8_t *value_address,
                                          uint8_t block_address, uint8_t auth_mode);
VEL_STATUS ORVEX_API ValueBlockRead_PK(int32_t *value, uint8_t *value_address, uint8_t block_address,
                                       uint8_t auth_mode, const uint8_t *provided_key);
VEL_STATUS ORVEX_API ValueBlockRead_PKM(VEL_HANDLE hnd, int32_t *value, uint8_t *value_address,
                                        uint8_t block_address, uint8_t auth_mode,
                                        const uint8_t *provided_key);
/* ValueBlockRead for a block named by sector and block in sector. */
VEL_STATUS ORVEX_API ValueBlockInSectorRead(int32_t *value, uint8_t *value_address, uint8_t sector_address,
                                            uint8_t block_in_sector_address, uint8_t auth_mode,
                                            uint8_t key_index);
VEL_STATUS ORVEX_API ValueBlockInSectorReadM(VEL_HANDLE hnd, int32_t *value, uint8_t *value_address,
                                             uint8_t sector_address, uint8_t block_in_sector_address,
                                             uint8_t auth_mode, uint8_t key_index);
VEL_STATUS ORVEX_API ValueBlockInSectorRead_AKM1(int32_t *value, uint8_t *value_address,
                                                 uint8_t sector_address, uint8_t block_in_sector_address,
                                                 uint8_t auth_mode);
VEL_STATUS ORVEX_API ValueBlockInSectorRead_AKM1M(VEL_HANDLE hnd, int32_t *value, uint8_t *value_address,
                                                  uint8_t sector_address, uint8_t block_in_sector_address,
                                                  uint8_t auth_mode);
VEL_STATUS ORVEX_API ValueBlockInSectorRead_AKM2(int32_t *value, uint8_t *value_address,
                                                 uint8_t sector_address, uint8_t block_in_sector_address,
                                                 uint8_t auth_mode);
VEL_STATUS ORVEX_API ValueBlockInSectorRead_AKM2M(VEL_HANDLE hnd, int32_t *value, uint8_t *value_address,
                                                  uint8_t sector_address, uint8_t block_in_sector_address,
                                                  uint8_t auth_mode);
VEL_STATUS ORVEX_API ValueBlockInSectorRead_PK(int32_t *value, uint8_t *value_address, uint8_t sector_address,
                                               uint8_t block_in_sector_address, uint8_t auth_mode,
                                               const uint8_t *provided_key);
VEL_STATUS ORVEX_API ValueBlockInSectorRead_PKM(VEL_HANDLE hnd, int32_t *value, uint8_t *value_address,
                                                uint8_t sector_address, uint8_t block_in_sector_address,
                                                uint8_t auth_mode, const uint8_t *provided_key);
/* Makes a block a value block holding value and the address byte value_address. */
VEL_STATUS ORVEX_API ValueBlockWrite(int32_t value, uint8_t value_address, uint8_t block_address,
                                     uint8_t auth_mode, uint8_t key_index);
VEL_STATUS ORVEX_API ValueBlockWriteM(VEL_HANDLE hnd, int32_t value, uint8_t value_address,
                                      uint8_t block_address, uint8_t auth_mode, uint8_t key_index);
VEL_STATUS ORVEX_API ValueBlockWrite_AKM1(int32_t value, uint8_t value_address, uint8_t block_address,
                                          uint8_t auth_mode);
VEL_STATUS ORVEX_API ValueBlockWrite_AKM1M(VEL_HANDLE hnd, int32_t value, uint8_t value_address,
                                           uint8_t block_address, uint8_t auth_mode);
VEL_STATUS ORVEX_API ValueBlockWrite_AKM2(int32_t value, uint8_t value_address, uint8_t block_address,
                                          uint8_t auth_mode);
VEL_STATUS ORVEX_API ValueBlockWrite_AKM2M(VEL_HANDLE hnd, int32_t value, uint8_t value_address,
                                           uint8_t block_address, uint8_t auth_mode);
VEL_STATUS ORVEX_API ValueBlockWrite_PK(int32_t value, uint8_t value_address, uint8_t block_address,
                                        uint8_t auth_mode, const uint8_t *provided_key);
VEL_STATUS ORVEX_API ValueBlockWrite_PKM(VEL_HANDLE hnd, int32_t value, uint8_t value_address,
                                         uint8_t block_address, uint8_t auth_mode,
                                         const uint8_t *provided_key);
/* ValueBlockWrite for a block named by sector and block in sector. */
VEL_STATUS ORVEX_API ValueBlockInSectorWrite(int32_t value, uint8_t value_address, uint8_t sector_address,
                                             uint8_t block_in_sector_address, uint8_t auth_mode,
                                             uint8_t key_index);
VEL_STATUS ORVEX_API ValueBlockInSectorWriteM(VEL_HANDLE hnd, int32_t value, uint8_t value_address,
                                              uint8_t sector_address, uint8_t block_in_sector_address,
                                              uint8_t auth_mode, uint8_t key_index);
VEL_STATUS ORVEX_API ValueBlockInSectorWrite_AKM1(int32_t value, uint8_t value_address,
                                                  uint8_t sector_address, uint8_t block_in_sector_address,
                                                  uint8_t auth_mode);
VEL_STATUS ORVEX_API ValueBlockInSectorWrite_AKM1M(VEL_HANDLE hnd, int32_t value, uint8_t value_address,
                                                   uint8_t sector_address, uint8_t block_in_sector_address,
                                                   uint8_t auth_mode);
VEL_STATUS ORVEX_API ValueBlockInSectorWrite_AKM2(int32_t value, uint8_t value_address,
                                                  uint8_t sector_address, uint8_t block_in_sector_address,
                                                  uint8_t auth_mode);
VEL_STATUS ORVEX_API ValueBlockInSectorWrite_AKM2M(VEL_HANDLE hnd, int32_t value, uint8_t value_address,
                                                   uint8_t sector_address, uint8_t block_in_sector_address,
                                                   uint8_t auth_mode);
VEL_STATUS ORVEX_API ValueBlockInSectorWrite_PK(int32_t value, uint8_t value_address, uint8_t sector_address,
                                                uint8_t block_in_sector_address, uint8_t auth_mode,
                                                const uint8_t *provided_key);
VEL_STATUS ORVEX_API ValueBlockInSectorWrite_PKM(VEL_HANDLE hnd, int32_t value, uint8_t value_address,
                                                 uint8_t sector_address, uint8_t block_in_sector_address,
                                                 uint8_t auth_mode, const uint8_t *provided_key);
/* Increments or decrements a value block by delta, on the card itself.
 * VEL_VALUE_BLOCK_MANIPULATION_ERROR when the card cannot carry it out. */
VEL_STATUS ORVEX_API ValueBlockIncrement(uint32_t delta, uint8_t block_address, uint8_t auth_mode,
                                         uint8_t key_index);
VEL_STATUS ORVEX_API ValueBlockIncrementM(VEL_HANDLE hnd, uint32_t delta, uint8_t block_address,
                                          uint8_t auth_mode, uint8_t key_index);
VEL_STATUS ORVEX_API ValueBlockIncrement_AKM1(uint32_t delta, uint8_t block_address, uint8_t auth_mode);
VEL_STATUS ORVEX_API ValueBlockIncrement_AKM1M(VEL_HANDLE hnd, uint32_t delta, uint8_t block_address,
                                               uint8_t auth_mode);
VEL_STATUS ORVEX_API ValueBlockIncrement_AKM2(uint32_t delta, uint8_t block_address, uint8_t auth_mode);
VEL_STATUS ORVEX_API ValueBlockIncrement_AKM2M(VEL_HANDLE hnd, uint32_t delta, uint8_t block_address,
                                               uint8_t auth_mode);
VEL_STATUS ORVEX_API ValueBlockIncrement_PK(uint32_t delta, uint8_t block_address, uint8_t auth_mode,
                                            const uint8_t *provided_key);
VEL_STATUS ORVEX_API ValueBlockIncrement_PKM(VEL_HANDLE hnd, uint32_t delta, uint8_t block_address,
                                             uint8_t auth_mode, const uint8_t *provided_key);
VEL_STATUS ORVEX_API ValueBlockInSectorIncrement(uint32_t delta, uint8_t sector_address,
                                                 uint8_t block_in_sector_address, uint8_t auth_mode,
                                                 uint8_t key_index);
VEL_STATUS ORVEX_API ValueBlockInSectorIncrementM(VEL_HANDLE hnd, uint32_t delta, uint8_t sector_address,
                                                  uint8_t block_in_sector_address, uint8_t auth_mode,
                                                  uint8_t key_index);
VEL_STATUS ORVEX_API ValueBlockInSectorIncrement_AKM1(uint32_t delta, uint8_t sector_address,
                                                      uint8_t block_in_sector_address, uint8_t auth_mode);
VEL_STATUS ORVEX_API ValueBlockInSectorIncrement_AKM1M(VEL_HANDLE hnd, uint32_t delta, uint8_t sector_address,
                                                       uint8_t block_in_sector_address, uint8_t auth_mode);
VEL_STATUS ORVEX_API ValueBlockInSectorIncrement_AKM2(uint32_t delta, uint8_t sector_address,
                                                      uint8_t block_in_sector_address, uint8_t auth_mode);
VEL_STATUS ORVEX_API ValueBlockInSectorIncrement_AKM2M(VEL_HANDLE hnd, uint32_t delta, uint8_t sector_address,
                                                       uint8_t block_in_sector_address, uint8_t auth_mode);
VEL_STATUS ORVEX_API ValueBlockInSectorIncrement_PK(uint32_t delta, uint8_t sector_address,
                                                    uint8_t block_in_sector_address, uint8_t auth_mode,
                                                    const uint8_t *provided_key);
VEL_STATUS ORVEX_API ValueBlockInSectorIncrement_PKM(VEL_HANDLE hnd, uint32_t delta, uint8_t sector_address,
                                                     uint8_t block_in_sector_address, uint8_t auth_mode,
                                                     const uint8_t *provided_key);
VEL_STATUS ORVEX_API ValueBlockDecrement(uint32_t delta, uint8_t block_address, uint8_t auth_mode,
                                         uint8_t key_index);
VEL_STATUS ORVEX_API ValueBlockDecrementM(VEL_HANDLE hnd, uint32_t delta, uint8_t block_address,
                                          uint8_t auth_mode, uint8_t key_index);
VEL_STATUS ORVEX_API ValueBlockDecrement_AKM1(uint32_t delta, uint8_t block_address, uint8_t auth_mode);
VEL_STATUS ORVEX_API ValueBlockDecrement_AKM1M(VEL_HANDLE hnd, uint32_t delta, uint8_t block_address,
                                               uint8_t auth_mode);
VEL_STATUS ORVEX_API ValueBlockDecrement_AKM2(uint32_t delta, uint8_t block_address, uint8_t auth_mode);
VEL_STATUS ORVEX_API ValueBlockDecrement_AKM2M(VEL_HANDLE hnd, uint32_t delta, uint8_t block_address,
                                               uint8_t auth_mode);
VEL_STATUS ORVEX_API ValueBlockDecrement_PK(uint32_t delta, uint8_t block_address, uint8_t auth_mode,
                                            const uint8_t *provided_key);
VEL_STATUS ORVEX_API ValueBlockDecrement_PKM(VEL_HANDLE hnd, uint32_t delta, uint8_t block_address,
                                             uint8_t auth_mode, const uint8_t *provided_key);
VEL_STATUS ORVEX_API ValueBlockInSectorDecrement(uint32_t delta, uint8_t sector_address,
                                                 uint8_t block_in_sector_address, uint8_t auth_mode,
                                                 uint8_t key_index);
VEL_STATUS ORVEX_API ValueBlockInSectorDecrementM(VEL_HANDLE hnd, uint32_t delta, uint8_t sector_address,
                                                  uint8_t block_in_sector_address, uint8_t auth_mode,
                                                  uint8_t key_index);
VEL_STATUS ORVEX_API ValueBlockInSectorDecrement_AKM1(uint32_t delta, uint8_t sector_address,
                                                      uint8_t block_in_sector_address, uint8_t auth_mode);
VEL_STATUS ORVEX_API ValueBlockInSectorDecrement_AKM1M(VEL_HANDLE hnd, uint32_t delta, uint8_t sector_address,
                                                       uint8_t block_in_sector_address, uint8_t auth_mode);
VEL_STATUS ORVEX_API ValueBlockInSectorDecrement_AKM2(uint32_t delta, uint8_t sector_address,
                                                      uint8_t block_in_sector_address, uint8_t auth_mode);
VEL_STATUS ORVEX_API ValueBlockInSectorDecrement_AKM2M(VEL_HANDLE hnd, uint32_t delta, uint8_t sector_address,
                                                       uint8_t block_in_sector_address, uint8_t auth_mode);
VEL_STATUS ORVEX_API ValueBlockInSectorDecrement_PK(uint32_t delta, uint8_t sector_address,
                                                    uint8_t block_in_sector_address, uint8_t auth_mode,
                                                    const uint8_t *provided_key);
VEL_STATUS ORVEX_API ValueBlockInSectorDecrement_PKM(VEL_HANDLE hnd, uint32_t delta, uint8_t sector_address,
                                                     uint8_t block_in_sector_address, uint8_t auth_mode,
                                                     const uint8_t *provided_key);

/* Sector trailers: the last block of a sector, holding key A (bytes 0 to 5), the access bytes (6 to
 * 8), byte 9 and key B (10 to 15). addressing_mode 1 names the trailer by its sector
 * (trailer_address is the sector number), 0 by its absolute block number. auth_mode and the key
 * mode authenticate with the sector's current keys; key modes as above. Refusals:
 * VEL_ADDRESSED_BLOCK_IS_NOT_SECTOR_TRAILER, VEL_WRONG_ADDRESS_MODE, VEL_AUTH_ERROR. */

/* Writes a trailer that the reader composes: new_key_a and new_key_b (6 bytes each), the 3-bit
 * access conditions of data blocks 0, 1 and 2 and of the trailer (as for LinearFormatCard; in a
 * 16-block sector each data condition governs a group of five blocks), and trailer_byte9. The
 * reader refuses conditions it cannot encode with VEL_WRONG_ACCESS_BITS_VALUES. */
VEL_STATUS ORVEX_API SectorTrailerWrite(uint8_t addressing_mode, uint8_t trailer_address,
                                        const uint8_t *new_key_a, uint8_t block0_access,
                                        uint8_t block1_access, uint8_t block2_access, uint8_t trailer_access,
                                        uint8_t trailer_byte9, const uint8_t *new_key_b, uint8_t auth_mode,
                                        uint8_t key_index);
VEL_STATUS ORVEX_API SectorTrailerWriteM(VEL_HANDLE hnd, uint8_t addressing_mode, uint8_t trailer_address,
                                         const uint8_t *new_key_a, uint8_t block0_access,
                                         uint8_t block1_access, uint8_t block2_access, uint8_t trailer_access,
                                         uint8_t trailer_byte9, const uint8_t *new_key_b, uint8_t auth_mode,
                                         uint8_t key_index);
VEL_STATUS ORVEX_API SectorTrailerWrite_AKM1(uint8_t addressing_mode, uint8_t trailer_address,
                                             const uint8_t *new_key_a, uint8_t block0_access,
                                             uint8_t block1_access, uint8_t block2_access,
                                             uint8_t trailer_access, uint8_t trailer_byte9,
                                             const uint8_t *new_key_b, uint8_t auth_mode);
VEL_STATUS ORVEX_API SectorTrailerWrite_AKM1M(VEL_HANDLE hnd, uint8_t addressing_mode,
                                              uint8_t trailer_address, const uint8_t *new_key_a,
                                              uint8_t block0_access, uint8_t block1_access,
                                              uint8_t block2_access, uint8_t trailer_access,
                                              uint8_t trailer_byte9, const uint8_t *new_key_b,
                                              uint8_t auth_mode);
VEL_STATUS ORVEX_API SectorTrailerWrite_AKM2(uint8_t addressing_mode, uint8_t trailer_address,
                                             const uint8_t *new_key_a, uint8_t block0_access,
                                             uint8_t block1_access, uint8_t block2_access,
                                             uint8_t trailer_access, uint8_t trailer_byte9,
                                             const uint8_t *new_key_b, uint8_t auth_mode);
VEL_STATUS ORVEX_API SectorTrailerWrite_AKM2M(VEL_HANDLE hnd, uint8_t addressing_mode,
                                              uint8_t trailer_address, const uint8_t *new_key_a,
                                              uint8_t block0_access, uint8_t block1_access,
                                              uint8_t block2_access, uint8_t trailer_access,
                                              uint8_t trailer_byte9, const uint8_t *new_key_b,
                                              uint8_t auth_mode);
VEL_STATUS ORVEX_API SectorTrailerWrite_PK(uint8_t addressing_mode, uint8_t trailer_address,
                                           const uint8_t *new_key_a, uint8_t block0_access,
                                           uint8_t block1_access, uint8_t block2_access,
                                           uint8_t trailer_access, uint8_t trailer_byte9,
                                           const uint8_t *new_key_b, uint8_t auth_mode,
                                           const uint8_t *provided_key);
VEL_STATUS ORVEX_API SectorTrailerWrite_PKM(VEL_HANDLE hnd, uint8_t addressing_mode, uint8_t trailer_address,
                                            const uint8_t *new_key_a, uint8_t block0_access,
                                            uint8_t block1_access, uint8_t block2_access,
                                            uint8_t trailer_access, uint8_t trailer_byte9,
                                            const uint8_t *new_key_b, uint8_t auth_mode,
                                            const uint8_t *provided_key);
/* Writes the 16 bytes of trailer_bytes as the trailer, unchanged. Access bytes that do not agree
 * with each other leave the sector unusable for good; SectorTrailerWrite rules that out. */
VEL_STATUS ORVEX_API SectorTrailerWriteUnsafe(uint8_t addressing_mode, uint8_t trailer_address,
                                              const uint8_t *trailer_bytes, uint8_t auth_mode,
                                              uint8_t key_index);
VEL_STATUS ORVEX_API SectorTrailerWriteUnsafeM(VEL_HANDLE hnd, uint8_t addressing_mode,
                                               uint8_t trailer_address, const uint8_t *trailer_bytes,
                                               uint8_t auth_mode, uint8_t key_index);
VEL_STATUS ORVEX_API SectorTrailerWriteUnsafe_AKM1(uint8_t addressing_mode, uint8_t trailer_address,
                                                   const uint8_t *trailer_bytes, uint8_t auth_mode);
VEL_STATUS ORVEX_API SectorTrailerWriteUnsafe_AKM1M(VEL_HANDLE hnd, uint8_t addressing_mode,
                                                    uint8_t trailer_address, const uint8_t *trailer_bytes,
                                                    uint8_t auth_mode);
VEL_STATUS ORVEX_API SectorTrailerWriteUnsafe_AKM2(uint8_t addressing_mode, uint8_t trailer_address,
                                                   const uint8_t *trailer_bytes, uint8_t auth_mode);
VEL_STATUS ORVEX_API SectorTrailerWriteUnsafe_AKM2M(VEL_HANDLE hnd, uint8_t addressing_mode,
                                                    uint8_t trailer_address, const uint8_t *trailer_bytes,
                                                    uint8_t auth_mode);
VEL_STATUS ORVEX_API SectorTrailerWriteUnsafe_PK(uint8_t addressing_mode, uint8_t trailer_address,
                                                 const uint8_t *trailer_bytes, uint8_t auth_mode,
                                                 const uint8_t *provided_key);
VEL_STATUS ORVEX_API SectorTrailerWriteUnsafe_PKM(VEL_HANDLE hnd, uint8_t addressing_mode,
                                                  uint8_t trailer_address, const uint8_t *trailer_bytes,
                                                  uint8_t auth_mode, const uint8_t *provided_key);

/* ---- Anticollision and card selection -----------------------------------------------------------
 *
 * Several cards in the reader's field at once. Switch anticollision on, enumerate the cards, fetch
 * their UID list with the size the enumeration reported, select one card by its UID (the card calls
 * then reach that card), deselect it, switch anticollision off. The reader runs the anticollision
 * and keeps the list; the library passes the list on unparsed. */

/* Switch anticollision mode on and off. */
VEL_STATUS ORVEX_API EnableAntiColl(void);
VEL_STATUS ORVEX_API EnableAntiCollM(VEL_HANDLE hnd);
VEL_STATUS ORVEX_API DisableAntiColl(void);
VEL_STATUS ORVEX_API DisableAntiCollM(VEL_HANDLE hnd);
/* Counts the cards in the field: *card_count cards, whose UID list takes *list_size bytes. The list
 * size is also kept, one for the whole library, for the ListCards that follows; it is 0 after a
 * failed enumeration. */
VEL_STATUS ORVEX_API EnumCards(uint8_t *card_count, uint8_t *list_size);
VEL_STATUS ORVEX_API EnumCardsMM(VEL_HANDLE hnd, uint8_t *card_count, uint8_t *list_size);
/* Fetches the UID list into uid_list, which holds list_size bytes. list_size must be the size the
 * last EnumCards reported, on whichever reader: another gives VEL_BUFFER_OVERFLOW with nothing
 * sent. A reader whose list answer disagrees with that size gives status 0x7E (no name in the
 * table). The list's layout is the reader's. */
VEL_STATUS ORVEX_API ListCards(uint8_t *uid_list, uint8_t list_size);
VEL_STATUS ORVEX_API ListCardsMM(VEL_HANDLE hnd, uint8_t *uid_list, uint8_t list_size);
/* Selects the card whose UID is the uid_size bytes at uid (at most 254; more gives
 * VEL_PARAMETERS_ERROR) and writes its type byte to *card_type. */
VEL_STATUS ORVEX_API SelectCard(const uint8_t *uid, uint8_t uid_size, uint8_t *card_type);
VEL_STATUS ORVEX_API SelectCardMM(VEL_HANDLE hnd, const uint8_t *uid, uint8_t uid_size, uint8_t *card_type);
/* Deselects the selected card (the name is spelled so). */
VEL_STATUS ORVEX_API DeslectCard(void);
VEL_STATUS ORVEX_API DeslectCardM(VEL_HANDLE hnd);
/* The reader's anticollision state: *anticoll_enabled non-zero while the mode is on, *card_selected
 * non-zero while a card is selected. May be asked at any time. */
VEL_STATUS ORVEX_API GetAntiCollStatus(uint8_t *anticoll_enabled, uint8_t *card_selected);
VEL_STATUS ORVEX_API GetAntiCollStatusMM(VEL_HANDLE hnd, uint8_t *anticoll_enabled, uint8_t *card_selected);

/* ---- Card encryption job ------------------------------------------------------------------------
 *
 * A job the reader runs: started with a job block and a job number, it hands out the data of the
 * next encrypted card for a period of validity and reports the job's serial numbers. The encryption
 * is the reader's; the library carries the requests. */

/* Starts a job with the 8-byte job_block and job_number. Blocks for more than 2 s while the reader
 * sets the job up. */
VEL_STATUS ORVEX_API CardEncryption_Initialize(const uint8_t *job_block, uint16_t job_number);
VEL_STATUS ORVEX_API CardEncryption_InitializeM(VEL_HANDLE hnd, const uint8_t *job_block,
                                                uint16_t job_number);
/* The data of the next encrypted card, valid from valid_from until valid_until (seconds since
 * 1970-01-01 00:00 UTC). card_text holds at least 255 bytes and receives the reader's data (at most
 * 254 bytes) followed by a zero byte. The period travels in whole minutes: its start counted from
 * 2012-01-01 02:00:00 UTC in 24 bits, its length in 20 bits (just under 2^20 minutes, about two
 * years). VEL_PARAMETERS_ERROR, with nothing sent, for a start before that epoch, an end before the
 * start, or a count that does not fit. */
VEL_STATUS ORVEX_API CardEncryption_GetNextEncryptedCard(uint32_t valid_from, uint32_t valid_until,
                                                         uint8_t *card_text);
VEL_STATUS ORVEX_API CardEncryption_GetNextEncryptedCardM(VEL_HANDLE hnd, uint32_t valid_from,
                                                          uint32_t valid_until, uint8_t *card_text);
/* The serial of the job's current card, and the same with all but its low 15 bits cleared. This and
 * the two serial queries below return VEL_PARAMETERS_ERROR when the reader's answer has the wrong
 * size. */
VEL_STATUS ORVEX_API CardEncryption_GetActualCardSN(uint32_t *card_sn, uint32_t *card_sn_low15);
VEL_STATUS ORVEX_API CardEncryption_GetActualCardSNM(VEL_HANDLE hnd, uint32_t *card_sn,
                                                     uint32_t *card_sn_low15);
/* The job's 16-bit serial number. */
VEL_STATUS ORVEX_API CardEncryption_GetJobSN(uint32_t *job_sn);
VEL_STATUS ORVEX_API CardEncryption_GetJobSNM(VEL_HANDLE hnd, uint32_t *job_sn);
/* The salter's 8-byte serial number and the byte the reader reports with it. */
VEL_STATUS ORVEX_API CardEncryption_GetSalterSN(uint8_t *salter_sn, uint8_t *salter_byte);
VEL_STATUS ORVEX_API CardEncryption_GetSalterSNM(VEL_HANDLE hnd, uint8_t *salter_sn, uint8_t *salter_byte);

/* ---- Access-control card records ----------------------------------------------------------------
 *
 * Records of a door-access installation on the card that lies on the reader: numbered right records
 * (the desk program uses 1 to 9), a validity record and single card values. The reader finds the card and
 * stores the records itself; the library packs and unpacks values and checks no ranges: what it is given is
 * sent, and only the reader refuses (VEL_NO_CARD with no card on the reader). Years travel in one
 * byte as the year minus 2000. */

/* Writes right record record_number: the door readers first_reader to last_reader may be passed
 * daily from start_hour:start_minute to end_hour:end_minute (kept as minutes since midnight in 16
 * bits) on the days whose flags are non-zero; day_flags holds 7 bytes, flag i for day i + 1. */
VEL_STATUS ORVEX_API tam_set_right_record(uint8_t record_number, uint16_t first_reader, uint16_t last_reader,
                                          uint8_t start_hour, uint8_t start_minute, uint8_t end_hour,
                                          uint8_t end_minute, const uint8_t *day_flags);
VEL_STATUS ORVEX_API tam_set_right_recordM(VEL_HANDLE hnd, uint8_t record_number, uint16_t first_reader,
                                           uint16_t last_reader, uint8_t start_hour, uint8_t start_minute,
                                           uint8_t end_hour, uint8_t end_minute, const uint8_t *day_flags);
/* Reads right record record_number into the outputs; day_flags receives 7 bytes of 0 or 1. An erased
 * record reads as readers 65535, times 68:15 and every day flag 1. */
VEL_STATUS ORVEX_API tam_get_right_record(uint8_t record_number, uint16_t *first_reader,
                                          uint16_t *last_reader, uint8_t *start_hour, uint8_t *start_minute,
                                          uint8_t *end_hour, uint8_t *end_minute, uint8_t *day_flags);
VEL_STATUS ORVEX_API tam_get_right_recordM(VEL_HANDLE hnd, uint8_t record_number, uint16_t *first_reader,
                                           uint16_t *last_reader, uint8_t *start_hour, uint8_t *start_minute,
                                           uint8_t *end_hour, uint8_t *end_minute, uint8_t *day_flags);
/* Erases right record record_number (every byte of it set to 0xFF). */
VEL_STATUS ORVEX_API tam_erase_right_record(uint8_t record_number);
VEL_STATUS ORVEX_API tam_erase_right_recordM(VEL_HANDLE hnd, uint8_t record_number);
/* Writes and reads the card's period of validity: ten bytes, begin and end each as year (minus
 * 2000), month, day, hour, minute, carried unchanged. */
VEL_STATUS ORVEX_API tam_set_validate_record(uint8_t begin_year, uint8_t begin_month, uint8_t begin_day,
                                             uint8_t begin_hour, uint8_t begin_minute, uint8_t end_year,
                                             uint8_t end_month, uint8_t end_day, uint8_t end_hour,
                                             uint8_t end_minute);
VEL_STATUS ORVEX_API tam_set_validate_recordM(VEL_HANDLE hnd, uint8_t begin_year, uint8_t begin_month,
                                              uint8_t begin_day, uint8_t begin_hour, uint8_t begin_minute,
                                              uint8_t end_year, uint8_t end_month, uint8_t end_day,
                                              uint8_t end_hour, uint8_t end_minute);
VEL_STATUS ORVEX_API tam_get_validate_record(uint8_t *begin_year, uint8_t *begin_month, uint8_t *begin_day,
                                             uint8_t *begin_hour, uint8_t *begin_minute, uint8_t *end_year,
                                             uint8_t *end_month, uint8_t *end_day, uint8_t *end_hour,
                                             uint8_t *end_minute);
VEL_STATUS ORVEX_API tam_get_validate_recordM(VEL_HANDLE hnd, uint8_t *begin_year, uint8_t *begin_month,
                                              uint8_t *begin_day, uint8_t *begin_hour, uint8_t *begin_minute,
                                              uint8_t *end_year, uint8_t *end_month, uint8_t *end_day,
                                              uint8_t *end_hour, uint8_t *end_minute);
/* The card's single values, whose units and meaning are the installation's: card type (8 bits),
 * daily duration (16 bits), total duration (32 bits) and card number (16 bits, read only, widened
 * to 32). Reading the card type or the daily duration sets the output to 0 first, so after a failed
 * exchange it reads 0; the other reads leave their output untouched on failure. */
VEL_STATUS ORVEX_API tam_set_card_type(uint8_t card_type);
VEL_STATUS ORVEX_API tam_set_card_typeM(VEL_HANDLE hnd, uint8_t card_type);
VEL_STATUS ORVEX_API tam_get_card_type(uint8_t *card_type);
VEL_STATUS ORVEX_API tam_get_card_typeM(VEL_HANDLE hnd, uint8_t *card_type);
VEL_STATUS ORVEX_API tam_set_card_daily_duration(uint16_t duration);
VEL_STATUS ORVEX_API tam_set_card_daily_durationM(VEL_HANDLE hnd, uint16_t duration);
VEL_STATUS ORVEX_API tam_get_card_daily_duration(uint16_t *duration);
VEL_STATUS ORVEX_API tam_get_card_daily_durationM(VEL_HANDLE hnd, uint16_t *duration);
VEL_STATUS ORVEX_API tam_set_card_total_duration(uint32_t duration);
VEL_STATUS ORVEX_API tam_set_card_total_durationM(VEL_HANDLE hnd, uint32_t duration);
VEL_STATUS ORVEX_API tam_get_card_total_duration(uint32_t *duration);
VEL_STATUS ORVEX_API tam_get_card_total_durationM(VEL_HANDLE hnd, uint32_t *duration);
VEL_STATUS ORVEX_API tam_get_card_number(uint32_t *card_number);
VEL_STATUS ORVEX_API tam_get_card_numberM(VEL_HANDLE hnd, uint32_t *card_number);
/* The card's credit with a period of validity of its own, begin and end as full years (2015),
 * months 1 to 12, day, hour and minute. A year travels as year - 2000 in one byte, so 1999 reads
 * back as 2255. Writing sends the fields as given, but refuses with VEL_PARAMETERS_ERROR a
 * date-time that, as local time, lies outside a signed 32-bit count of seconds from 1970 (up to
 * January 2038; a field beyond its range counts on, month 13 as January of the next year). The
 * reader has then taken the request but receives no record. Nothing checks that begin precedes end. */
VEL_STATUS ORVEX_API tam_get_credit_and_period_validity(int32_t *credit, int32_t *begin_year,
                                                        int32_t *begin_month, int32_t *begin_day,
                                                        int32_t *begin_hour, int32_t *begin_minute,
                                                        int32_t *end_year, int32_t *end_month,
                                                        int32_t *end_day, int32_t *end_hour,
                                                        int32_t *end_minute);
VEL_STATUS ORVEX_API tam_get_credit_and_period_validityM(VEL_HANDLE hnd, int32_t *credit, int32_t *begin_year,
                                                         int32_t *begin_month, int32_t *begin_day,
                                                         int32_t *begin_hour, int32_t *begin_minute,
                                                         int32_t *end_year, int32_t *end_month,
                                                         int32_t *end_day, int32_t *end_hour,
                                                         int32_t *end_minute);
VEL_STATUS ORVEX_API tam_set_credit_and_period_validity(int32_t credit, int32_t begin_year,
                                                        int32_t begin_month, int32_t begin_day,
                                                        int32_t begin_hour, int32_t begin_minute,
                                                        int32_t end_year, int32_t end_month, int32_t end_day,
                                                        int32_t end_hour, int32_t end_minute);
VEL_STATUS ORVEX_API tam_set_credit_and_period_validityM(VEL_HANDLE hnd, int32_t credit, int32_t begin_year,
                                                         int32_t begin_month, int32_t begin_day,
                                                         int32_t begin_hour, int32_t begin_minute,
                                                         int32_t end_year, int32_t end_month, int32_t end_day,
                                                         int32_t end_hour, int32_t end_minute);

/* ---- NDEF storage on MIFARE Classic cards and NFC Forum Type 2 tags ------------------------------
 *
 * NDEF messages on the card in the field: Type 2 tags with a capability container, and MIFARE
 * Classic cards organised by the MIFARE Application Directory with NDEF sectors under the NFC Forum
 * public key. Each record call reads the card type, checks the card and reads its whole NDEF area,
 * then writes back only the bytes that change. Messages are numbered from 1 (0 also selects the first),
 * records within a message from 1.
 *
 * The calls share the library's image of the card's directory: no two of them may run at the same
 * time, even on different readers. Typical statuses: VEL_NDEF_UNSUPPORTED_CARD_TYPE (a card type
 * not served), VEL_WRONG_NDEF_CARD_FORMAT (not formatted, or malformed NDEF data),
 * VEL_AUTH_ERROR (a MIFARE Classic card in its factory state), VEL_MAD_NOT_ENABLED,
 * VEL_MAD_VERSION_NOT_SUPPORTED, VEL_NDEF_MESSAGE_NOT_FOUND, and the statuses of the card-memory
 * calls. On a 4 KB card a failed read of an NDEF sector behind the second directory gives 1000 + i
 * (sectors 17 to 31) or 2000 + i (sectors 32 to 39), i being the sector number less 17.
 *
 * Type 2 tags: the capability container's size byte is the table's (0x06, 0x12, 0x10, 0x12, 0x3F,
 * 0x6F by card type) or, on 504- and 888-byte tags, the chip maker's factory one (0x3E, 0x6D); the
 * NDEF area is 8 x that byte. A container whose byte 3 grants no write access (its low four bits
 * not 0, 0x0F for "read only") makes write_ndef_record, erase_last_ndef_record and
 * erase_all_ndef_records return VEL_WRITING_ERROR before anything is written; reading goes on.
 *
 * A message ends at its record with the Message End flag: records the TLV holds behind it are not
 * read or counted. A record split into chunks is handed out as its chunks, each a record of its own
 * number: the first with the record's TNF, type and ID, each further one with TNF 6 (Unchanged) and
 * no type; the record header with its chunk flag is not returned. A reader joins the payloads of a
 * record and the TNF 6 records that follow it (orvex ndef read shows them joined).
 *
 * A card that leaves the field during a change: the writes of an append or an erase go to the card
 * in an order that leaves it reading as before the call, as after it, or (while the message's length
 * field changes between its one-byte and three-byte forms) failing with VEL_WRONG_NDEF_CARD_FORMAT;
 * it never reads a record that was not written. What an interrupted append left behind the message
 * counts as free space. An interrupted formatting is finished by the next write_ndef_record. */

/* Formats the card for NDEF with one empty message. A Type 2 tag gets its capability container; a
 * MIFARE Classic card gets the application directory and NDEF sector trailers (key B the transport
 * key, six bytes 0xFF), from its factory state or over an earlier format. The first NDEF bytes are
 * reset, so any earlier message is gone. VEL_NDEF_CARD_FORMAT_ERROR when a block does not read back
 * as written; 100 when a 4K card's sector from 17 on refuses both the transport key and the NFC Forum
 * key. */
VEL_STATUS ORVEX_API ndef_card_initialization(void);
VEL_STATUS ORVEX_API ndef_card_initializationM(VEL_HANDLE hnd);
/* Reads record record_nr of message message_nr. Writes its TNF (3 bits), its type to type_record (up
 * to 255 bytes) with *type_length, its ID to id (up to 255 bytes) with *id_length, and its payload to
 * payload with *payload_length. The payload buffer holds the stored payload length plus 25 bytes,
 * 3385 for any record: a URI record (type "U") has its identifier code replaced by the prefix it
 * stands for ("https://" for code 4; the codes are in orvex/ndef_uri_prefixes.h), and
 * *payload_length counts the expanded payload. TNF 6 marks a further chunk of the record before it
 * (see above).
 * VEL_NDEF_MESSAGE_NOT_FOUND when the message or record does not exist. */
VEL_STATUS ORVEX_API read_ndef_record(uint8_t message_nr, uint8_t record_nr, uint8_t *tnf,
                                      uint8_t *type_record, uint8_t *type_length, uint8_t *id,
                                      uint8_t *id_length, uint8_t *payload, uint32_t *payload_length);
VEL_STATUS ORVEX_API read_ndef_recordM(VEL_HANDLE hnd, uint8_t message_nr, uint8_t record_nr, uint8_t *tnf,
                                       uint8_t *type_record, uint8_t *type_length, uint8_t *id,
                                       uint8_t *id_length, uint8_t *payload, uint32_t *payload_length);
/* Appends a record at the end of message message_nr. Every input comes by pointer: *tnf (its low 3
 * bits), type_record with *type_length bytes (not used for TNF 5 and 6), id with *id_length bytes,
 * payload with *payload_length bytes; a buffer may be NULL when its length is 0. TNF 0 and 7 have no
 * stored record and are refused with VEL_PARAMETERS_ERROR. A card that is not formatted yet (a
 * MIFARE Classic card in its factory state included) is formatted first, and so is one whose
 * formatting was cut short (it passes the check but holds no NDEF message, or some of its NDEF
 * sectors still refuse the NFC Forum key); a card that holds a message is never formatted over:
 * *card_formated is set to 0 once the request is accepted, and to 1 once the call has formatted the
 * card, even if a later step fails. VEL_MAX_SIZE_EXCEEDED, with nothing written, when the record
 * does not fit the free space. VEL_WRITING_ERROR, with nothing written, on a read-only Type 2 tag. */
VEL_STATUS ORVEX_API write_ndef_record(uint8_t message_nr, const uint8_t *tnf, const uint8_t *type_record,
                                       const uint8_t *type_length, const uint8_t *id,
                                       const uint8_t *id_length, const uint8_t *payload,
                                       const uint32_t *payload_length, uint8_t *card_formated);
VEL_STATUS ORVEX_API write_ndef_recordM(VEL_HANDLE hnd, uint8_t message_nr, const uint8_t *tnf,
                                        const uint8_t *type_record, const uint8_t *type_length,
                                        const uint8_t *id, const uint8_t *id_length, const uint8_t *payload,
                                        const uint32_t *payload_length, uint8_t *card_formated);
/* Counts the card's NDEF messages, the records of all messages and the empty messages (each count
 * stops at 255). ndef_record_array receives, for each message m that holds records, m at byte m - 1
 * and its record count at byte m, so each message overwrites the count of the one before; it holds
 * message count + 1 bytes, 256 for any card. With one message of n records it reads 1, n. */
VEL_STATUS ORVEX_API get_ndef_record_count(uint8_t *ndef_message_cnt, uint8_t *ndef_record_cnt,
                                           uint8_t *ndef_record_array, uint8_t *empty_ndef_message_cnt);
VEL_STATUS ORVEX_API get_ndef_record_countM(VEL_HANDLE hnd, uint8_t *ndef_message_cnt,
                                            uint8_t *ndef_record_cnt, uint8_t *ndef_record_array,
                                            uint8_t *empty_ndef_message_cnt);
/* Erases the last record of message message_nr (VEL_NDEF_MESSAGE_NOT_FOUND when it holds none), or
 * all of its records, leaving the message empty (an empty message gives VEL_OK with nothing
 * written). VEL_WRITING_ERROR, with nothing written, on a read-only Type 2 tag. */
VEL_STATUS ORVEX_API erase_last_ndef_record(uint8_t message_nr);
VEL_STATUS ORVEX_API erase_last_ndef_recordM(VEL_HANDLE hnd, uint8_t message_nr);
VEL_STATUS ORVEX_API erase_all_ndef_records(uint8_t message_nr);
VEL_STATUS ORVEX_API erase_all_ndef_recordsM(VEL_HANDLE hnd, uint8_t message_nr);

#if defined(__GNUC__) && !defined(_WIN32)
#pragma GCC visibility pop
#endif

#ifdef __cplusplus
}
#endif

#endif
