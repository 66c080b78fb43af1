// FTDI port discovery on a fake sysfs tree laid out like the kernel's: bus/usb-serial/devices/<tty>
// are relative links into devices/..., each port's `driver` link names its usb-serial driver.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "port_enumeration.h"

namespace fs = std::filesystem;
using orvex::ftd2xx::find_ftdi_ports;
using orvex::ftd2xx::natural_less;
using orvex::ftd2xx::parse_port_list;

namespace {

// A temporary root with two usb-serial driver directories. Only ports linked to ftdi_sio should be
// found.
class FakeSysfs : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, and pattern then holds the created path.
    char pattern[] = "/tmp/ftd2xx-sysfs-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    for (auto driver : {"ftdi_sio", "pl2303"})
      fs::create_directories(root_ / "bus/usb-serial/drivers" / driver);
    fs::create_directories(root_ / "bus/usb-serial/devices");
  }
  void TearDown() override { fs::remove_all(root_); }

  // Adds a trailing newline, as sysfs attribute files have.
  static void write(const fs::path &file, const std::string &text) { std::ofstream(file) << text << "\n"; }

  void add_usb_device(const std::string &usb, const std::string &serial, const std::string &product) {
    fs::path dir = root_ / "devices/pci0000:00/0000:00:14.0/usb1" / usb;
    fs::create_directories(dir);
    write(dir / "serial", serial);
    write(dir / "product", product);
  }
  // Builds the interface directory "<usb>:1.<n>" with a zero-padded bInterfaceNumber (interface 1
  // writes "01"), a latency_timer file, a relative driver link, and the bus link back into
  // devices/.
  void add_port(const std::string &usb, int interface, const std::string &tty, const std::string &driver) {
    fs::path usb_dir = root_ / "devices/pci0000:00/0000:00:14.0/usb1" / usb;
    fs::path interface_dir = usb_dir / (usb + ":1." + std::to_string(interface));
    fs::path port_dir = interface_dir / tty;
    fs::create_directories(port_dir);
    write(interface_dir / "bInterfaceNumber", "0" + std::to_string(interface));
    write(port_dir / "latency_timer", "16");
    fs::create_directory_symlink(fs::relative(root_ / "bus/usb-serial/drivers" / driver, port_dir),
                                 port_dir / "driver");
    fs::path link = root_ / "bus/usb-serial/devices" / tty;
    fs::create_directory_symlink(fs::relative(port_dir, link.parent_path()), link);
  }

  fs::path root_;
};

TEST_F(FakeSysfs, FindsFtdiPortsInUsbPathAndInterfaceOrder) {
  add_usb_device("1-10", "FT10AAAA", "Desk Reader B");
  add_port("1-10", 0, "ttyUSB0", "ftdi_sio");
  add_usb_device("1-2", "FT2BBBBB", "Dual RS232");
  add_port("1-2", 1, "ttyUSB1", "ftdi_sio");
  add_port("1-2", 0, "ttyUSB2", "ftdi_sio");
  add_usb_device("1-3", "PL000001", "USB-Serial Controller");
  add_port("1-3", 0, "ttyUSB3", "pl2303");

  // The pl2303 port is left out, so 3 of the 4 ports remain.
  auto ports = find_ftdi_ports(root_.string());
  ASSERT_EQ(ports.size(), 3u);
  // 1-2 before 1-10 (numbers compared as numbers), interface 0 before interface 1.
  EXPECT_EQ(ports[0].device_path, "/dev/ttyUSB2");
  EXPECT_EQ(ports[1].device_path, "/dev/ttyUSB1");
  EXPECT_EQ(ports[2].device_path, "/dev/ttyUSB0");
  EXPECT_EQ(ports[0].serial, "FT2BBBBB");
  EXPECT_EQ(ports[0].description, "Dual RS232");
  EXPECT_EQ(ports[2].serial, "FT10AAAA");
  EXPECT_EQ(ports[2].description, "Desk Reader B");
  // Compared after canonicalising, since the path is reached through relative links.
  EXPECT_EQ(
      fs::path(ports[2].latency_timer_path),
      fs::canonical(root_ / "devices/pci0000:00/0000:00:14.0/usb1/1-10/1-10:1.0/ttyUSB0/latency_timer"));
}

TEST_F(FakeSysfs, NoUsbSerialBusMeansNoPorts) {
  // With no bus directory the result is empty rather than an error.
  fs::remove_all(root_ / "bus");
  EXPECT_TRUE(find_ftdi_ports(root_.string()).empty());
}

TEST(NamedPorts, ParsesColonSeparatedPaths) {
  // Empty segments are skipped, so leading, doubled and trailing colons give two ports.
  auto ports = parse_port_list(":/dev/ttyS0::/dev/pts/7:");
  ASSERT_EQ(ports.size(), 2u);
  EXPECT_EQ(ports[0].device_path, "/dev/ttyS0");
  EXPECT_EQ(ports[0].serial, "ttyS0");
  EXPECT_EQ(ports[0].description, "Serial port /dev/ttyS0");
  EXPECT_EQ(ports[1].serial, "7");
  EXPECT_TRUE(ports[1].latency_timer_path.empty());
  // Cut to fit a 64-byte buffer with its terminator.
  auto longer = parse_port_list("/dev/" + std::string(80, 'x'));
  EXPECT_EQ(longer[0].serial.size(), 63u);
  EXPECT_EQ(longer[0].description.size(), 63u);
}

// Digit runs are compared as numbers, so 2 sorts before 10. Equal strings are not less, and a
// prefix sorts first.
TEST(NaturalOrder, ComparesDigitRunsAsNumbers) {
  EXPECT_TRUE(natural_less("usb1/1-2", "usb1/1-10"));
  EXPECT_FALSE(natural_less("usb1/1-10", "usb1/1-2"));
  EXPECT_TRUE(natural_less("1-2.3", "1-2.4"));
  EXPECT_FALSE(natural_less("abc", "abc"));
  EXPECT_TRUE(natural_less("abc", "abcd"));
}

}  // namespace
