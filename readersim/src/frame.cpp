/*
 * Builds and checks the protocol's seven-byte frames and data blocks. Both are protected by a
 * trailing checksum: the XOR of the bytes plus 7.
 */
#include "readersim/frame.h"

namespace readersim {

uint8_t checksum(std::span<const uint8_t> bytes) {
  uint8_t sum = 0;
  for (uint8_t byte : bytes) sum ^= byte;
  // The sum wraps modulo 256. For example, bytes 01 02 XOR to 03, and the checksum is 0A.
  return static_cast<uint8_t>(sum + 7);
}

bool checksum_holds(std::span<const uint8_t> unit) {
  // A unit needs at least one byte plus its checksum.
  if (unit.size() < 2) return false;
  return checksum(unit.first(unit.size() - 1)) == unit.back();
}

std::optional<Command> parse_command(const Frame &frame) {
  // A frame is a command only when it has both markers and a valid checksum. The command fields
  // are bytes 1, 3, 4 and 5.
  if (frame[0] != kCommandHeader || frame[2] != kCommandTrailer || !checksum_holds(frame))
    return std::nullopt;
  return Command{frame[1], frame[3], frame[4], frame[5]};
}

Frame make_frame(uint8_t header, uint8_t code, uint8_t trailer, uint8_t length, uint8_t v0, uint8_t v1) {
  Frame frame{header, code, trailer, length, v0, v1, 0};
  frame[6] = checksum(std::span(frame).first(6));
  return frame;
}

std::vector<uint8_t> make_block(std::span<const uint8_t> data) {
  std::vector<uint8_t> block(data.begin(), data.end());
  block.push_back(checksum(data));
  return block;
}

}  // namespace readersim
