/*
 * Builds the serial-port lists that the driver's device listing uses. It scans sysfs for
 * usb-serial entries bound to ftdi_sio and reads each port's interface number, serial and product
 * from the enclosing USB interface and device directories. It then orders the ports by USB path,
 * interface and device name with a digit-aware comparison. It also splits the operator's
 * colon-separated path list, and resolves paths so the driver can drop a port named twice.
 */
#include "port_enumeration.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

namespace orvex::ftd2xx {
namespace {

// The listed strings go into 64-byte buffers with their terminator.
constexpr std::size_t kMaxListed = 63;

std::string clip(std::string s) {
  if (s.size() > kMaxListed) s.resize(kMaxListed);
  return s;
}

// A missing or unreadable file gives an empty string; getline already drops the newline, so only
// trailing carriage returns and spaces remain to strip.
std::string first_line(const std::string &path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

// Empty when realpath fails, for example when the path does not exist.
std::string resolved(const std::string &path) {
  char buffer[PATH_MAX];
  return realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

// Examples: "/a/b" gives "/a"; "/a" and a path with no slash both give "/".
std::string parent_of(const std::string &path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string base_name(const std::string &path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Uses the last component of the driver link; an entry with no driver link is not counted as
// bound.
bool bound_to_ftdi_sio(const std::string &device_dir) {
  char target[PATH_MAX];
  ssize_t n = readlink((device_dir + "/driver").c_str(), target, sizeof target - 1);
  if (n <= 0) return false;
  target[n] = '\0';
  return base_name(target) == "ftdi_sio";
}

struct Found {
  std::string usb_path;
  long interface_number;
  PortInfo port;
};

}  // namespace

std::string canonical_path(const std::string &path) {
  std::string r = resolved(path);
  return r.empty() ? path : r;
}

// Leading zeros are skipped, and a longer digit run is a larger number; "1-2" < "1-10" because the
// runs "2" and "10" differ in length. When one string runs out, the one with less left over sorts
// first, so "007" and "7" compare equal.
bool natural_less(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  while (i < a.size() && j < b.size()) {
    if (digit(a[i]) && digit(b[j])) {
      std::size_t i0 = i, j0 = j;
      while (i0 < a.size() && a[i0] == '0') ++i0;
      while (j0 < b.size() && b[j0] == '0') ++j0;
      std::size_t i1 = i0, j1 = j0;
      while (i1 < a.size() && digit(a[i1])) ++i1;
      while (j1 < b.size() && digit(b[j1])) ++j1;
      if (i1 - i0 != j1 - j0) return i1 - i0 < j1 - j0;
      if (int c = a.substr(i0, i1 - i0).compare(b.substr(j0, j1 - j0))) return c < 0;
      i = i1;
      j = j1;
    } else {
      if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
      ++i;
      ++j;
    }
  }
  return a.size() - i < b.size() - j;
}

std::vector<PortInfo> find_ftdi_ports(const std::string &sysfs_root) {
  const std::string devices = sysfs_root + "/bus/usb-serial/devices";
  std::vector<Found> found;
  if (DIR *dir = opendir(devices.c_str())) {
    while (dirent *entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      std::string device_dir = resolved(devices + "/" + name);
      if (device_dir.empty() || !bound_to_ftdi_sio(device_dir)) continue;
      // usb-serial port -> USB interface (bInterfaceNumber) -> USB device (serial, product).
      std::string interface_dir = parent_of(device_dir);
      std::string usb_dir = parent_of(interface_dir);
      Found f;
      f.usb_path = usb_dir;
      // Read in base 16; a missing file parses as 0.
      f.interface_number = strtol(first_line(interface_dir + "/bInterfaceNumber").c_str(), nullptr, 16);
      f.port.device_path = "/dev/" + name;
      f.port.serial = clip(first_line(usb_dir + "/serial"));
      std::string product = first_line(usb_dir + "/product");
      f.port.description = clip(product.empty() ? "FTDI port " + name : product);
      // Used later by SerialPort::set_latency_timer, which writes this file first.
      f.port.latency_timer_path = device_dir + "/latency_timer";
      found.push_back(std::move(f));
    }
    closedir(dir);
  }
  // readdir order is unspecified, so sorting gives each device a repeatable list index.
  std::sort(found.begin(), found.end(), [](const Found &x, const Found &y) {
    if (x.usb_path != y.usb_path) return natural_less(x.usb_path, y.usb_path);
    if (x.interface_number != y.interface_number) return x.interface_number < y.interface_number;
    return natural_less(x.port.device_path, y.port.device_path);
  });
  std::vector<PortInfo> ports;
  for (auto &f : found) ports.push_back(std::move(f.port));
  return ports;
}

// Example: "a::b:" gives the two ports a and b. Duplicates are not removed here; the caller does
// that with canonical_path.
std::vector<PortInfo> parse_port_list(std::string_view list) {
  std::vector<PortInfo> ports;
  while (!list.empty()) {
    auto colon = list.find(':');
    std::string path(list.substr(0, colon));
    list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    if (path.empty()) continue;
    PortInfo port;
    port.device_path = path;
    port.serial = clip(base_name(path));
    port.description = clip("Serial port " + path);
    ports.push_back(std::move(port));
  }
  return ports;
}

}  // namespace orvex::ftd2xx
