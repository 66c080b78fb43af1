// The command families of the tool, each adding its commands to the parser.
#pragma once

#include "command.h"

namespace orvex_cli {

#define ORVEX_CLI_FAMILIES(X) \
  X(reader_commands)          \
  X(card_commands)            \
  X(memory_commands)          \
  X(image_commands)           \
  X(access_commands)          \
  X(reader_config_commands)

#define ORVEX_CLI_DECLARE_FAMILY(family) void add_##family(CLI::App &app, Context &context);
ORVEX_CLI_FAMILIES(ORVEX_CLI_DECLARE_FAMILY)
#undef ORVEX_CLI_DECLARE_FAMILY

}  // namespace orvex_cli
