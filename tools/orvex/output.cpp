#include "output.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <iostream>

namespace orvex_cli {

void Output::result(const nlohmann::json &document, const std::string &text) const {
  // Card data that is not valid UTF-8 (a text or URI record written by other software) shows as
  // U+FFFD in its string; its hex field keeps the bytes.
  if (json_)
    std::cout << document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  else if (!text.empty())
    std::cout << text << (text.back() == '\n' ? "" : "\n");
  std::cout.flush();
}

void Output::result_beside(bool bytes_on_stdout, const nlohmann::json &document, const std::string &text) const {
  if (!bytes_on_stdout) result(document, text);
}

std::string terminal_safe(std::string_view bytes) {
  std::string shown;
  const auto escape = [&shown](std::string_view part) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (const char c : part) {
      const auto byte = static_cast<uint8_t>(c);
      shown += "\\x";
      shown += kDigits[byte >> 4];
      shown += kDigits[byte & 0x0F];
    }
  };
  for (std::size_t at = 0; at < bytes.size();) {
    const auto byte = static_cast<uint8_t>(bytes[at]);
    if (byte < 0x20 || byte == 0x7F) {
      escape(bytes.substr(at, 1));
      ++at;
      continue;
    }
    if (byte < 0x80) {
      shown += bytes[at++];
      continue;
    }
    // The length of a well-formed UTF-8 sequence starting here, 0 when there is none.
    const std::size_t length = byte >= 0xC2 && byte <= 0xDF ? 2 : byte >= 0xE0 && byte <= 0xEF ? 3
                               : byte >= 0xF0 && byte <= 0xF4                                ? 4
                                                                                             : 0;
    bool whole = length != 0 && at + length <= bytes.size();
    for (std::size_t i = 1; whole && i < length; ++i) whole = (static_cast<uint8_t>(bytes[at + i]) & 0xC0) == 0x80;
    // Overlong forms are no sequence: a lenient terminal might read a C1 control in them.
    if (whole && ((byte == 0xE0 && static_cast<uint8_t>(bytes[at + 1]) < 0xA0) ||
                  (byte == 0xF0 && static_cast<uint8_t>(bytes[at + 1]) < 0x90)))
      whole = false;
    if (!whole) {
      // A byte of no sequence: in an 8-bit terminal 0x80-0x9F are the C1 controls themselves.
      if (byte <= 0x9F)
        escape(bytes.substr(at, 1));
      else
        shown += bytes[at];
      ++at;
      continue;
    }
    // U+0080 to U+009F are C2 80 to C2 9F.
    const bool c1 = byte == 0xC2 && static_cast<uint8_t>(bytes[at + 1]) <= 0x9F;
    if (c1)
      escape(bytes.substr(at, length));
    else
      shown += bytes.substr(at, length);
    at += length;
  }
  return shown;
}

Progress::Progress(std::string label, int total)
    : label_(std::move(label)), total_(total), on_terminal_(isatty(STDERR_FILENO) == 1) {}

Progress::~Progress() {
  if (drawn_) std::fputs("\n", stderr);
}

void Progress::show(int done) {
  if (!on_terminal_ || total_ <= 0) return;
  constexpr int kWidth = 30;
  const int filled = done * kWidth / total_;
  std::fprintf(stderr, "\r%s [%s%s] %d/%d", label_.c_str(), std::string(filled, '#').c_str(),
               std::string(kWidth - filled, ' ').c_str(), done, total_);
  drawn_ = true;
  if (done >= total_) {
    std::fputs("\n", stderr);
    drawn_ = false;
  }
  std::fflush(stderr);
}

}  // namespace orvex_cli
