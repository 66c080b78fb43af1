// The reader a command works on: the first one that answers, or the one named by --reader (a list
// index, or a serial: the reader's serial description, its serial number, or the FTDI serial).
// It is closed when the command ends, whatever the outcome.
#pragma once

#include <string>
#include <vector>

#include "orvex/orvex.h"

namespace orvex_cli {

class Reader {
 public:
  // Opens the reader; a Failure with the library's status when none can be opened.
  explicit Reader(const std::string &choice);
  ~Reader();
  Reader(const Reader &) = delete;
  Reader &operator=(const Reader &) = delete;
  VEL_HANDLE handle() const { return handle_; }

 private:
  VEL_HANDLE handle_ = nullptr;
};

// One entry of the reader list as the library keeps it.
struct ListedReader {
  int index = 0;
  uint32_t type = 0;
  uint32_t serial = 0;
  std::string description;
  std::string ftdi_serial;
  std::string ftdi_description;
};

// Rebuilds the library's reader list and returns its entries.
std::vector<ListedReader> list_readers();

}  // namespace orvex_cli
