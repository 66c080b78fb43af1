// Serves a simulated reader through a pseudo-terminal, as a serial port the host opens by path.
#pragma once

#include <chrono>
#include <string>
#include <thread>

#include "readersim/shared_reader.h"

namespace readersim {

class PtyHost {
 public:
  // Opens the pseudo-terminal. A frame or block left unfinished for `idle` is dropped, as the
  // firmware's receive time-out does (zero: never). With `line_timing`, answers leave only after
  // the time the bytes in and out would take on a serial line at the host's speed (10 bits a byte),
  // since a pseudo-terminal itself moves them at once. Throws std::system_error.
  PtyHost(SharedReader &reader, std::chrono::milliseconds idle, bool line_timing = false);
  ~PtyHost();
  PtyHost(const PtyHost &) = delete;
  PtyHost &operator=(const PtyHost &) = delete;

  // The path the host opens, /dev/pts/N.
  const std::string &port() const { return port_; }

  void start();
  void stop();

 private:
  void serve();

  SharedReader &reader_;
  std::chrono::milliseconds idle_;
  bool line_timing_;
  int master_ = -1;
  int slave_ = -1;  // held open so that the host closing its side is no hang-up for us
  int wake_[2] = {-1, -1};
  std::string port_;
  std::thread thread_;
};

}  // namespace readersim
