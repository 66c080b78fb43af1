// What every command shares: the global options, the output, and the table of commands from
// which main() runs the one the command line chose. Each command family adds its commands in a
// function of its own (commands.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "output.h"

namespace CLI {
class App;
}

namespace orvex_cli {

struct Context {
  bool json = false;
  std::string reader;  // --reader INDEX|SERIAL, empty for the first reader that answers
  Output out{json};

  struct Command {
    CLI::App *app;
    std::function<void(Context &)> run;
  };
  std::vector<Command> commands;

  // Registers the action of a (sub)command.
  void on(CLI::App *command, std::function<void(Context &)> run) {
    commands.push_back({command, std::move(run)});
  }
};

}  // namespace orvex_cli
