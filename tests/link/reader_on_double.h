// A test fixture: a reader opened on the driver double, silent except for what a test queues.
// wire() is everything the library wrote since the reader was opened (or since mark()).
#pragma once

#include <gtest/gtest.h>

#include "wire.h"

class ReaderOnDouble : public ::testing::Test {
 protected:
  void SetUp() override {
    h = wire::open_reader_on_double();
    ASSERT_NE(h, nullptr);
    mark();
  }
  void TearDown() override { ReaderCloseM(h); }
  // A clean reader between cases that may leave answer bytes unread.
  void reopen() {
    TearDown();
    SetUp();
  }
  void mark() { from = driver_double::written().size(); }
  wire::Bytes wire() const {
    const wire::Bytes all = driver_double::written();
    return wire::Bytes(all.begin() + static_cast<long>(from), all.end());
  }

  VEL_HANDLE h = nullptr;
  size_t from = 0;
};
