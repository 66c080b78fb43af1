// In-process devices: listing order and strings, routing of calls to callbacks, and a device
// that vanishes under an open handle.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ftd2xx_virtual.h"

namespace {

// Records what the driver asked of it.
struct Recorder {
  // Each field is filled by one callback below, so the test can check what the driver passed on.
  std::string written;
  std::string to_read;
  uint32_t read_timeout = 0;
  std::vector<uint32_t> purges;
  std::vector<int> rts;
  uint32_t baud = 0;

  // Captureless lambdas convert to the struct's function pointers; context carries this so each
  // callback reaches its Recorder.
  FTV_DEVICE device(const char *serial, const char *description) {
    FTV_DEVICE d{};
    d.context = this;
    d.serial = serial;
    d.description = description;
    d.write = [](void *c, const uint8_t *data, uint32_t count, uint32_t *written) -> FT_STATUS {
      static_cast<Recorder *>(c)->written.append(reinterpret_cast<const char *>(data), count);
      *written = count;
      return FT_OK;
    };
    // Keeps the timeout the driver passed in, then hands over min(count, available) bytes and
    // removes them from to_read.
    d.read = [](void *c, uint8_t *data, uint32_t count, uint32_t timeout_ms, uint32_t *done) -> FT_STATUS {
      auto *r = static_cast<Recorder *>(c);
      r->read_timeout = timeout_ms;
      *done = std::min<uint32_t>(count, static_cast<uint32_t>(r->to_read.size()));
      r->to_read.copy(reinterpret_cast<char *>(data), *done);
      r->to_read.erase(0, *done);
      return FT_OK;
    };
    d.purge = [](void *c, uint32_t mask) { static_cast<Recorder *>(c)->purges.push_back(mask); };
    d.set_rts = [](void *c, int level) -> FT_STATUS {
      static_cast<Recorder *>(c)->rts.push_back(level);
      return FT_OK;
    };
    d.set_baud_rate = [](void *c, uint32_t rate) -> FT_STATUS {
      // Any other rate returns the callback's failure, which FT_SetBaudRate passes back to its
      // caller.
      if (rate != 250000) return FT_INVALID_BAUD_RATE;  // a reader that knows one speed only
      static_cast<Recorder *>(c)->baud = rate;
      return FT_OK;
    };
    return d;
  }
};

std::string listed(uint32_t index, uint32_t what) {
  // Prefilled text shows whether the call wrote into the buffer.
  char text[64] = "unchanged";
  auto arg = reinterpret_cast<void *>(static_cast<uintptr_t>(index));
  EXPECT_EQ(FT_ListDevices(arg, text, FT_LIST_BY_INDEX | what), FT_OK);
  return text;
}

uint32_t device_count() {
  uint32_t count = 0;
  EXPECT_EQ(FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY), FT_OK);
  return count;
}

class VirtualDevices : public ::testing::Test {
 protected:
  // With no named ports, only virtual devices and any ports found automatically are listed.
  void SetUp() override { unsetenv("ORVEX_SERIAL_PORTS"); }
};

TEST_F(VirtualDevices, ListedFirstInRegistrationOrder) {
  // Counts other devices first, so the test holds wherever it runs.
  const uint32_t before = device_count();
  Recorder a, b;
  const std::string long_name(100, 'L');
  FTV_DEVICE da = a.device("VSIM0001", "Simulated reader A");
  // The 100-character serial is listed cut to 63 characters, and a null description lists as "".
  FTV_DEVICE db = b.device(long_name.c_str(), nullptr);
  int first = FTV_Register(&da);
  int second = FTV_Register(&db);
  ASSERT_GE(first, 0);
  ASSERT_GT(second, first);
  EXPECT_EQ(device_count(), before + 2);
  EXPECT_EQ(listed(0, FT_OPEN_BY_SERIAL_NUMBER), "VSIM0001");
  EXPECT_EQ(listed(0, FT_OPEN_BY_DESCRIPTION), "Simulated reader A");
  EXPECT_EQ(listed(1, FT_OPEN_BY_SERIAL_NUMBER), std::string(63, 'L'));
  EXPECT_EQ(listed(1, FT_OPEN_BY_DESCRIPTION), "");

  // Removing the first device moves the second to index 0.
  FTV_Unregister(first);
  EXPECT_EQ(device_count(), before + 1);
  EXPECT_EQ(listed(0, FT_OPEN_BY_SERIAL_NUMBER), std::string(63, 'L'));
  FTV_Unregister(second);
  EXPECT_EQ(device_count(), before);
}

TEST_F(VirtualDevices, CallsReachTheCallbacks) {
  Recorder r;
  FTV_DEVICE d = r.device("VSIM0001", "Simulated reader");
  int id = FTV_Register(&d);
  FT_HANDLE h = nullptr;
  // Index 0 is the virtual device, because registered devices are listed first.
  ASSERT_EQ(FT_Open(0, &h), FT_OK);
  FT_HANDLE again = nullptr;
  EXPECT_EQ(FT_Open(0, &again), FT_DEVICE_NOT_OPENED);  // one handle per device, as with a port

  // The callback's refusal comes back as FT_SetBaudRate's result, and r.baud stays unset.
  EXPECT_EQ(FT_SetBaudRate(h, 1000000), FT_INVALID_BAUD_RATE);
  EXPECT_EQ(FT_SetBaudRate(h, 250000), FT_OK);
  EXPECT_EQ(r.baud, 250000u);
  EXPECT_EQ(FT_SetTimeouts(h, 1500, 1000), FT_OK);
  uint8_t command[3] = {0x55, 0x10, 0xAA};
  uint32_t done = 0;
  EXPECT_EQ(FT_Write(h, command, 3, &done), FT_OK);
  EXPECT_EQ(done, 3u);
  EXPECT_EQ(r.written, "\x55\x10\xAA");
  r.to_read = "\xDE\x10";
  uint8_t in[4];
  EXPECT_EQ(FT_Read(h, in, 4, &done), FT_OK);
  EXPECT_EQ(done, 2u);
  // The read callback receives the read timeout given to FT_SetTimeouts.
  EXPECT_EQ(r.read_timeout, 1500u);
  EXPECT_EQ(FT_Purge(h, FT_PURGE_RX | FT_PURGE_TX), FT_OK);
  EXPECT_EQ(FT_SetRts(h), FT_OK);
  EXPECT_EQ(FT_ClrRts(h), FT_OK);
  // The RX and TX flags arrive together as a single mask, 3.
  EXPECT_EQ(r.purges, std::vector<uint32_t>{3});
  // FT_SetRts passes level 1 and FT_ClrRts passes level 0.
  EXPECT_EQ(r.rts, (std::vector<int>{1, 0}));

  EXPECT_EQ(FT_Close(h), FT_OK);
  FTV_Unregister(id);
}

TEST_F(VirtualDevices, NullCallbacksAreQuietNoOps) {
  // A zeroed device has no callbacks. Each call still succeeds, and a read reports 0 bytes.
  FTV_DEVICE bare{};
  int id = FTV_Register(&bare);
  FT_HANDLE h = nullptr;
  ASSERT_EQ(FT_Open(0, &h), FT_OK);
  uint8_t buffer[4] = {1, 2, 3, 4};
  uint32_t done = 99;
  EXPECT_EQ(FT_Read(h, buffer, 4, &done), FT_OK);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(FT_Write(h, buffer, 4, &done), FT_OK);
  EXPECT_EQ(FT_SetRts(h), FT_OK);
  EXPECT_EQ(FT_Purge(h, FT_PURGE_RX), FT_OK);
  EXPECT_EQ(FT_Close(h), FT_OK);
  FTV_Unregister(id);
}

TEST_F(VirtualDevices, UnpluggedDeviceFailsEveryCallUntilClosed) {
  const uint32_t before = device_count();
  Recorder r;
  FTV_DEVICE d = r.device("VSIM0001", "Simulated reader");
  int id = FTV_Register(&d);
  FT_HANDLE h = nullptr;
  ASSERT_EQ(FT_Open(0, &h), FT_OK);
  // Unregistering under an open handle removes the device from the list at once, but the handle
  // stays valid for FT_Close.
  FTV_Unregister(id);
  EXPECT_EQ(device_count(), before);

  uint8_t buffer[4] = {};
  uint32_t done = 0;
  EXPECT_EQ(FT_Read(h, buffer, 4, &done), FT_IO_ERROR);
  EXPECT_EQ(FT_Write(h, buffer, 4, &done), FT_IO_ERROR);
  EXPECT_EQ(FT_Purge(h, FT_PURGE_RX | FT_PURGE_TX), FT_IO_ERROR);
  EXPECT_EQ(FT_SetBaudRate(h, 250000), FT_IO_ERROR);
  EXPECT_EQ(FT_SetTimeouts(h, 1500, 1000), FT_IO_ERROR);
  EXPECT_EQ(FT_SetRts(h), FT_IO_ERROR);
  EXPECT_EQ(FT_Close(h), FT_OK);
  EXPECT_EQ(FT_Close(h), FT_INVALID_HANDLE);
  // The failed write never reached the callback.
  EXPECT_TRUE(r.written.empty());
}

TEST_F(VirtualDevices, TableHoldsSixteen) {
  FTV_DEVICE bare{};
  std::vector<int> ids;
  // Sixteen places are filled, so a seventeenth registration returns -1.
  for (int i = 0; i < 16; ++i) ids.push_back(FTV_Register(&bare));
  for (int id : ids) EXPECT_GE(id, 0);
  EXPECT_EQ(FTV_Register(&bare), -1);
  FTV_Unregister(ids[3]);
  int reused = FTV_Register(&bare);
  // The freed place is reused under a new id, greater than any issued before, so an old id can't
  // address the new device.
  EXPECT_GT(reused, ids.back());  // a freed place, never a freed id
  FTV_Unregister(reused);
  for (int id : ids) FTV_Unregister(id);
}

// FTV_Unregister returns only after a callback already running on the device has returned, so the
// caller may free the context right after.
TEST_F(VirtualDevices, UnregisterWaitsForARunningCallback) {
  // entered signals that the callback has started, release lets it finish, and returned is checked
  // once FT_Unregister is done.
  struct Gate {
    std::promise<void> entered;
    std::promise<void> release;
    std::atomic<bool> returned{false};
  } gate;
  FTV_DEVICE d{};
  d.context = &gate;
  d.read = [](void *c, uint8_t *, uint32_t, uint32_t, uint32_t *done) -> FT_STATUS {
    auto *g = static_cast<Gate *>(c);
    g->entered.set_value();
    g->release.get_future().wait();
    *done = 0;
    g->returned = true;
    return FT_OK;
  };
  int id = FTV_Register(&d);
  FT_HANDLE h = nullptr;
  ASSERT_EQ(FT_Open(0, &h), FT_OK);
  auto entered = gate.entered.get_future();
  std::thread reader([h] {
    uint8_t b[1];
    uint32_t done = 0;
    FT_Read(h, b, 1, &done);
  });
  // Waiting here makes FTV_Unregister start while the callback is running.
  entered.wait();
  auto unregistered = std::async(std::launch::async, [id] { FTV_Unregister(id); });
  // Still blocked after 50 ms, FTV_Unregister is waiting for the callback.
  EXPECT_EQ(unregistered.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  gate.release.set_value();
  unregistered.wait();
  EXPECT_TRUE(gate.returned);
  reader.join();
  EXPECT_EQ(FT_Close(h), FT_OK);
}

// A callback that throws fails its call, and the device can still be unregistered: the call no
// longer counts as running once it has left.
TEST_F(VirtualDevices, ThrowingCallbackFailsItsCallAndLeavesUnregisterFree) {
  FTV_DEVICE d{};
  // The driver turns the exception into FT_IO_ERROR and sets done to 0.
  d.read = [](void *, uint8_t *, uint32_t, uint32_t, uint32_t *) -> FT_STATUS {
    throw std::runtime_error("device model failed");
  };
  int id = FTV_Register(&d);
  FT_HANDLE h = nullptr;
  ASSERT_EQ(FT_Open(0, &h), FT_OK);
  uint8_t b[1];
  uint32_t done = 7;
  EXPECT_EQ(FT_Read(h, b, 1, &done), FT_IO_ERROR);
  EXPECT_EQ(done, 0u);
  // Run on a thread of its own, left behind if it hangs, so that a failure cannot hang the test.
  auto unregistered = std::make_shared<std::promise<void>>();
  auto finished = unregistered->get_future();
  std::thread([id, unregistered] {
    FTV_Unregister(id);
    unregistered->set_value();
  }).detach();
  EXPECT_EQ(finished.wait_for(std::chrono::seconds(2)), std::future_status::ready);
  EXPECT_EQ(FT_Close(h), FT_OK);
}

TEST_F(VirtualDevices, CallbackMayUnregisterItsOwnDevice) {
  // Static, so the captureless callback can read the id it was given.
  static int self = -1;
  FTV_DEVICE d{};
  d.set_rts = [](void *, int) -> FT_STATUS {
    FTV_Unregister(self);
    return FT_OK;
  };
  self = FTV_Register(&d);
  FT_HANDLE h = nullptr;
  ASSERT_EQ(FT_Open(0, &h), FT_OK);
  // The callback unregisters its own device without blocking on itself; the next call on the
  // handle then fails.
  EXPECT_EQ(FT_SetRts(h), FT_OK);
  EXPECT_EQ(FT_ClrRts(h), FT_IO_ERROR);
  EXPECT_EQ(FT_Close(h), FT_OK);
}

}  // namespace
