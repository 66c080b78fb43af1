// Files of card data: read whole, and written all-or-nothing (a temporary file beside the target,
// renamed over it only when complete, so a failed job never leaves a partial file behind).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace orvex_cli {

// The file's bytes; a Failure (file) when it cannot be read or holds more than max_size bytes.
std::vector<uint8_t> read_file(const std::string &path, std::size_t max_size);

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

 private:
  std::string path_;
  std::string temporary_;
  int fd_ = -1;
};

}  // namespace orvex_cli
