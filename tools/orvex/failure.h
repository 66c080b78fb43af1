// How a command fails: a status from the library, or one of the tool's own refusals, each with a
// message for the operator. main() turns it into the message on stderr and the exit status.
#pragma once

#include <stdexcept>
#include <string>

#include "orvex/orvex.h"

namespace orvex_cli {

// The tool's own failures, as exit statuses; they sit in a range no library status maps into.
enum class ToolError : int {
  kUsage = 17,    // bad command line: unknown option, bad number, bad hex, bad date
  kFile = 18,     // a file cannot be read or written
  kRefused = 19,  // the card or the image does not fit the job (type, size, image contents)
};

struct Failure : std::runtime_error {
  Failure(VEL_STATUS status, const std::string &message) : std::runtime_error(message), status(status) {}
  Failure(ToolError error, const std::string &message) : std::runtime_error(message), tool(error) {}
  VEL_STATUS status = VEL_OK;  // set for a library failure
  ToolError tool{};            // set for one of the tool's own
};

// Throws a Failure naming what failed when the status is not VEL_OK.
void check(VEL_STATUS status, const std::string &what);

[[noreturn]] inline void usage_error(const std::string &message) {
  throw Failure(ToolError::kUsage, message);
}

// A failure of the line to the reader (no answer in time, a short transfer, a garbled answer, the
// driver): the card was not asked, or its answer was lost, so the same exchange may be sent again.
bool is_link_failure(VEL_STATUS status);

// The exit status for a failure; the mapping is listed in the --help text (exit_status_help).
int exit_status(const Failure &failure);
int exit_status_of(VEL_STATUS status);
const char *exit_status_help();

}  // namespace orvex_cli
