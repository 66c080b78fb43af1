// The worker behind every export: nameHnd(VEL_HANDLE, the operation's parameters), declared here
// from the same description that gives the exports. Each family defines its own workers against
// these declarations and the export layer (api/) calls them; they sit at the foot of the library
// so that no family has to include a layer above it.
#pragma once

#include "link/key_mode.h"
#include "orvex/orvex.h"

namespace orvex {

#define ORVEX_OP(name, handle_name, params, args) VEL_STATUS name##Hnd(VEL_HANDLE hnd, ORVEX_UNPACK params);
#define ORVEX_OP0(name, handle_name) VEL_STATUS name##Hnd(VEL_HANDLE hnd);
#define ORVEX_KEYED(name, params, args) \
  VEL_STATUS name##Hnd(VEL_HANDLE hnd, ORVEX_UNPACK params, const KeyMode &key);
#define ORVEX_SOLO(ret, name, params)
#include "orvex/orvex_ops.h"
#undef ORVEX_OP
#undef ORVEX_OP0
#undef ORVEX_KEYED
#undef ORVEX_SOLO

}  // namespace orvex
