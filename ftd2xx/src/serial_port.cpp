#include "serial_port.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

#include "tty_termios2.h"

namespace orvex::ftd2xx {
namespace {

int64_t now_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Waits for `events` until the deadline. Returns the revents (0 at the deadline), or -1 on error.
int wait_for(int fd, short events, int64_t deadline_ms) {
  for (;;) {
    int64_t left = deadline_ms - now_ms();
    if (left <= 0) return 0;
    pollfd p{fd, events, 0};
    int rc = poll(&p, 1, static_cast<int>(left > 60000 ? 60000 : left));
    if (rc > 0) return p.revents;
    if (rc < 0 && errno != EINTR) return -1;
  }
}

bool hung_up(int revents) {
  return (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// A millisecond deadline rounded up, so a time-out never comes early.
int64_t deadline_after(uint32_t timeout_ms) {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  int64_t now_ceil = static_cast<int64_t>(ts.tv_sec) * 1000 + (ts.tv_nsec + 999999) / 1000000;
  return now_ceil + timeout_ms;
}

// A descriptor opened but not yet handed to its port: closed on every way out, a throw included,
// and its exclusive mode dropped once it is ours.
struct PendingDescriptor {
  int fd;
  bool exclusive = false;
  ~PendingDescriptor() {
    if (fd < 0) return;
    if (exclusive) ioctl(fd, TIOCNXCL);
    ::close(fd);
  }
};

}  // namespace

FT_STATUS SerialPort::open(const PortInfo &info, std::unique_ptr<SerialPort> &port) {
  PendingDescriptor pending{::open(info.device_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)};
  if (pending.fd < 0) return FT_DEVICE_NOT_OPENED;
  // One owner per reader: TIOCEXCL keeps other users out, the lock also keeps root out.
  // A port whose lock another owner holds keeps that owner's exclusive mode.
  if (ioctl(pending.fd, TIOCEXCL) != 0 || flock(pending.fd, LOCK_EX | LOCK_NB) != 0) return FT_DEVICE_NOT_OPENED;
  pending.exclusive = true;
  if (orvex_tty_make_raw(pending.fd) != 0) return FT_DEVICE_NOT_OPENED;
  port.reset(new SerialPort(pending.fd, info.latency_timer_path));
  pending.fd = -1;
  return FT_OK;
}

SerialPort::~SerialPort() {
  ioctl(fd_, TIOCNXCL);
  ::close(fd_);
}

FT_STATUS SerialPort::read(uint8_t *data, uint32_t count, uint32_t timeout_ms, uint32_t *done) {
  const int64_t deadline = deadline_after(timeout_ms);
  uint32_t got = 0;
  FT_STATUS status = FT_OK;
  int revents = 0;
  while (got < count) {
    ssize_t n = ::read(fd_, data + got, count - got);
    if (n > 0) {
      got += static_cast<uint32_t>(n);
      continue;
    }
    if (n == 0) {  // a hang-up: VMIN=1 never reads 0 otherwise
      status = FT_IO_ERROR;
      break;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN || hung_up(revents)) {  // EIO: closed pseudo-terminal peer, unplugged device
      status = FT_IO_ERROR;
      break;
    }
    revents = wait_for(fd_, POLLIN, deadline);
    if (revents == 0) break;  // time-out: short count, as the D2XX read
    if (revents < 0 || (hung_up(revents) && !(revents & POLLIN))) {
      status = FT_IO_ERROR;
      break;
    }
  }
  *done = got;
  return status;
}

FT_STATUS SerialPort::write(const uint8_t *data, uint32_t count, uint32_t timeout_ms, uint32_t *done) {
  const int64_t deadline = deadline_after(timeout_ms);
  uint32_t sent = 0;
  FT_STATUS status = FT_OK;
  while (sent < count) {
    ssize_t n = ::write(fd_, data + sent, count - sent);
    if (n > 0) {
      sent += static_cast<uint32_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || errno != EAGAIN) {
      status = FT_IO_ERROR;
      break;
    }
    int revents = wait_for(fd_, POLLOUT, deadline);
    if (revents == 0) break;
    if (revents < 0 || hung_up(revents)) {
      status = FT_IO_ERROR;
      break;
    }
  }
  *done = sent;
  return status;
}

FT_STATUS SerialPort::set_baud_rate(uint32_t rate) {
  if (rate == 0) return FT_INVALID_BAUD_RATE;  // 0 would mean "hang up" to the line discipline
  uint32_t in = 0, out = 0;
  int rc = orvex_tty_set_speed(fd_, rate, &in, &out);
  if (rc == -EINVAL) return FT_INVALID_BAUD_RATE;
  if (rc != 0) return FT_IO_ERROR;
  return in == rate && out == rate ? FT_OK : FT_INVALID_BAUD_RATE;
}

FT_STATUS SerialPort::set_frame(int data_bits, int stop_bits, int parity) {
  int rc = orvex_tty_set_frame(fd_, data_bits, stop_bits, parity);
  return rc == 0 ? FT_OK : rc == -EINVAL ? FT_INVALID_PARAMETER : FT_IO_ERROR;
}

FT_STATUS SerialPort::set_rtscts(bool on) {
  return orvex_tty_set_rtscts(fd_, on) == 0 ? FT_OK : FT_IO_ERROR;
}

FT_STATUS SerialPort::set_latency_timer(uint8_t ms) {
  // ftdi_sio's own knob (writable by root, or by the udev rule's set-up)...
  if (!latency_timer_path_.empty()) {
    if (FILE *f = std::fopen(latency_timer_path_.c_str(), "w")) {
      bool ok = std::fprintf(f, "%u\n", static_cast<unsigned>(ms)) > 0;
      ok = std::fclose(f) == 0 && ok;
      if (ok) return FT_OK;
    }
  }
  // ...else the serial-core flag, which ftdi_sio maps to a 1 ms timer (16 ms without it)...
  serial_struct ss{};
  if (ioctl(fd_, TIOCGSERIAL, &ss) != 0) {
    // ...else nothing for a port that has no latency timer at all (a pseudo-terminal delivers at
    // once anyway); an FTDI port whose timer could be set neither way has failed.
    const bool no_timer = latency_timer_path_.empty() && (errno == ENOTTY || errno == EINVAL);
    return no_timer ? FT_STATUS{FT_OK} : FT_STATUS{FT_IO_ERROR};
  }
  if (ms < 16)
    ss.flags |= ASYNC_LOW_LATENCY;
  else
    ss.flags &= ~ASYNC_LOW_LATENCY;
  return ioctl(fd_, TIOCSSERIAL, &ss) == 0 ? FT_OK : FT_IO_ERROR;
}

FT_STATUS SerialPort::purge(uint32_t mask) {
  // Host-side buffers only; FTDI's chip buffers are not reachable through a tty.
  int which = mask == (FT_PURGE_RX | FT_PURGE_TX) ? TCIOFLUSH : mask == FT_PURGE_RX ? TCIFLUSH : TCOFLUSH;
  return ioctl(fd_, TCFLSH, which) == 0 ? FT_OK : FT_IO_ERROR;
}

FT_STATUS SerialPort::set_rts(bool level) {
  // A pseudo-terminal has no modem lines (ENOTTY): report it rather than pretend a reset happened.
  int bits = TIOCM_RTS;
  return ioctl(fd_, level ? TIOCMBIS : TIOCMBIC, &bits) == 0 ? FT_OK : FT_IO_ERROR;
}

}  // namespace orvex::ftd2xx
