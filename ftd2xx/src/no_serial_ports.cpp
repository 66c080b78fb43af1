// The test FTD2XX.dll for Windows hosts in-process virtual devices only: it lists no serial port,
// and a port could not be opened if one were named.
#include "port_enumeration.h"
#include "serial_port.h"

namespace orvex::ftd2xx {

std::vector<PortInfo> find_ftdi_ports(const std::string &) {
  return {};
}

std::vector<PortInfo> parse_port_list(std::string_view) {
  return {};
}

std::string canonical_path(const std::string &path) {
  return path;
}

FT_STATUS SerialPort::open(const PortInfo &, std::unique_ptr<SerialPort> &) {
  return FT_DEVICE_NOT_OPENED;
}

SerialPort::~SerialPort() = default;

FT_STATUS SerialPort::read(uint8_t *, uint32_t, uint32_t, uint32_t *) {
  return FT_IO_ERROR;
}
FT_STATUS SerialPort::write(const uint8_t *, uint32_t, uint32_t, uint32_t *) {
  return FT_IO_ERROR;
}
FT_STATUS SerialPort::set_baud_rate(uint32_t) {
  return FT_IO_ERROR;
}
FT_STATUS SerialPort::set_frame(int, int, int) {
  return FT_IO_ERROR;
}
FT_STATUS SerialPort::set_rtscts(bool) {
  return FT_IO_ERROR;
}
FT_STATUS SerialPort::set_latency_timer(uint8_t) {
  return FT_IO_ERROR;
}
FT_STATUS SerialPort::purge(uint32_t) {
  return FT_IO_ERROR;
}
FT_STATUS SerialPort::set_rts(bool) {
  return FT_IO_ERROR;
}

}  // namespace orvex::ftd2xx
