/* Preprocessed into Orvex1x.def, the Windows export list: every export under its undecorated name,
 * with the stdcall decoration name@N that the import library needs (N = 4 bytes per argument,
 * since every argument travels in one 32-bit slot). */
#define ORVEX_ARG_COUNT(...) ORVEX_ARG_COUNT_(__VA_ARGS__, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0)
/* ORVEX_ARG_COUNT_ returns its 17th argument. The caller's arguments push the descending list to
   the right, so three arguments leave 3 in that place. This counts 1 to 16 arguments. */
#define ORVEX_ARG_COUNT_(a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, n, ...) n
/* Unpacks the parenthesized parameter list and counts it. The count becomes a slot macro, so (a,
   b, c) gives 3, then ORVEX_SLOTS_3, then 12. */
#define ORVEX_BYTES(params) ORVEX_BYTES_(ORVEX_ARG_COUNT(ORVEX_UNPACK params))
/* This extra level lets ORVEX_ARG_COUNT expand to a plain number before ## pastes it onto
   ORVEX_SLOTS_. */
#define ORVEX_BYTES_(n) ORVEX_BYTES__(n)
#define ORVEX_BYTES__(n) ORVEX_SLOTS_##n
/* ORVEX_SLOTS_n is 4 times n, one 4-byte slot per argument. */
#define ORVEX_SLOTS_0 0
#define ORVEX_SLOTS_1 4
#define ORVEX_SLOTS_2 8
#define ORVEX_SLOTS_3 12
#define ORVEX_SLOTS_4 16
#define ORVEX_SLOTS_5 20
#define ORVEX_SLOTS_6 24
#define ORVEX_SLOTS_7 28
#define ORVEX_SLOTS_8 32
#define ORVEX_SLOTS_9 36
#define ORVEX_SLOTS_10 40
#define ORVEX_SLOTS_11 44
#define ORVEX_SLOTS_12 48
#define ORVEX_SLOTS_13 52
#define ORVEX_SLOTS_14 56
#define ORVEX_SLOTS_15 60
#define ORVEX_SLOTS_16 64
/* The handle form adds a leading slot and the key form a trailing one, so each adds 4 bytes. */
#define ORVEX_PLUS_HANDLE(params) (VEL_HANDLE, ORVEX_UNPACK params)
#define ORVEX_PLUS_KEY(params) (ORVEX_UNPACK params, key)
#define ORVEX_PLUS_HANDLE_KEY(params) (VEL_HANDLE, ORVEX_UNPACK params, key)

#define ORVEX_LINE(name, bytes) name @ bytes
#define ORVEX_OP(name, handle_name, params, args) \
  ORVEX_LINE(name, ORVEX_BYTES(params))           \
  ORVEX_LINE(handle_name, ORVEX_BYTES(ORVEX_PLUS_HANDLE(params)))
/* These are written out because (void) passed through ORVEX_BYTES would count as one argument and
   give 4 instead of 0. */
#define ORVEX_OP0(name, handle_name) \
  ORVEX_LINE(name, 0)                \
  ORVEX_LINE(handle_name, 4)
/* Eight exports per keyed entry. The plain and M forms take a trailing key byte, the _PK forms a
   trailing key pointer, and the _AKM forms no key. Either kind of key costs one 4-byte slot. */
#define ORVEX_KEYED(name, params, args)                                  \
  ORVEX_LINE(name, ORVEX_BYTES(ORVEX_PLUS_KEY(params)))                  \
  ORVEX_LINE(name##M, ORVEX_BYTES(ORVEX_PLUS_HANDLE_KEY(params)))        \
  ORVEX_LINE(name##_AKM1, ORVEX_BYTES(params))                           \
  ORVEX_LINE(name##_AKM1M, ORVEX_BYTES(ORVEX_PLUS_HANDLE(params)))       \
  ORVEX_LINE(name##_AKM2, ORVEX_BYTES(params))                           \
  ORVEX_LINE(name##_AKM2M, ORVEX_BYTES(ORVEX_PLUS_HANDLE(params)))       \
  ORVEX_LINE(name##_PK, ORVEX_BYTES(ORVEX_PLUS_KEY(params)))             \
  ORVEX_LINE(name##_PKM, ORVEX_BYTES(ORVEX_PLUS_HANDLE_KEY(params)))
#define ORVEX_SOLO(ret, name, params) ORVEX_LINE(name, ORVEX_SOLO_BYTES params)
/* The exports without a handle form take at most two arguments; (void) takes none. */
#define ORVEX_CAT(a, b) ORVEX_CAT_(a, b)
#define ORVEX_CAT_(a, b) a##b
#define ORVEX_SECOND(a, b, ...) b
#define ORVEX_SOLO_BYTES(...) ORVEX_CAT(ORVEX_SOLO_BYTES_, ORVEX_ARG_COUNT(__VA_ARGS__))(__VA_ARGS__)
/* The paste yields "~, 0" only when x is void, which puts 0 in second place. Any other single
   parameter stays one token, so 4 is second. */
#define ORVEX_SOLO_BYTES_1(x) ORVEX_SECOND_(ORVEX_VOID_PROBE_##x, 4, ~)
#define ORVEX_SECOND_(...) ORVEX_SECOND(__VA_ARGS__)
#define ORVEX_VOID_PROBE_void ~, 0
/* Two parameters always take 8 bytes, whatever their types. */
#define ORVEX_SOLO_BYTES_2(x, y) 8
/* The included table expands each of its entries through the macros above into export lines under
   EXPORTS. */
LIBRARY Orvex1x
EXPORTS
#include "orvex/orvex_ops.h"
