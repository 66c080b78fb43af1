// The simulator's text command channel: one command per line, one answer per line ("OK ..." or
// "ERR ..."), except `log`, `signals` and `help`, which list lines and end with "END". The command language
// is described by console_help().
#pragma once

#include <string>
#include <string_view>

#include "readersim/reader.h"

namespace readersim {

struct ConsoleResult {
  std::string text;   // the answer, without a final newline (several lines for log and signals)
  bool quit = false;  // the command asked the simulator to end
};

ConsoleResult run_console_command(std::string_view line, Reader &reader);

const char *console_help();

}  // namespace readersim
