#include "files.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "failure.h"

namespace orvex_cli {
namespace {

[[noreturn]] void file_failure(const std::string &what, const std::string &path, int error) {
  throw Failure(ToolError::kFile, what + " " + path + ": " + std::strerror(error));
}

// The temporary file of a job under way, removed when the operator interrupts the job (Ctrl-C,
// a closed terminal, a kill) so that no half-written image stays behind.
char pending_path[4096];
volatile sig_atomic_t pending = 0;

void remove_pending_and_die(int signal_number) {
  if (pending) unlink(pending_path);
  ::signal(signal_number, SIG_DFL);
  raise(signal_number);
}

void watch_for_interruption(const std::string &temporary) {
  if (temporary.size() >= sizeof pending_path) return;
  std::memcpy(pending_path, temporary.c_str(), temporary.size() + 1);
  pending = 1;
  struct sigaction action {};
  action.sa_handler = remove_pending_and_die;
  sigemptyset(&action.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);
}

void stop_watching() {
  pending = 0;
}

}  // namespace

std::vector<uint8_t> read_file(const std::string &path, std::size_t max_size) {
  std::ifstream in(path, std::ios::binary);
  if (!in) file_failure("cannot read", path, errno);
  std::vector<uint8_t> bytes;
  char buffer[4096];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    bytes.insert(bytes.end(), buffer, buffer + in.gcount());
    if (bytes.size() > max_size)
      throw Failure(ToolError::kFile, path + " is larger than " + std::to_string(max_size) + " bytes");
  }
  if (in.bad()) file_failure("cannot read", path, errno);
  return bytes;
}

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)) {
  std::string pattern = path_ + ".orvex-XXXXXX";
  fd_ = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ < 0) file_failure("cannot write", path_, errno);
  temporary_ = pattern;
  watch_for_interruption(temporary_);
}

AtomicFile::~AtomicFile() {
  stop_watching();
  if (fd_ >= 0) close(fd_);
  if (!temporary_.empty()) unlink(temporary_.c_str());
}

void AtomicFile::commit(std::span<const uint8_t> bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = write(fd_, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) file_failure("cannot write", path_, n < 0 ? errno : EIO);
    written += static_cast<std::size_t>(n);
  }
  if (fsync(fd_) != 0) file_failure("cannot write", path_, errno);
  const int closed = close(fd_);
  fd_ = -1;
  if (closed != 0) file_failure("cannot write", path_, errno);
  if (rename(temporary_.c_str(), path_.c_str()) != 0) file_failure("cannot write", path_, errno);
  stop_watching();
  temporary_.clear();
}

}  // namespace orvex_cli
