/*
 * Binds a command's key options to a KeyOptions and turns them into a Key after parsing. The
 * parser callbacks only store text and flags, with --key-file reading its file during parsing, and
 * resolve() checks them afterwards. The callbacks hold a reference, so the KeyOptions must outlive
 * the parse.
 */
#include "key_options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>

#include "failure.h"
#include "files.h"
#include "hex.h"

namespace orvex_cli {

// Keeps the text before the first newline and drops a trailing CR, so a file with CRLF line ends
// still yields bare digits. An empty line gives an empty string, which resolve() then rejects.
std::string read_secret(const std::string &path) {
  std::string text;
  if (path == "-") {
    std::getline(std::cin, text);
  } else {
    const auto bytes = read_file(path, 256);
    text.assign(bytes.begin(), std::find(bytes.begin(), bytes.end(), '\n'));
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// The group allows none or one of its options, and --auth sits outside it, so it combines with any
// of them. Both key-text callbacks set hex_given, so an empty key is rejected rather than falling
// back to the transport key.
void add_key_options(CLI::App &command, KeyOptions &options) {
  auto *group = command.add_option_group("key", "Card key (default: the transport key FFFFFFFFFFFF)");
  group->add_option("--key-index", options.index, "key stored in the reader's key slot N")->type_name("N");
  group
      ->add_option_function<std::string>(
          "--key",
          [&options](const std::string &hex) {
            options.hex = hex;
            options.hex_given = true;
          },
          "the 6-byte key itself, 12 hex digits (kept out of every message)")
      ->type_name("HEX");
  group
      ->add_option_function<std::string>(
          "--key-file",
          [&options](const std::string &path) {
            options.hex = read_secret(path);
            options.hex_given = true;
          },
          "read the key's 12 hex digits from this file, - for stdin (out of sight of other users' ps)")
      ->type_name("FILE");
  group->add_flag("--akm1", options.akm1, "the reader picks a stored key (automatic mode 1)");
  group->add_flag("--akm2", options.akm2, "the reader picks a stored key (automatic mode 2)");
  group->require_option(0, 1);
  command.add_option("--auth", options.auth, "authenticate with key A or key B")
      ->type_name("A|B")
      ->check(CLI::IsMember({"A", "B", "a", "b"}));
}

// With no option given, the source stays kProvided and the bytes stay the transport key.
Key KeyOptions::resolve() const {
  Key key;
  if (!index.empty()) {
    const auto slot = parse_number(index, 255);
    if (!slot) usage_error("--key-index wants a slot number from 0 to 255");
    key.source = KeySource::kIndex;
    key.index = static_cast<uint8_t>(*slot);
  } else if (akm1) {
    key.source = KeySource::kAkm1;
  } else if (akm2) {
    key.source = KeySource::kAkm2;
  } else if (hex_given) {
    const auto bytes = parse_hex(hex);
    // The text given is never repeated: it is the key.
    if (!bytes || bytes->size() != key.bytes.size()) usage_error("--key wants exactly 12 hex digits");
    std::copy(bytes->begin(), bytes->end(), key.bytes.begin());
  }
  return key;
}

std::vector<uint8_t> KeyOptions::auth_modes() const {
  if (auth.empty()) return {AUTH1A, AUTH1B};
  return {auth_mode()};
}

uint8_t KeyOptions::auth_mode() const {
  // Anything but B or b, empty included, selects key A.
  return auth == "B" || auth == "b" ? AUTH1B : AUTH1A;
}

}  // namespace orvex_cli
