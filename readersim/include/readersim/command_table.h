// The firmware's commands, one entry per command code. Each command family lives in a source file
// of its own that registers its handlers; the families are listed once in command_families.h.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "readersim/frame.h"
#include "readersim/reader_state.h"

namespace readersim {

// Error codes the firmware itself answers with (the host's status values).
namespace error_code {
inline constexpr uint8_t kCommunicationError = 0x01;
inline constexpr uint8_t kNoCard = 0x08;
inline constexpr uint8_t kCommandNotSupported = 0x09;
inline constexpr uint8_t kParametersError = 0x0F;
}  // namespace error_code

// One answer frame of the reader, with the data of the block that follows it (its checksum is
// added when it is sent). The command code is echoed by the reader, not chosen by the handler.
struct Reply {
  enum class Kind { kAcknowledgement, kResponse, kError };
  Kind kind = Kind::kResponse;
  uint8_t length = 0;  // acknowledgement: length of the block the reader asks for; otherwise unused
  uint8_t error = 0;   // error frames: the error code
  uint8_t v0 = 0;
  uint8_t v1 = 0;
  std::vector<uint8_t> block;  // response (or error 0x73): data of the block sent after the frame
  bool empty_block = false;    // a block with no data (its checksum alone) follows all the same

  static Reply response(uint8_t v0 = 0, uint8_t v1 = 0, std::vector<uint8_t> block = {});
  static Reply acknowledge(uint8_t block_length);
  static Reply failure(uint8_t code, std::vector<uint8_t> block = {});
};

// What a handler gets: the command frame and, for a command that sent one, the data bytes of its
// block (checksum already checked and removed).
struct Request {
  Command command;
  std::span<const uint8_t> block;
};

// Runs a command and gives its final answer.
using Execute = Reply (*)(const Request &request, ReaderState &state);

// For a frame announcing a block: the acknowledgement naming the length the reader wants (or an
// error frame refusing the command before any block is sent).
using Acknowledge = Reply (*)(const Command &command, const ReaderState &state);

struct CommandEntry {
  Execute execute = nullptr;
  Acknowledge acknowledge = nullptr;  // null: acknowledge the length the frame announced
};

class CommandTable {
 public:
  void add(uint8_t code, Execute execute, Acknowledge acknowledge = nullptr);
  void remove(uint8_t code);
  const CommandEntry *find(uint8_t code) const;

 private:
  std::array<std::optional<CommandEntry>, 256> entries_{};
};

// The table with every command family of the firmware registered.
const CommandTable &standard_commands();

}  // namespace readersim
