// orvex-readersim: the simulated reader behind a pseudo-terminal, with a command channel on
// standard input to lay cards on, take them off, read its log and inject faults.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "pty_host.h"
#include "readersim/console.h"

namespace {

const char kUsage[] =
    "usage: orvex-readersim [options]\n"
    "Serves a simulated card reader on a pseudo-terminal. The first line of output is\n"
    "'PORT /dev/pts/N'; then commands are read from standard input, one per line (see 'help').\n"
    "The program ends on 'quit' or at the end of standard input.\n"
    "\n"
    "  --card TT:UID          lay a card on at start (type and UID in hex, e.g. 21:04A1B2C3); given\n"
    "                         again, another card beside it\n"
    "  --type HEX             reader type (default 01020304)\n"
    "  --serial HEX           reader serial number (default 0000162E)\n"
    "  --description TEXT     serial description, up to 8 characters (default SIM00001)\n"
    "  --hardware M.m         hardware version (default 1.1, the only one the host accepts)\n"
    "  --firmware M.m         firmware version (default 3.7)\n"
    "  --build N              firmware build number (default 42)\n"
    "  --idle-ms N            drop a frame or block left unfinished this long, the reader's\n"
    "                         receive time-out (default 500, 0: never; a short one, such as 8,\n"
    "                         turns a host stalled between frame and block into dropped commands)\n"
    "  --line-timing          answer only after the bytes would have crossed a serial line at the\n"
    "                         host's speed (for timing measurements)\n"
    "  --no-stdin             read no commands; run until SIGTERM or SIGINT\n"
    "  --help                 this text\n";

struct Options {
  std::vector<std::string> commands;  // console commands that set the reader up
  // Far beyond any stall of a loaded host between a frame and its block, and below the second of
  // quiet the host keeps after a time-out or a command it left waiting for its block.
  std::chrono::milliseconds idle{500};
  bool use_stdin = true;
  bool line_timing = false;
};

// Exits with status 2 and a message on stderr for a bad command line.
[[noreturn]] void usage_error(const std::string &message) {
  std::cerr << "orvex-readersim: " << message << "\n" << kUsage;
  std::exit(2);
}

Options parse_options(int argc, char **argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help") {
      std::cout << kUsage;
      std::exit(0);
    }
    if (option == "--no-stdin") {
      options.use_stdin = false;
      continue;
    }
    if (option == "--line-timing") {
      options.line_timing = true;
      continue;
    }
    if (i + 1 >= argc) usage_error("unknown option or missing value: " + option);
    const std::string value = argv[++i];
    if (option == "--card") {
      // A second --card lays its card beside the first.
      const bool first = std::none_of(options.commands.begin(), options.commands.end(),
                                      [](const std::string &c) { return c.starts_with("card "); });
      options.commands.push_back((first ? "card " : "add ") + value);
    } else if (option == "--idle-ms") {
      char *end = nullptr;
      const long ms = std::strtol(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || ms < 0 || ms > 60000) usage_error("--idle-ms wants 0 to 60000");
      options.idle = std::chrono::milliseconds(ms);
    } else if (option == "--type" || option == "--serial" || option == "--description" ||
               option == "--hardware" || option == "--firmware" || option == "--build") {
      options.commands.push_back("identity " + option.substr(2) + " " + value);
    } else {
      usage_error("unknown option: " + option);
    }
  }
  return options;
}

}  // namespace

int main(int argc, char **argv) {
  const Options options = parse_options(argc, argv);
  readersim::SharedReader shared;
  for (const auto &command : options.commands) {
    auto result = readersim::run_console_command(command, *shared.access());
    if (result.text.starts_with("ERR")) usage_error(command + ": " + result.text.substr(4));
  }

  // Without a command channel the program waits for a signal; block them before any thread starts
  // so that only sigwait takes them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  if (!options.use_stdin) pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  try {
    readersim::PtyHost host(shared, options.idle, options.line_timing);
    std::cout << "PORT " << host.port() << std::endl;
    host.start();
    if (options.use_stdin) {
      std::string line;
      while (std::getline(std::cin, line)) {
        auto result = readersim::run_console_command(line, *shared.access());
        std::cout << result.text << std::endl;
        if (result.quit) break;
      }
    } else {
      int signal_number = 0;
      sigwait(&stop_signals, &signal_number);
    }
    host.stop();
  } catch (const std::exception &error) {
    std::cerr << "orvex-readersim: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
