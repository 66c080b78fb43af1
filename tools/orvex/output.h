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

 private:
  const bool &json_;
};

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
