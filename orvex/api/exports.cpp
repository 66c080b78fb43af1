// The exported forms of every operation, generated from its one description: the single-reader
// form works on the implicit reader hnd_vel, the handle form on the caller's handle, and both do
// nothing but call the worker.
#include "link/reader_record.h"
#include "link/workers.h"

using orvex::hnd_vel;
using orvex::KeyMode;

// Each ORVEX_OP description becomes two exports that forward the same args to name##Hnd. The first
// is name, with params used as its own parenthesised list, and works on &hnd_vel. The second is
// handle_name, where ORVEX_UNPACK strips the parentheses so that params follow the VEL_HANDLE in
// one list.
#define ORVEX_OP(name, handle_name, params, args)                                              \
  VEL_STATUS ORVEX_API name params { return orvex::name##Hnd(&hnd_vel, ORVEX_UNPACK args); } \
  VEL_STATUS ORVEX_API handle_name(VEL_HANDLE hnd, ORVEX_UNPACK params) {                      \
    return orvex::name##Hnd(hnd, ORVEX_UNPACK args);                                           \
  }
// Operations without arguments need their own form, because unpacking empty params after hnd would
// leave a trailing comma.
#define ORVEX_OP0(name, handle_name)                                     \
  VEL_STATUS ORVEX_API name(void) { return orvex::name##Hnd(&hnd_vel); } \
  VEL_STATUS ORVEX_API handle_name(VEL_HANDLE hnd) { return orvex::name##Hnd(hnd); }
// Each ORVEX_KEYED description becomes eight exports: four key modes, each in a hnd_vel form and a
// handle form with an M suffix. The key argument, if any, is appended after params, and the worker
// always receives the KeyMode as its last argument: KeyMode::index(key_index), akm1(), akm2() or
// provided(provided_key).
#define ORVEX_KEYED(name, params, args)                                                                \
  VEL_STATUS ORVEX_API name(ORVEX_UNPACK params, uint8_t key_index) {                                  \
    return orvex::name##Hnd(&hnd_vel, ORVEX_UNPACK args, KeyMode::index(key_index));                   \
  }                                                                                                    \
  VEL_STATUS ORVEX_API name##M(VEL_HANDLE hnd, ORVEX_UNPACK params, uint8_t key_index) {               \
    return orvex::name##Hnd(hnd, ORVEX_UNPACK args, KeyMode::index(key_index));                        \
  }                                                                                                    \
  VEL_STATUS ORVEX_API name##_AKM1 params { return orvex::name##Hnd(&hnd_vel, ORVEX_UNPACK args, KeyMode::akm1()); } \
  VEL_STATUS ORVEX_API name##_AKM1M(VEL_HANDLE hnd, ORVEX_UNPACK params) {                             \
    return orvex::name##Hnd(hnd, ORVEX_UNPACK args, KeyMode::akm1());                                  \
  }                                                                                                    \
  VEL_STATUS ORVEX_API name##_AKM2 params { return orvex::name##Hnd(&hnd_vel, ORVEX_UNPACK args, KeyMode::akm2()); } \
  VEL_STATUS ORVEX_API name##_AKM2M(VEL_HANDLE hnd, ORVEX_UNPACK params) {                             \
    return orvex::name##Hnd(hnd, ORVEX_UNPACK args, KeyMode::akm2());                                  \
  }                                                                                                    \
  VEL_STATUS ORVEX_API name##_PK(ORVEX_UNPACK params, const uint8_t *provided_key) {                   \
    return orvex::name##Hnd(&hnd_vel, ORVEX_UNPACK args, KeyMode::provided(provided_key));             \
  }                                                                                                    \
  VEL_STATUS ORVEX_API name##_PKM(VEL_HANDLE hnd, ORVEX_UNPACK params, const uint8_t *provided_key) {  \
    return orvex::name##Hnd(hnd, ORVEX_UNPACK args, KeyMode::provided(provided_key));                  \
  }
// ORVEX_SOLO expands to nothing, so the exports of such entries come from elsewhere. The include
// that follows expands every description in orvex_ops.h under these four definitions.
#define ORVEX_SOLO(ret, name, params)
#include "orvex/orvex_ops.h"
