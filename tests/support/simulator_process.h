// orvex-readersim as a child process: its pseudo-terminal path and its command channel.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class SimulatorProcess {
 public:
  // Starts the executable with the given options and reads its "PORT /dev/pts/N" line.
  // Throws std::runtime_error when it cannot be started or names no port.
  SimulatorProcess(const std::string &executable, const std::vector<std::string> &options = {});
  ~SimulatorProcess();
  SimulatorProcess(const SimulatorProcess &) = delete;
  SimulatorProcess &operator=(const SimulatorProcess &) = delete;

  const std::string &port() const { return port_; }
  // Sends one command line and returns its first answer line.
  std::string command(const std::string &line);
  // Sends one command line and returns the lines up to "END" (log, signals).
  std::vector<std::string> listing(const std::string &line);

 private:
  std::string read_line();
  pid_t pid_ = -1;
  int to_child_ = -1;
  int from_child_ = -1;
  std::string pending_;
  std::string port_;
};
