// What a command prints: its result as text or, with --json, as one JSON document on stdout;
// and the progress of long jobs on stderr, drawn only when stderr is a terminal.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace orvex_cli {

class Output {
 public:
  explicit Output(const bool &json) : json_(json) {}
  bool json() const { return json_; }
  // Prints the command's result: the document with --json, else the text (a newline is added).
  void result(const nlohmann::json &document, const std::string &text) const;
  // The result of a command whose bytes went to a file: nothing when they went to standard output,
  // which they then fill alone.
  void result_beside(bool bytes_on_stdout, const nlohmann::json &document, const std::string &text) const;

 private:
  const bool &json_;
};

// Text from a card or a reader made safe for a terminal: C0 and C1 control characters (bytes
// 0x00-0x1F, 0x7F, 0x80-0x9F outside a UTF-8 sequence, and U+0080-U+009F in UTF-8) come out as
// \xNN, so that the text cannot move the cursor or reprogram the terminal.
std::string terminal_safe(std::string_view bytes);

// A bar on stderr; the line is ended when the job is complete or abandoned, before any result.
class Progress {
 public:
  Progress(std::string label, int total);
  ~Progress();
  Progress(const Progress &) = delete;
  Progress &operator=(const Progress &) = delete;
  void show(int done);

 private:
  std::string label_;
  int total_;
  bool drawn_ = false;
  bool on_terminal_;
};

}  // namespace orvex_cli
