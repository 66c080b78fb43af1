#include "failure.h"

namespace orvex_cli {

void check(VEL_STATUS status, const std::string &what) {
  if (status != VEL_OK) throw Failure(status, what);
}

bool is_link_failure(VEL_STATUS status) {
  return status == VEL_COMMUNICATION_ERROR || (status >= VEL_COMMUNICATION_BREAK && status <= 0x56) ||
         (status >= 0xA0 && status <= 0xAF);
}

int exit_status_of(VEL_STATUS status) {
  struct Range {
    VEL_STATUS first, last;
    int exit_first;
  };
  // Statuses up to 0x7C keep their own number where the library names them, so that a script can
  // test for 8 (no card) or 14 (authentication failed); the higher families move into free room.
  static constexpr Range kRanges[] = {
      {0x01, 0x10, 1},      // reader refusals and communication errors
      {0x50, 0x56, 80},     // link and opening
      {0x70, 0x7C, 112},    // verification, value blocks, reader configuration
      {0x80, 0x85, 96},     // NDEF
      {0xA0, 0xAF, 64},     // driver failures
      {0x100, 0x103, 104},  // reader handles and the device list
  };
  for (const auto &range : kRanges)
    if (status >= range.first && status <= range.last) return range.exit_first + int(status - range.first);
  // A 4 KB card's NDEF sector behind the second directory that could not be read: 1000 + i for
  // sectors 17 to 31, 2000 + i for sectors 32 to 39 (i = sector - 17); stderr names the sector.
  if ((status >= 1000 && status <= 1014) || (status >= 2015 && status <= 2022)) return 102;
  return 125;
}

int exit_status(const Failure &failure) {
  return failure.status != VEL_OK ? exit_status_of(failure.status) : static_cast<int>(failure.tool);
}

const char *exit_status_help() {
  return "Exit status:\n"
         "  0           success\n"
         "  1-16        the library status of the same number (8 no card, 14 authentication failed, ...)\n"
         "  17          bad command line (option, number, hex, date)\n"
         "  18          a file cannot be read or written\n"
         "  19          the card or the image does not fit the job (type, size, contents)\n"
         "  64-79       driver failures, status 0xA0-0xAF (exit = status - 0xA0 + 64)\n"
         "  80-86       link and opening, status 0x50-0x56 (84: no reader could be opened)\n"
         "  96-101      NDEF, status 0x80-0x85 (exit = status - 0x80 + 96)\n"
         "  102         NDEF sector of a 4 KB card unreadable, status 1000-1014 and 2015-2022\n"
         "  104-107     reader handles and device list, status 0x100-0x103\n"
         "  112-124     status 0x70-0x7C (112: what was written reads back differently)\n"
         "  125         any other status\n"
         "On failure stderr names what failed and the status as the library spells it.\n";
}

}  // namespace orvex_cli
