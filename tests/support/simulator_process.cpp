/*
 * Runs the simulator executable as a child process with pipes on its standard input and output,
 * learns its port from its first output line, and then trades text lines with it. Commands go out
 * one line at a time. Answers come back through read_line, which keeps any bytes past the last
 * newline in pending_ for the next call; command and listing both rely on that buffer rather than
 * reading the pipe themselves. The destructor closes the child's input, waits for it to exit, and
 * kills it if it does not.
 */
#include "simulator_process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

extern char **environ;

SimulatorProcess::SimulatorProcess(const std::string &executable, const std::vector<std::string> &options) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child gets the read end of the first pipe as standard input and the write end of the
  // second as standard output. It closes the parent's ends so that only the parent holds them.
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, in[1]);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<char *> argv{const_cast<char *>(executable.c_str())};
  for (const auto &o : options) argv.push_back(const_cast<char *>(o.c_str()));
  argv.push_back(nullptr);
  const int rc = posix_spawn(&pid_, executable.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops the child's ends; otherwise its reads would never see end of file once the
  // child exits.
  close(in[0]);
  close(out[1]);
  to_child_ = in[1];
  from_child_ = out[0];
  if (rc != 0) throw std::runtime_error("cannot start " + executable);
  const std::string first = read_line();
  // rfind with position 0 tests only for the prefix; substr(5) drops "PORT " and keeps the path.
  if (first.rfind("PORT ", 0) != 0) throw std::runtime_error("simulator named no port: " + first);
  port_ = first.substr(5);
}

SimulatorProcess::~SimulatorProcess() {
  if (to_child_ >= 0) close(to_child_);  // end of its standard input ends the simulator
  if (pid_ > 0) {
    int status = 0;
    // Polls up to 200 times, 10 ms apart, about two seconds in all, for the child to leave once
    // its input is closed.
    for (int i = 0; i < 200 && waitpid(pid_, &status, WNOHANG) == 0; ++i) usleep(10000);
    if (waitpid(pid_, &status, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
  }
  if (from_child_ >= 0) close(from_child_);
}

std::string SimulatorProcess::read_line() {
  for (;;) {
    // A whole line already buffered is returned without touching the pipe; the bytes after its
    // newline stay in pending_.
    const auto newline = pending_.find('\n');
    if (newline != std::string::npos) {
      std::string line = pending_.substr(0, newline);
      pending_.erase(0, newline + 1);
      return line;
    }
    pollfd p{from_child_, POLLIN, 0};
    // Waits at most 5000 ms for more output; a timeout or a poll error ends with an exception.
    if (poll(&p, 1, 5000) <= 0) throw std::runtime_error("simulator did not answer");
    char buffer[256];
    const ssize_t n = read(from_child_, buffer, sizeof buffer);
    if (n <= 0) throw std::runtime_error("simulator ended");
    pending_.append(buffer, static_cast<size_t>(n));
  }
}

std::string SimulatorProcess::command(const std::string &line) {
  const std::string text = line + "\n";
  if (write(to_child_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    throw std::runtime_error("cannot send a command to the simulator");
  return read_line();
}

std::vector<std::string> SimulatorProcess::listing(const std::string &line) {
  std::vector<std::string> lines{command(line)};
  while (lines.back() != "END") lines.push_back(read_line());
  // The END line itself is dropped, so a command whose first answer is END yields an empty list.
  lines.pop_back();
  return lines;
}
