// Who the reader is, and its light and sound signal.
#include "readersim/command_table.h"

namespace readersim {
namespace {

// Least significant byte first, so 0x11223344 gives 44 33 22 11.
std::vector<uint8_t> little_endian(uint32_t value) {
  return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
          static_cast<uint8_t>(value >> 24)};
}

Reply reader_type(const Request &, ReaderState &state) {
  // Four-byte values go out as a data block with both parameters zero.
  return Reply::response(0, 0, little_endian(state.identity.type));
}

Reply serial_number(const Request &, ReaderState &state) {
  return Reply::response(0, 0, little_endian(state.identity.serial_number));
}

Reply serial_description(const Request &, ReaderState &state) {
  const auto &text = state.identity.serial_description;
  return Reply::response(0, 0, std::vector<uint8_t>(text.begin(), text.end()));
}

Reply hardware_version(const Request &, ReaderState &state) {
  // Version numbers travel in the reply's two parameters, with no data block.
  return Reply::response(state.identity.hardware.major, state.identity.hardware.minor);
}

Reply firmware_version(const Request &, ReaderState &state) {
  return Reply::response(state.identity.firmware.major, state.identity.firmware.minor);
}

Reply build_number(const Request &, ReaderState &state) {
  return Reply::response(state.identity.build);
}

Reply signal(const Request &request, ReaderState &state) {
  // Nothing is driven here: p0 is stored as the light mode and p1 as the sound mode for the
  // console "signals" listing.
  state.signals.push_back(Signal{request.command.p0, request.command.p1});
  return Reply::response();
}

}  // namespace

void register_identity(CommandTable &table) {
  // Each command code is tied to one handler here.
  table.add(0x10, reader_type);
  table.add(0x11, serial_number);
  table.add(0x40, serial_description);
  table.add(0x2A, hardware_version);
  table.add(0x29, firmware_version);
  table.add(0x2B, build_number);
  table.add(0x26, signal);
}

}  // namespace readersim
