// Bytes on the reader link as the firmware sees them: 7-byte command and answer frames, extension
// blocks, and the checksum that guards both. Written apart from the host library's framing on
// purpose, so that a fault in one cannot hide a fault in the other.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace readersim {

inline constexpr std::size_t kFrameSize = 7;
using Frame = std::array<uint8_t, kFrameSize>;

inline constexpr uint8_t kCommandHeader = 0x55;
inline constexpr uint8_t kCommandTrailer = 0xAA;
inline constexpr uint8_t kAckHeader = 0xAC;
inline constexpr uint8_t kAckTrailer = 0xCA;
inline constexpr uint8_t kResponseHeader = 0xDE;
inline constexpr uint8_t kResponseTrailer = 0xED;
inline constexpr uint8_t kErrorHeader = 0xEC;
inline constexpr uint8_t kErrorTrailer = 0xCE;

// A block's length travels in one byte and includes its checksum byte.
inline constexpr std::size_t kMinBlockSize = 2;
inline constexpr std::size_t kMaxBlockSize = 255;

// XOR of the bytes, plus 7, modulo 256: the check byte of every frame and block.
uint8_t checksum(std::span<const uint8_t> bytes);

// True when the last byte is the checksum of the bytes before it. A unit shorter than two bytes
// carries no data to check and never holds.
bool checksum_holds(std::span<const uint8_t> unit);

// A command frame taken apart.
struct Command {
  uint8_t code = 0;
  uint8_t block_length = 0;  // length of the extension block the host announces, 0 for none
  uint8_t p0 = 0;
  uint8_t p1 = 0;
};

// The command in a frame, or nothing when the header, trailer or checksum is wrong.
std::optional<Command> parse_command(const Frame &frame);

// Builds a 7-byte frame with its checksum.
Frame make_frame(uint8_t header, uint8_t code, uint8_t trailer, uint8_t length, uint8_t v0, uint8_t v1);

// The data followed by its checksum byte.
std::vector<uint8_t> make_block(std::span<const uint8_t> data);

}  // namespace readersim
