// Where the key for a card-memory command comes from (--key-index N, --key HEX, --key-file FILE,
// --akm1, --akm2) and which key of the sector it is (--auth A|B), and the one call that sends an
// operation in the chosen key mode. A key given with --key or --key-file is a secret: it appears
// in no message or output.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "keyed_ops.h"

namespace CLI {
class App;
}

namespace orvex_cli {

enum class KeySource { kIndex, kAkm1, kAkm2, kProvided };

using CardKey = std::array<uint8_t, 6>;

// The MIFARE Classic transport key, with which new cards leave the factory.
inline constexpr CardKey kTransportKey{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

struct Key {
  KeySource source = KeySource::kProvided;
  uint8_t index = 0;
  CardKey bytes = kTransportKey;
};

// The options as given; resolve() checks them once parsing is over.
struct KeyOptions {
  std::string index;
  std::string hex;  // secret
  bool hex_given = false;
  bool akm1 = false;
  bool akm2 = false;
  std::string auth;  // "A", "B" or empty

  Key resolve() const;
  // The auth modes to try in order: the one given, else key A then key B.
  std::vector<uint8_t> auth_modes() const;
  // The single auth mode: the one given, else key A.
  uint8_t auth_mode() const;
};

// A secret from a file, or from stdin for "-": its first line.
std::string read_secret(const std::string &path);

// Adds the key options to a command; without any of them the transport key is used as key A.
void add_key_options(CLI::App &command, KeyOptions &options);

// Runs one keyed operation in the key's mode; args are the operation's arguments up to and
// including the auth mode.
template <typename Op, typename... Args>
VEL_STATUS call_keyed(const Op &op, VEL_HANDLE reader, const Key &key, Args... args) {
  switch (key.source) {
    case KeySource::kIndex:
      return op.by_index(reader, args..., key.index);
    case KeySource::kAkm1:
      return op.akm1(reader, args...);
    case KeySource::kAkm2:
      return op.akm2(reader, args...);
    case KeySource::kProvided:
      break;
  }
  return op.provided(reader, args..., key.bytes.data());
}

}  // namespace orvex_cli
