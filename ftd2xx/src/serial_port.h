// One open serial port (FTDI tty or a named port such as a pseudo-terminal), driven the way the
// D2XX calls expect: timed reads that return short at the deadline, timed writes, purge, RTS.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ftd2xx.h"
#include "port_enumeration.h"

namespace orvex::ftd2xx {

class SerialPort {
 public:
  // Opens exclusively (TIOCEXCL and an flock, since root passes TIOCEXCL) and sets a raw 8N1 line.
  // A missing, busy or non-tty port gives FT_DEVICE_NOT_OPENED.
  static FT_STATUS open(const PortInfo &info, std::unique_ptr<SerialPort> &port);
  ~SerialPort();
  SerialPort(const SerialPort &) = delete;
  SerialPort &operator=(const SerialPort &) = delete;

  // Blocks until count bytes arrived or timeout_ms ran out (status FT_OK, *done < count). A port
  // that hung up or vanished is FT_IO_ERROR at once; *done holds what arrived before.
  FT_STATUS read(uint8_t *data, uint32_t count, uint32_t timeout_ms, uint32_t *done);
  // Writes all bytes within timeout_ms; a full output queue at the deadline gives FT_OK with fewer.
  FT_STATUS write(const uint8_t *data, uint32_t count, uint32_t timeout_ms, uint32_t *done);
  FT_STATUS set_baud_rate(uint32_t rate);
  FT_STATUS set_frame(int data_bits, int stop_bits, int parity);
  FT_STATUS set_rtscts(bool on);
  FT_STATUS set_latency_timer(uint8_t ms);
  FT_STATUS purge(uint32_t mask);
  FT_STATUS set_rts(bool level);

 private:
  SerialPort(int fd, std::string latency_timer_path)
      : fd_(fd), latency_timer_path_(std::move(latency_timer_path)) {}
  int fd_;
  std::string latency_timer_path_;
};

}  // namespace orvex::ftd2xx
