#include "files.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "failure.h"
#include "hex.h"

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

constexpr int kInterruptions[] = {SIGINT, SIGTERM, SIGHUP};

// Holds the interruptions back while the temporary file is made and registered: a Ctrl-C that
// lands between the two would otherwise end the program with the file left behind. A signal held
// back is delivered when the guard ends, and then finds the file registered.
class InterruptionsHeld {
 public:
  InterruptionsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int s : kInterruptions) sigaddset(&held, s);
    sigprocmask(SIG_BLOCK, &held, &before_);
  }
  ~InterruptionsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  InterruptionsHeld(const InterruptionsHeld &) = delete;
  InterruptionsHeld &operator=(const InterruptionsHeld &) = delete;

 private:
  sigset_t before_{};
};

void watch_for_interruption(const std::string &temporary) {
  if (temporary.size() >= sizeof pending_path) return;
  std::memcpy(pending_path, temporary.c_str(), temporary.size() + 1);
  pending = 1;
  struct sigaction action {};
  action.sa_handler = remove_pending_and_die;
  sigemptyset(&action.sa_mask);
  for (int s : kInterruptions) sigaction(s, &action, nullptr);
}

void stop_watching() {
  pending = 0;
}

void write_all(int fd, std::span<const uint8_t> bytes, const std::string &path) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) file_failure("cannot write", path, n < 0 ? errno : EIO);
    written += static_cast<std::size_t>(n);
  }
}

// The regular file a path ends in: the path itself, or a symlink's final target. Empty when the
// path is (or leads to) something else, a device or a pipe, which is written through.
std::string regular_target(const std::string &path) {
  struct stat link {};
  if (lstat(path.c_str(), &link) != 0) return path;  // a new file
  if (S_ISREG(link.st_mode)) return path;
  if (!S_ISLNK(link.st_mode)) return {};
  char *resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return {};  // a dangling link: the write creates its target
  std::string target = resolved;
  free(resolved);
  struct stat resolved_stat {};
  return stat(target.c_str(), &resolved_stat) == 0 && S_ISREG(resolved_stat.st_mode) ? target : std::string{};
}

}  // namespace

std::vector<uint8_t> read_file(const std::string &path, std::size_t max_size) {
  const bool standard = path == kStandardStream;
  const int fd = standard ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) file_failure("cannot read", path, errno);
  const std::string name = standard ? "standard input" : path;
  std::vector<uint8_t> bytes;
  uint8_t buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      if (!standard) close(fd);
      file_failure("cannot read", name, error);
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
    if (bytes.size() > max_size) {
      if (!standard) close(fd);
      throw Failure(ToolError::kFile, name + " is larger than " + std::to_string(max_size) + " bytes");
    }
  }
  if (!standard) close(fd);
  return bytes;
}

std::vector<uint8_t> given_bytes(const std::string &hex, const std::string &file, std::size_t max_file_size,
                                 const std::string &command) {
  if (hex.empty() == file.empty()) usage_error(command + " wants the data: --data HEX or -i FILE");
  if (!file.empty()) return read_file(file, max_file_size);
  auto bytes = parse_hex(hex);
  if (!bytes) usage_error("--data is not hex bytes");
  return std::move(*bytes);
}

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)) {
  if (to_stdout()) return;
  target_ = regular_target(path_);
  if (target_.empty()) {
    // A device, a pipe or a dangling link: opened at once, so that an unwritable one fails before
    // any card work, and written when the job is done.
    fd_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd_ < 0) file_failure("cannot write", path_, errno);
    return;
  }
  std::string pattern = target_ + ".orvex-XXXXXX";
  const InterruptionsHeld held;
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
  if (to_stdout()) {
    write_all(STDOUT_FILENO, bytes, "standard output");
    return;
  }
  write_all(fd_, bytes, path_);
  if (temporary_.empty()) {
    const int closed = close(fd_);
    fd_ = -1;
    if (closed != 0) file_failure("cannot write", path_, errno);
    return;
  }
  if (fsync(fd_) != 0) file_failure("cannot write", path_, errno);
  const int closed = close(fd_);
  fd_ = -1;
  if (closed != 0) file_failure("cannot write", path_, errno);
  if (rename(temporary_.c_str(), target_.c_str()) != 0) file_failure("cannot write", path_, errno);
  stop_watching();
  temporary_.clear();
}

}  // namespace orvex_cli
