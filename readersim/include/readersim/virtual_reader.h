// The simulated reader plugged into libftd2xx.so as an in-process device: the host library finds
// it in the driver's device list and drives it like a real FTDI reader.
#pragma once

#include <string>

#include "readersim/shared_reader.h"

namespace readersim {

class VirtualReader {
 public:
  // Plugs in at once. Throws std::runtime_error when the driver's device table is full.
  explicit VirtualReader(std::string serial = "SIMRDR01", std::string description = "Orvex simulated reader");
  ~VirtualReader();
  VirtualReader(const VirtualReader &) = delete;
  VirtualReader &operator=(const VirtualReader &) = delete;

  // Lists the device again after unplug(); the reader keeps its state. Throws std::runtime_error
  // when the driver's device table is full. Does nothing while plugged.
  void plug();
  // The device vanishes from the list; handles open on it fail from then on.
  void unplug();
  bool plugged() const { return id_ >= 0; }

  SharedReader::Access reader() { return shared_.access(); }

 private:
  SharedReader shared_;
  std::string serial_;
  std::string description_;
  int id_ = -1;
};

}  // namespace readersim
