// Exports refuse a null pointer they must read or write with VEL_PARAMETERS_ERROR, before anything
// is sent to the reader.
#pragma once

#include <initializer_list>

#include "orvex/orvex.h"

namespace orvex {

inline VEL_STATUS require(std::initializer_list<const void *> pointers) {
  for (const void *p : pointers)
    if (p == nullptr) return VEL_PARAMETERS_ERROR;
  return VEL_OK;
}

}  // namespace orvex
