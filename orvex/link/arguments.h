// Caller-supplied pointers: an export refuses a null pointer it must read or write with
// VEL_PARAMETERS_ERROR before anything is sent.
#pragma once

#include <initializer_list>

namespace orvex {

inline bool all_given(std::initializer_list<const void *> pointers) {
  for (const void *p : pointers)
    if (p == nullptr) return false;
  return true;
}

}  // namespace orvex
