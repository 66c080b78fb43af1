// orvex: the desk reader from the shell, for service technicians and integrators' scripts.
#include <CLI/CLI.hpp>
#include <iostream>

#include "commands.h"
#include "failure.h"

#ifndef ORVEX_CLI_VERSION
#define ORVEX_CLI_VERSION "unknown"
#endif

namespace orvex_cli {
namespace {

// The failure on stderr, and with --json also as a document on stdout so that a script always
// has JSON to read.
int report(const Context &context, const std::string &message, int exit_code, const VEL_STATUS *status) {
  std::string text = "orvex: " + message;
  nlohmann::json error{{"message", message}, {"exit_status", exit_code}};
  if (status != nullptr) {
    const std::string status_text = VEL_Status2String(*status);
    text += ": " + status_text;
    error["status"] = *status;
    error["status_text"] = status_text;
  }
  std::cerr << text << std::endl;
  if (context.json) std::cout << nlohmann::json{{"error", error}}.dump(2) << std::endl;
  return exit_code;
}

int run(int argc, char **argv) {
  Context context;
  CLI::App app{
      "orvex: the desk card reader from the shell (reader, card memory, card images, access records, "
      "NDEF records)",
      "orvex"};
  app.set_version_flag("--version", "orvex " ORVEX_CLI_VERSION);
  app.require_subcommand(1);
  // Options of the tool itself are taken before and after the command.
  app.fallthrough();
  app.add_flag("--json", context.json, "print the result as JSON on stdout");
  app.add_option("--reader", context.reader,
                 "the reader to use: its index in 'orvex list', or its serial (serial description, "
                 "serial number or FTDI serial); default: the first reader that answers")
      ->type_name("INDEX|SERIAL");
  app.footer(exit_status_help());
#define ORVEX_CLI_ADD_FAMILY(family) add_##family(app, context);
  ORVEX_CLI_FAMILIES(ORVEX_CLI_ADD_FAMILY)
#undef ORVEX_CLI_ADD_FAMILY

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp &e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp &e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion &e) {
    return app.exit(e);
  } catch (const CLI::ParseError &e) {
    // A word that names no command is left over, and the parser then only misses a command.
    const std::vector<std::string> left = app.remaining();
    if (app.get_subcommands().empty() && !left.empty())
      return report(context, "unknown command '" + left.front() + "' (see orvex --help)",
                    static_cast<int>(ToolError::kUsage), nullptr);
    return report(context, e.what(), static_cast<int>(ToolError::kUsage), nullptr);
  }
  try {
    for (auto &command : context.commands)
      if (command.app->parsed() && command.app->get_subcommands().empty()) command.run(context);
  } catch (const Failure &failure) {
    return report(context, failure.what(), exit_status(failure),
                  failure.status != VEL_OK ? &failure.status : nullptr);
  }
  return 0;
}

}  // namespace
}  // namespace orvex_cli

int main(int argc, char **argv) {
  try {
    return orvex_cli::run(argc, argv);
  } catch (const std::exception &e) {
    std::cerr << "orvex: " << e.what() << std::endl;
    return 125;
  }
}
