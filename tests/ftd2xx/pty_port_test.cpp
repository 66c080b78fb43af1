// The serial backend through the public calls, on a pseudo-terminal named in ORVEX_SERIAL_PORTS.
// The test holds the master side and plays the reader.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ftd2xx.h"
#include "serial_port.h"
#include "tty_termios2.h"

namespace {

using Clock = std::chrono::steady_clock;

// Elapsed whole milliseconds, truncated.
long ms_since(Clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Each test gets a fresh pseudo-terminal whose slave path is named in ORVEX_SERIAL_PORTS, so the
// driver lists it. TearDown closes handle_ if a test left it set.
class PtyPort : public ::testing::Test {
 protected:
  void SetUp() override {
    // O_NOCTTY keeps the pty from becoming the process's controlling terminal. grantpt and
    // unlockpt must succeed before the slave can be opened.
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    // ptsname returns a static buffer, so the path is copied into slave_.
    slave_ = ptsname(master_);
    ASSERT_EQ(setenv("ORVEX_SERIAL_PORTS", slave_.c_str(), 1), 0);
  }
  void TearDown() override {
    if (handle_) FT_Close(handle_);
    close_master();
  }
  // Setting master_ to -1 makes a second call, from TearDown after the hang-up thread, do nothing.
  void close_master() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

  // The pty's place in the driver's list, found by its description (other devices may come first).
  int32_t index_of_pty() {
    // Other ports may be listed before the pty, so every index is checked against the description
    // the driver gives a named port.
    uint32_t count = 0;
    EXPECT_EQ(FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY), FT_OK);
    const std::string wanted = "Serial port " + slave_;
    for (uint32_t i = 0; i < count; ++i) {
      char description[64];
      // With FT_LIST_BY_INDEX the index travels in the pointer value itself.
      auto index = reinterpret_cast<void *>(static_cast<uintptr_t>(i));
      EXPECT_EQ(FT_ListDevices(index, description, FT_LIST_BY_INDEX | FT_OPEN_BY_DESCRIPTION), FT_OK);
      if (wanted == description) return static_cast<int32_t>(i);
    }
    ADD_FAILURE() << "pty " << slave_ << " not listed";
    // -1 is outside the list, so FT_Open rejects it with FT_DEVICE_NOT_FOUND (see
    // Listing.RefusesBadFlagsAndIndexes).
    return -1;
  }

  void open_pty() { ASSERT_EQ(FT_Open(index_of_pty(), &handle_), FT_OK); }

  // Bytes the driver sent, as the reader receives them.
  std::string read_master(size_t count) {
    // Collects bytes until count is reached, a 2-second poll times out or read fails, so the
    // result can be short.
    std::string got;
    while (got.size() < count) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 2000) <= 0) break;
      char buffer[256];
      // Reads no more than is still wanted, so later bytes stay on the master side.
      ssize_t n = read(master_, buffer, std::min(sizeof buffer, count - got.size()));
      if (n <= 0) break;
      got.append(buffer, static_cast<size_t>(n));
    }
    return got;
  }
  void write_master(const std::string &bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  int master_ = -1;
  std::string slave_;
  FT_HANDLE handle_ = nullptr;
};

TEST_F(PtyPort, ListsNamedPortWithBaseNameAsSerial) {
  char serial[64];
  auto index = reinterpret_cast<void *>(static_cast<uintptr_t>(index_of_pty()));
  ASSERT_EQ(FT_ListDevices(index, serial, FT_LIST_BY_INDEX | FT_OPEN_BY_SERIAL_NUMBER), FT_OK);
  // The serial is the part of the path after the last '/'. Example: /dev/pts/7 lists as "7".
  EXPECT_EQ(std::string(serial), slave_.substr(slave_.rfind('/') + 1));
}

TEST_F(PtyPort, OpensExclusivelyAndClosesOnce) {
  open_pty();
  FT_HANDLE second = nullptr;
  // A second open of the same device fails while the first handle is open.
  EXPECT_EQ(FT_Open(index_of_pty(), &second), FT_DEVICE_NOT_OPENED);
  EXPECT_EQ(FT_Close(handle_), FT_OK);
  EXPECT_EQ(FT_Close(handle_), FT_INVALID_HANDLE);
  // Cleared so that TearDown does not close the handle a third time.
  handle_ = nullptr;
  // The lock went with the close.
  ASSERT_EQ(FT_Open(index_of_pty(), &second), FT_OK);
  EXPECT_EQ(FT_Close(second), FT_OK);
}

TEST_F(PtyPort, ConfiguresAsTheReaderLibraryDoes) {
  open_pty();
  // The port set-up the reader library makes when opening, at each of the three speeds it tries.
  for (uint32_t rate : {250000u, 1000000u, 125000u}) {
    SCOPED_TRACE(rate);
    EXPECT_EQ(FT_SetBitMode(handle_, 0, 0), FT_OK);
    EXPECT_EQ(FT_ResetDevice(handle_), FT_OK);
    EXPECT_EQ(FT_Purge(handle_, FT_PURGE_RX | FT_PURGE_TX), FT_OK);
    EXPECT_EQ(FT_SetBaudRate(handle_, rate), FT_OK);
    EXPECT_EQ(FT_SetTimeouts(handle_, 1500, 1000), FT_OK);
    EXPECT_EQ(FT_SetDataCharacteristics(handle_, FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE), FT_OK);
    EXPECT_EQ(FT_SetFlowControl(handle_, FT_FLOW_NONE, 0, 0), FT_OK);
    EXPECT_EQ(FT_SetLatencyTimer(handle_, 2), FT_OK);
  }
  // Each of these calls has a value outside what the backend accepts, and each must fail without
  // closing the port.
  EXPECT_EQ(FT_SetBaudRate(handle_, 0), FT_INVALID_BAUD_RATE);
  EXPECT_EQ(FT_SetDataCharacteristics(handle_, 9, 0, 0), FT_INVALID_PARAMETER);
  EXPECT_EQ(FT_SetDataCharacteristics(handle_, 8, 1, 0), FT_INVALID_PARAMETER);
  EXPECT_EQ(FT_SetDataCharacteristics(handle_, 8, 0, 3), FT_INVALID_PARAMETER);
  EXPECT_EQ(FT_SetFlowControl(handle_, 0x0400, 0x11, 0x13), FT_INVALID_PARAMETER);
  EXPECT_EQ(FT_SetBitMode(handle_, 0xFF, 1), FT_INVALID_PARAMETER);
}

// A port whose latency timer can be set neither through sysfs nor through the serial-core flag has
// failed its set-up; a port that has no timer at all (a pseudo-terminal named by the operator)
// has nothing to set.
TEST_F(PtyPort, LatencyTimerThatCannotBeSetIsAFailure) {
  using orvex::ftd2xx::PortInfo;
  using orvex::ftd2xx::SerialPort;
  // Opens SerialPort directly rather than through the exported calls, so the latency path can be
  // chosen.
  std::unique_ptr<SerialPort> port;
  PortInfo unwritable{slave_, "", "", "/proc/orvex-no-such-dir/latency_timer"};
  // The open succeeds even though the latency path cannot be written; only set_latency_timer
  // reports the failure.
  ASSERT_EQ(SerialPort::open(unwritable, port), FT_OK);
  EXPECT_EQ(port->set_latency_timer(2), FT_IO_ERROR);
  // Closes the first port before the same pty is opened again, since a port opens through one
  // handle at a time.
  port.reset();
  ASSERT_EQ(SerialPort::open(PortInfo{slave_, "", "", ""}, port), FT_OK);
  EXPECT_EQ(port->set_latency_timer(2), FT_OK);
}

// One port named twice (through a symbolic link, or a path through "..") is listed once.
TEST_F(PtyPort, PortNamedTwiceIsListedOnce) {
  // The count with only slave_ named; the three-name list below must give the same count.
  uint32_t alone = 0;
  ASSERT_EQ(FT_ListDevices(&alone, nullptr, FT_LIST_NUMBER_ONLY), FT_OK);
  // The process id makes the link name unique to this run. The unlink before symlink clears a link
  // left from an earlier run.
  const std::string link = ::testing::TempDir() + "orvex-pty-link-" + std::to_string(getpid());
  unlink(link.c_str());
  ASSERT_EQ(symlink(slave_.c_str(), link.c_str()), 0);
  // The same pts reached through "..". Example: /dev/pts/7 becomes /dev/../dev/pts/7.
  const std::string dotted = "/dev/../dev/pts/" + slave_.substr(slave_.rfind('/') + 1);
  const std::string named = slave_ + ":" + link + ":" + dotted;
  ASSERT_EQ(setenv("ORVEX_SERIAL_PORTS", named.c_str(), 1), 0);
  uint32_t count = 0;
  EXPECT_EQ(FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY), FT_OK);
  EXPECT_EQ(count, alone);
  unlink(link.c_str());
}

TEST_F(PtyPort, Termios2SetsTheReaderSpeedsExactly) {
  // Opens the slave directly to exercise the speed helpers without the driver.
  int fd = open(slave_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  for (uint32_t rate : {250000u, 1000000u, 125000u}) {
    uint32_t in = 0, out = 0;
    // in and out receive the speeds actually applied, and each must equal the requested rate
    // exactly.
    ASSERT_EQ(orvex_tty_set_speed(fd, rate, &in, &out), 0);
    EXPECT_EQ(in, rate);
    EXPECT_EQ(out, rate);
    ASSERT_EQ(orvex_tty_get_speed(fd, &in, &out), 0);
    EXPECT_EQ(out, rate);
  }
  close(fd);
}

TEST_F(PtyPort, RoundTrip) {
  open_pty();
  ASSERT_EQ(FT_SetTimeouts(handle_, 1500, 1000), FT_OK);
  uint8_t command[7] = {0x55, 0x10, 0xAA, 0x00, 0x00, 0x00, 0xE0};
  uint32_t done = 0;
  ASSERT_EQ(FT_Write(handle_, command, sizeof command, &done), FT_OK);
  EXPECT_EQ(done, sizeof command);
  // The master sees exactly the seven bytes written, in order.
  EXPECT_EQ(read_master(sizeof command), std::string(reinterpret_cast<char *>(command), sizeof command));

  // Raw line: CR, LF, 0x03 and 0x11 pass untouched and nothing is echoed.
  const std::string answer("\xDE\x10\xED\x0D\x0A\x03\x11", 7);
  write_master(answer);
  uint8_t in[7] = {};
  // The whole answer comes back in one read because all seven bytes are already waiting.
  ASSERT_EQ(FT_Read(handle_, in, sizeof in, &done), FT_OK);
  ASSERT_EQ(done, sizeof in);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(in), sizeof in), answer);
}

TEST_F(PtyPort, ReadReturnsShortAtTheTimeout) {
  open_pty();
  // With 3 of the 10 bytes available, the read must wait the full 200 ms before returning them.
  ASSERT_EQ(FT_SetTimeouts(handle_, 200, 200), FT_OK);
  write_master("abc");
  uint8_t in[10];
  uint32_t done = 99;
  auto start = Clock::now();
  EXPECT_EQ(FT_Read(handle_, in, sizeof in, &done), FT_OK);
  long elapsed = ms_since(start);
  EXPECT_EQ(done, 3u);
  // 195 allows a few milliseconds of clock slack; the 3000 ms bound catches a read that hangs.
  EXPECT_GE(elapsed, 195);
  EXPECT_LT(elapsed, 3000);
}

TEST_F(PtyPort, HangUpIsAnIoErrorAtOnce) {
  open_pty();
  // A 10-second timeout means only the hang-up can end the read early.
  ASSERT_EQ(FT_SetTimeouts(handle_, 10000, 10000), FT_OK);
  std::thread unplug([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let the read block first
    close_master();
  });
  uint8_t in[4];
  uint32_t done = 99;
  auto start = Clock::now();
  EXPECT_EQ(FT_Read(handle_, in, sizeof in, &done), FT_IO_ERROR);
  EXPECT_LT(ms_since(start), 5000);  // well before the 10 s time-out
  unplug.join();
  // done is set to 0 on the error, overwriting the 99 set before the call.
  EXPECT_EQ(done, 0u);
  uint8_t out[1] = {0x55};
  // After a hang-up, writes fail too, yet FT_Close still succeeds and releases the handle.
  EXPECT_EQ(FT_Write(handle_, out, 1, &done), FT_IO_ERROR);
  EXPECT_EQ(FT_Close(handle_), FT_OK);
  handle_ = nullptr;
}

TEST_F(PtyPort, PurgeDiscardsReceivedBytes) {
  open_pty();
  ASSERT_EQ(FT_SetTimeouts(handle_, 50, 50), FT_OK);
  // "stale" reaches the slave before the purge, so a read that got any of it would show the purge
  // had not discarded it.
  write_master("stale");
  ASSERT_EQ(FT_Purge(handle_, FT_PURGE_RX), FT_OK);
  uint8_t in[5];
  uint32_t done = 99;
  // With a 50 ms timeout and nothing left, the read ends with 0 bytes.
  EXPECT_EQ(FT_Read(handle_, in, sizeof in, &done), FT_OK);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(FT_Purge(handle_, FT_PURGE_TX), FT_OK);
  // An empty mask and a mask of 4 are both refused.
  EXPECT_EQ(FT_Purge(handle_, 0), FT_INVALID_PARAMETER);
  EXPECT_EQ(FT_Purge(handle_, 4), FT_INVALID_PARAMETER);
}

TEST_F(PtyPort, RtsOnAPseudoTerminalIsAnIoError) {
  open_pty();
  // On this pty both RTS calls report an I/O error.
  EXPECT_EQ(FT_SetRts(handle_), FT_IO_ERROR);
  EXPECT_EQ(FT_ClrRts(handle_), FT_IO_ERROR);
}

TEST(Handles, UnknownHandlesAreRefusedWithoutBeingTouched) {
  uint8_t buffer[4] = {};
  uint32_t done = 0;
  // None of these was returned by FT_Open: all ones, null, and the address of a local buffer.
  for (FT_HANDLE h : {reinterpret_cast<FT_HANDLE>(~uintptr_t{0}), FT_HANDLE{nullptr},
                      reinterpret_cast<FT_HANDLE>(buffer)}) {
    EXPECT_EQ(FT_Read(h, buffer, 4, &done), FT_INVALID_HANDLE);
    EXPECT_EQ(FT_Write(h, buffer, 4, &done), FT_INVALID_HANDLE);
    EXPECT_EQ(FT_Purge(h, FT_PURGE_RX | FT_PURGE_TX), FT_INVALID_HANDLE);
    EXPECT_EQ(FT_SetRts(h), FT_INVALID_HANDLE);
    EXPECT_EQ(FT_SetBaudRate(h, 250000), FT_INVALID_HANDLE);
    EXPECT_EQ(FT_Close(h), FT_INVALID_HANDLE);
  }
}

TEST(Listing, RefusesBadFlagsAndIndexes) {
  // With no named ports, only ports found automatically are listed, so count may be 0.
  unsetenv("ORVEX_SERIAL_PORTS");
  uint32_t count = 99;
  ASSERT_EQ(FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY), FT_OK);
  char text[64];
  // An index equal to count is the first one past the list.
  auto past_end = reinterpret_cast<void *>(static_cast<uintptr_t>(count));
  EXPECT_EQ(FT_ListDevices(past_end, text, FT_LIST_BY_INDEX | FT_OPEN_BY_SERIAL_NUMBER), FT_DEVICE_NOT_FOUND);
  // A listing flag that is neither serial nor description is refused, and so are flags of 0.
  EXPECT_EQ(FT_ListDevices(nullptr, text, FT_LIST_BY_INDEX | 4), FT_INVALID_PARAMETER);
  EXPECT_EQ(FT_ListDevices(&count, nullptr, 0), FT_INVALID_PARAMETER);
  FT_HANDLE h = nullptr;
  EXPECT_EQ(FT_Open(static_cast<int32_t>(count), &h), FT_DEVICE_NOT_FOUND);
  EXPECT_EQ(FT_Open(-1, &h), FT_DEVICE_NOT_FOUND);
}

TEST(Listing, MissingNamedPortIsListedButNotOpened) {
  // The path does not exist, but it is still listed, as the last index.
  ASSERT_EQ(setenv("ORVEX_SERIAL_PORTS", "/dev/orvex-no-such-port", 1), 0);
  uint32_t count = 0;
  ASSERT_EQ(FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY), FT_OK);
  ASSERT_GE(count, 1u);
  FT_HANDLE h = nullptr;
  // Opening the missing port fails with FT_DEVICE_NOT_OPENED rather than FT_DEVICE_NOT_FOUND.
  EXPECT_EQ(FT_Open(static_cast<int32_t>(count - 1), &h), FT_DEVICE_NOT_OPENED);
}

}  // namespace
