/*
 * Serves a SharedReader on a pseudo-terminal. The constructor opens a raw, non-blocking master,
 * holds the slave open and makes a wake pipe; start runs serve on its own thread, and stop writes
 * to the pipe and joins it. serve polls the master and the pipe: bytes read are fed to the reader
 * under its lock together with the host's current line speed, the answers produced are gathered in
 * unsent and written once due, and a receive that stays unfinished longer than idle_ is dropped
 * through line_idle.
 */
#include "pty_host.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <exception>
#include <system_error>
#include <vector>

#include "line_speed.h"

namespace readersim {
namespace {

// Carries the errno of the call that just failed.
[[noreturn]] void fail(const char *what) {
  throw std::system_error(errno, std::generic_category(), what);
}

using Clock = std::chrono::steady_clock;

}  // namespace

PtyHost::PtyHost(SharedReader &reader, std::chrono::milliseconds idle, bool line_timing)
    : reader_(reader), idle_(idle), line_timing_(line_timing) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) fail("posix_openpt");
  if (grantpt(master_) != 0 || unlockpt(master_) != 0) fail("grantpt/unlockpt");
  char name[128];
  if (ptsname_r(master_, name, sizeof name) != 0) fail("ptsname_r");
  port_ = name;
  // Turn off all fancy termios tricks, give us a raw channel: no echo, no line editing, no
  // translation of the protocol's bytes until the host sets the line up itself.
  struct termios settings {};
  if (tcgetattr(master_, &settings) != 0) fail("tcgetattr");
  cfmakeraw(&settings);
  if (tcsetattr(master_, TCSANOW, &settings) != 0) fail("tcsetattr");
  // Non-blocking, so the reads and writes in serve never stall the loop.
  if (fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK) != 0) fail("fcntl");
  // The slave is held open so the master does not report a hang-up while no host has the port
  // open, and so line_speed can read the speed the host sets.
  slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) fail("open slave");
  // stop writes a byte here to break serve out of ppoll.
  if (pipe2(wake_, O_CLOEXEC) != 0) fail("pipe2");
}

PtyHost::~PtyHost() {
  // The thread is stopped before the descriptors it polls are closed.
  stop();
  for (int fd : {master_, slave_, wake_[0], wake_[1]})
    if (fd >= 0) close(fd);
}

void PtyHost::start() {
  if (!thread_.joinable()) thread_ = std::thread([this] { serve(); });
}

void PtyHost::stop() {
  if (!thread_.joinable()) return;
  const char stop_byte = 0;
  // A write interrupted by a signal is retried, or the join below could wait forever.
  while (write(wake_[1], &stop_byte, 1) < 0 && errno == EINTR) {
  }
  thread_.join();
}

void PtyHost::serve() {
  std::vector<uint8_t> unsent;
  auto last_activity = Clock::now();
  auto send_at = Clock::now();  // with line timing: when the unsent answer has crossed the line
  while (true) {
    bool receiving = reader_.access()->receiving();
    // Wake for the receive time-out, or when a held answer is due; otherwise wait for the line.
    std::optional<Clock::time_point> wake_at;
    // The receive time-out only applies while a frame or block is half received and idle_ is not
    // zero.
    if (receiving && idle_.count() > 0) wake_at = last_activity + idle_;
    const bool may_send = !unsent.empty() && Clock::now() >= send_at;
    // The loop wakes at the earlier of the two deadlines.
    if (!unsent.empty() && !may_send) wake_at = wake_at ? std::min(*wake_at, send_at) : send_at;
    timespec timeout{};
    if (wake_at) {
      // A past deadline becomes a zero time-out; e.g. 3.25 ms left gives {0, 3250000}.
      const auto left = std::max(Clock::duration::zero(), *wake_at - Clock::now());
      const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
      timeout = {static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    }
    pollfd fds[2] = {{master_, static_cast<short>(POLLIN | (may_send ? POLLOUT : 0)), 0},
                     {wake_[0], POLLIN, 0}};
    // With no deadline the wait has no time limit.
    const int ready = ppoll(fds, 2, wake_at ? &timeout : nullptr, nullptr);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Any byte on the wake pipe ends the thread.
    if (fds[1].revents != 0) return;
    if (ready == 0) {
      // The unfinished unit is dropped only when the whole idle_ has passed since the last byte
      // moved.
      if (receiving && idle_.count() > 0 && Clock::now() - last_activity >= idle_) reader_.access()->line_idle();
      // A held answer that has come due falls through to the write below.
      if (unsent.empty() || Clock::now() < send_at) continue;
    }
    if (fds[0].revents & POLLIN) {
      uint8_t bytes[256];
      const ssize_t count = read(master_, bytes, sizeof bytes);
      if (count > 0) {
        // The speed is read before every chunk, so the reader judges each chunk against the host's
        // current setting.
        auto speed = line_speed(slave_);
        auto reader = reader_.access();
        if (speed) reader->set_baud_rate(*speed);
        try {
          reader->receive(std::span(bytes, static_cast<std::size_t>(count)));
        } catch (const std::exception &error) {
          // A command handler broke its contract: say so and keep the port alive.
          std::fprintf(stderr, "orvex-readersim: %s\n", error.what());
        }
        const std::size_t start = unsent.size();
        unsent.resize(start + reader->pending());
        reader->transmit(std::span(unsent).subspan(start));
        last_activity = Clock::now();
        if (line_timing_ && speed && *speed > 0) {
          // Ten bits per byte, counting both the bytes just read and the new answer bytes; e.g. 8
          // in and 8 out at 9600 baud give 160 bits, about 16.7 ms.
          const auto bits = 10.0 * static_cast<double>(static_cast<std::size_t>(count) + unsent.size() - start);
          const auto on_line = std::chrono::duration<double>(bits / *speed);
          // Starting from send_at queues this answer behind one still held.
          send_at = std::max(send_at, last_activity) + std::chrono::duration_cast<Clock::duration>(on_line);
        }
      }
    } else if (fds[0].revents & (POLLHUP | POLLERR)) {
      // Cannot happen while we hold the slave open; do not spin if it does.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!unsent.empty() && Clock::now() >= send_at) {
      // A partial write leaves the remainder in unsent for a later pass.
      const ssize_t written = write(master_, unsent.data(), unsent.size());
      if (written > 0) {
        unsent.erase(unsent.begin(), unsent.begin() + written);
        last_activity = Clock::now();
      }
    }
  }
}

}  // namespace readersim
