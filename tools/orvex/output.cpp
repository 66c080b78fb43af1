#include "output.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace orvex_cli {

void Output::result(const nlohmann::json &document, const std::string &text) const {
  if (json_)
    std::cout << document.dump(2) << '\n';
  else if (!text.empty())
    std::cout << text << (text.back() == '\n' ? "" : "\n");
  std::cout.flush();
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
  std::fflush(stderr);
  drawn_ = true;
}

}  // namespace orvex_cli
