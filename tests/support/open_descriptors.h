// How many file descriptors the test process holds: a port opened and never closed shows here.
#pragma once

#include <dirent.h>

#include <cstddef>

inline std::size_t open_descriptors() {
  std::size_t n = 0;
  if (DIR *d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}
