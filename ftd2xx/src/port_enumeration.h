// Where serial ports come from: FTDI ports the kernel's ftdi_sio driver announces in sysfs, and
// ports the operator names in ORVEX_SERIAL_PORTS. Stateless; the sysfs root is a parameter so tests
// can lay out a tree of their own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvex::ftd2xx {

struct PortInfo {
  std::string device_path;         // e.g. /dev/ttyUSB0
  std::string serial;              // listed serial number
  std::string description;         // listed description
  std::string latency_timer_path;  // sysfs latency_timer of an FTDI port; empty for named ports
};

// Entries of <sysfs_root>/bus/usb-serial/devices/* bound to ftdi_sio. The serial number and the
// description are the USB device's `serial` and `product`; ports are ordered by USB device path
// (numbers compared as numbers, so 1-2 comes before 1-10), then interface number.
std::vector<PortInfo> find_ftdi_ports(const std::string &sysfs_root);

// A colon-separated list of device paths (the value of ORVEX_SERIAL_PORTS). Empty items are
// skipped. Serial number: the path's base name (`ttyS0`, `3` for /dev/pts/3); description:
// "Serial port <path>". Both are cut to fit the driver's 64-byte strings.
std::vector<PortInfo> parse_port_list(std::string_view list);

// The path with symbolic links, "." and ".." resolved, so that two names of one port compare
// equal; the path as given when it cannot be resolved (a port not present).
std::string canonical_path(const std::string &path);

// Compares two strings with runs of digits taken as numbers.
bool natural_less(std::string_view a, std::string_view b);

}  // namespace orvex::ftd2xx
