// Files of card data: read whole, and written all-or-nothing (a temporary file beside the target,
// renamed over it only when complete, so a failed job never leaves a partial file behind). "-"
// names standard input or standard output; a path that is a device, a pipe or a symlink to one is
// written through, and a symlink to a regular file keeps its link while its target is replaced.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace orvex_cli {

inline constexpr const char *kStandardStream = "-";

// The file's bytes (standard input for "-"); a Failure (file) when it cannot be read or holds more
// than max_size bytes.
std::vector<uint8_t> read_file(const std::string &path, std::size_t max_size);

// The bytes a command is given by exactly one of --data HEX and -i FILE (the file at most
// max_file_size bytes); a usage Failure names the command when neither or both are given.
std::vector<uint8_t> given_bytes(const std::string &hex, const std::string &file, std::size_t max_file_size,
                                 const std::string &command);

class AtomicFile {
 public:
  // Creates the temporary file at once, so an unwritable target fails before any card work.
  // The file is readable by its owner only: card images carry keys.
  explicit AtomicFile(std::string path);
  ~AtomicFile();
  AtomicFile(const AtomicFile &) = delete;
  AtomicFile &operator=(const AtomicFile &) = delete;
  // Writes the bytes and puts the file in place; a Failure (file) if any step fails.
  void commit(std::span<const uint8_t> bytes);
  // Whether the bytes go to standard output, where no result text may follow them.
  bool to_stdout() const { return path_ == kStandardStream; }

 private:
  std::string path_;
  std::string target_;     // the regular file the temporary file replaces (a symlink's target)
  std::string temporary_;  // empty when the bytes are written through
  int fd_ = -1;
};

}  // namespace orvex_cli
