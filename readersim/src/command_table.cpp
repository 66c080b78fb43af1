/*
 * Builds the reader's command dispatch table: each command family registers handlers under
 * one-byte codes, and find returns the entry or null. The Reply factories shape response,
 * acknowledgement and error replies.
 */
#include "readersim/command_table.h"

#include "readersim/command_families.h"

namespace readersim {

// Declares one register function per family from the shared family list, the same list that drives
// registration below.
#define READERSIM_DECLARE_FAMILY(name) void register_##name(CommandTable &table);
READERSIM_COMMAND_FAMILIES(READERSIM_DECLARE_FAMILY)
#undef READERSIM_DECLARE_FAMILY

Reply Reply::response(uint8_t v0, uint8_t v1, std::vector<uint8_t> block) {
  return Reply{Kind::kResponse, 0, 0, v0, v1, std::move(block), false};
}

Reply Reply::acknowledge(uint8_t block_length) {
  return Reply{Kind::kAcknowledgement, block_length, 0, 0, 0, {}, false};
}

// Leaves v0 and v1 zero; a handler may set v0 afterwards, as linear_format does.
Reply Reply::failure(uint8_t code, std::vector<uint8_t> block) {
  return Reply{Kind::kError, 0, code, 0, 0, std::move(block), false};
}

void CommandTable::add(uint8_t code, Execute execute, Acknowledge acknowledge) {
  // Adding a code again replaces its earlier entry, so a later family wins.
  entries_[code] = CommandEntry{execute, acknowledge};
}

void CommandTable::remove(uint8_t code) {
  entries_[code].reset();
}

const CommandEntry *CommandTable::find(uint8_t code) const {
  return entries_[code] ? &*entries_[code] : nullptr;
}

const CommandTable &standard_commands() {
  // Built once, on first call, registering families in list order.
  static const CommandTable table = [] {
    CommandTable commands;
#define READERSIM_REGISTER_FAMILY(name) register_##name(commands);
    READERSIM_COMMAND_FAMILIES(READERSIM_REGISTER_FAMILY)
#undef READERSIM_REGISTER_FAMILY
    return commands;
  }();
  return table;
}

}  // namespace readersim
