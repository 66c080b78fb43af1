// Every prototype of orvex.h checked against the export table: each name of each form must be
// declared with the return type, calling convention and parameter types that its entry in
// orvex_ops.h gives, or this file does not compile. A name the table has and the header lacks does
// not compile either. Nothing here makes code.
#include <type_traits>

#include "orvex/orvex.h"

#define ORVEX_DECLARED_AS(name, ret, params)                              \
  static_assert(std::is_same_v<decltype(&name), ret(ORVEX_API *) params>, \
                "orvex.h declares " #name " otherwise than orvex_ops.h");

#define ORVEX_OP(name, handle_name, params, args) \
  ORVEX_DECLARED_AS(name, VEL_STATUS, params)     \
  ORVEX_DECLARED_AS(handle_name, VEL_STATUS, (VEL_HANDLE, ORVEX_UNPACK params))
#define ORVEX_OP0(name, handle_name)          \
  ORVEX_DECLARED_AS(name, VEL_STATUS, (void)) \
  ORVEX_DECLARED_AS(handle_name, VEL_STATUS, (VEL_HANDLE))
#define ORVEX_KEYED(name, params, args)                                              \
  ORVEX_DECLARED_AS(name, VEL_STATUS, (ORVEX_UNPACK params, uint8_t))                \
  ORVEX_DECLARED_AS(name##M, VEL_STATUS, (VEL_HANDLE, ORVEX_UNPACK params, uint8_t)) \
  ORVEX_DECLARED_AS(name##_AKM1, VEL_STATUS, params)                                 \
  ORVEX_DECLARED_AS(name##_AKM1M, VEL_STATUS, (VEL_HANDLE, ORVEX_UNPACK params))     \
  ORVEX_DECLARED_AS(name##_AKM2, VEL_STATUS, params)                                 \
  ORVEX_DECLARED_AS(name##_AKM2M, VEL_STATUS, (VEL_HANDLE, ORVEX_UNPACK params))     \
  ORVEX_DECLARED_AS(name##_PK, VEL_STATUS, (ORVEX_UNPACK params, const uint8_t *))   \
  ORVEX_DECLARED_AS(name##_PKM, VEL_STATUS, (VEL_HANDLE, ORVEX_UNPACK params, const uint8_t *))
#define ORVEX_SOLO(ret, name, params) ORVEX_DECLARED_AS(name, ret, params)
#include "orvex/orvex_ops.h"
