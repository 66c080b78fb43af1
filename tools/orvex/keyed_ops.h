// Every card-memory export in its four key modes, one entry per operation, taken from the export
// table so that a new keyed operation needs no line here.
#pragma once

#include "orvex/orvex.h"

namespace orvex_cli::keyed {

// The handle forms of one operation: key index, AKM1, AKM2 and provided key.
template <typename IndexFn, typename AutoFn, typename ProvidedFn>
struct KeyedOp {
  IndexFn by_index;
  AutoFn akm1;
  AutoFn akm2;
  ProvidedFn provided;
};

#define ORVEX_OP(name, handle_name, params, args)
#define ORVEX_OP0(name, handle_name)
#define ORVEX_SOLO(ret, name, params)
#define ORVEX_KEYED(name, params, args) \
  inline constexpr KeyedOp name{&name##M, &name##_AKM1M, &name##_AKM2M, &name##_PKM};
#include "orvex/orvex_ops.h"
#undef ORVEX_OP
#undef ORVEX_OP0
#undef ORVEX_SOLO
#undef ORVEX_KEYED

}  // namespace orvex_cli::keyed
