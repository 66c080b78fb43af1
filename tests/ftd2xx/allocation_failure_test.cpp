// Allocation failures inside the driver layer, injected at every allocation of a call in turn (a
// replaced operator new throws at the n-th one): each failure is reported as a status, and no
// descriptor of the port being opened is left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "ftd2xx.h"
#include "open_descriptors.h"

namespace {

// Allocations left before the one that fails; negative when none is armed.
std::atomic<long> allocations_left{-1};

void *allocate(std::size_t size) {
  if (allocations_left.load() >= 0 && allocations_left.fetch_sub(1) == 0) throw std::bad_alloc();
  if (void *p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

void *operator new(std::size_t size) {
  return allocate(size);
}
void *operator new[](std::size_t size) {
  return allocate(size);
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
  try {
    return allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept {
  try {
    return allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void *p) noexcept {
  std::free(p);
}
void operator delete[](void *p) noexcept {
  std::free(p);
}
void operator delete(void *p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void *p, std::size_t) noexcept {
  std::free(p);
}

TEST(AllocationFailure, OpeningASerialPortLeaksNoDescriptor) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  ASSERT_EQ(setenv("ORVEX_SERIAL_PORTS", ptsname(master), 1), 0);
  uint32_t count = 0;
  ASSERT_EQ(FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY), FT_OK);
  ASSERT_GE(count, 1u);
  const auto index = static_cast<int32_t>(count - 1);
  const size_t before = open_descriptors();
  bool opened = false;
  for (long n = 0; n < 1000 && !opened; ++n) {
    FT_HANDLE h = nullptr;
    allocations_left = n;
    const FT_STATUS s = FT_Open(index, &h);
    allocations_left = -1;
    if (s == FT_OK) {
      opened = true;
      EXPECT_EQ(FT_Close(h), FT_OK);
    } else {
      EXPECT_EQ(s, FT_IO_ERROR) << "allocation " << n;
    }
    EXPECT_EQ(open_descriptors(), before) << "after failing allocation " << n;
  }
  EXPECT_TRUE(opened);
  close(master);
}
