// orvex list, orvex info: the readers attached and who the chosen one is.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <sstream>

#include "commands.h"
#include "failure.h"
#include "hex.h"
#include "reader.h"

namespace orvex_cli {
namespace {

// Eleven chars hold "0x", eight uppercase digits and the terminator, so a full 32-bit value is
// never cut short; 0x1234 prints as "0x00001234".
std::string hex_word(uint32_t value) {
  char text[11];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

// The JSON array and the text lines are built side by side from one call to list_readers; with no
// readers the text is "no readers" and the array stays empty.
void list(Context &context) {
  const auto readers = list_readers();
  nlohmann::json document = nlohmann::json::array();
  std::ostringstream text;
  if (readers.empty()) text << "no readers\n";
  for (const auto &r : readers) {
    document.push_back({{"index", r.index},
                        {"reader_type", r.type},
                        {"serial_number", r.serial},
                        {"serial_description", r.description},
                        {"ftdi_serial", r.ftdi_serial},
                        {"ftdi_description", r.ftdi_description}});
    // Only the text passes the strings through terminal_safe; the JSON gets them as the library
    // gave them, and Output::result replaces invalid UTF-8 when it dumps them.
    text << r.index << "  " << terminal_safe(r.description) << "  serial " << r.serial << "  type "
         << hex_word(r.type) << "  FTDI " << terminal_safe(r.ftdi_serial) << " ("
         << terminal_safe(r.ftdi_description) << ")\n";
  }
  context.out.result({{"readers", document}}, text.str());
}

void info(Context &context) {
  // The reader is closed by its destructor on every way out of info, including a check that fails
  // below.
  Reader reader(context.reader);
  const VEL_HANDLE h = reader.handle();
  uint32_t type = 0, serial = 0;
  uint8_t description[8] = {}, hw_major = 0, hw_minor = 0, fw_major = 0, fw_minor = 0, build = 0;
  check(GetReaderTypeM(h, &type), "cannot read the reader type");
  check(GetReaderSerialNumberM(h, &serial), "cannot read the reader serial number");
  check(GetReaderSerialDescriptionM(h, description), "cannot read the reader serial description");
  check(GetReaderHardwareVersionM(h, &hw_major, &hw_minor), "cannot read the hardware version");
  check(GetReaderFirmwareVersionM(h, &fw_major, &fw_minor), "cannot read the firmware version");
  check(GetBuildNumberM(h, &build), "cannot read the firmware build number");
  // All 8 description bytes are kept, trailing spaces and NULs included, unlike the trimmed
  // description in the list; terminal_safe shows any NUL as \x00.
  const std::string desc(reinterpret_cast<const char *>(description), sizeof description);
  const auto version = [](int major, int minor) {
    return std::to_string(major) + "." + std::to_string(minor);
  };
  // GetDllVersion takes no handle: it reports the library's own version, not the reader's.
  const uint32_t library = GetDllVersion();
  std::ostringstream text;
  // build is a uint8_t, which a stream would print as a character, so it is widened with int()
  // below.
  text << "reader type         " << hex_word(type) << "\n"
       << "serial number       " << serial << "\n"
       << "serial description  " << terminal_safe(desc) << "\n"
       << "hardware version    " << version(hw_major, hw_minor) << "\n"
       << "firmware version    " << version(fw_major, fw_minor) << "\n"
       << "firmware build      " << int(build) << "\n"
       << "library version     " << hex_word(library) << "\n";
  context.out.result({{"reader_type", type},
                      {"serial_number", serial},
                      {"serial_description", desc},
                      {"hardware_version", version(hw_major, hw_minor)},
                      {"firmware_version", version(fw_major, fw_minor)},
                      {"firmware_build", build},
                      {"library_version", library}},
                     text.str());
}

}  // namespace

void add_reader_commands(CLI::App &app, Context &context) {
  context.on(app.add_subcommand("list", "list the attached readers (index, serial, type, FTDI device)"),
             list);
  context.on(app.add_subcommand("info", "show the reader's type, serial, versions and the library version"),
             info);
}

}  // namespace orvex_cli
