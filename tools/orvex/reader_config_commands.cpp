// orvex reader keys|clock|userdata|eeprom: the reader's own settings. Keys and passwords are
// secrets and appear in no message or output.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <memory>

#include "commands.h"
#include "failure.h"
#include "files.h"
#include "hex.h"
#include "key_options.h"
#include "reader.h"

namespace orvex_cli {
namespace {

// The password is the reader's 8-byte form, never a text of another length.
constexpr std::size_t kPasswordSize = 8;
constexpr std::size_t kClockSize = 6;
constexpr std::size_t kUserDataSize = 16;
// The reader moves at most 128 EEPROM bytes per command.
constexpr std::size_t kEepromPiece = 128;
// This bounds the EEPROM addresses (0 to 65535) and a transfer's length (1 to 65536) separately.
constexpr std::size_t kLargestEepromTransfer = 0x10000;

using Password = std::array<uint8_t, kPasswordSize>;

// A password as its 8 characters, or as 16 hex digits.
Password password(const std::string &given) {
  Password p{};
  // Exactly 8 characters are taken byte for byte even if they look like hex; only a 16-character
  // string is read as hex digits.
  if (given.size() == kPasswordSize) {
    std::copy(given.begin(), given.end(), p.begin());
    return p;
  }
  const auto bytes = parse_hex(given);
  if (!bytes || bytes->size() != kPasswordSize)
    usage_error("--password wants 8 characters or 16 hex digits");  // never the text given
  std::copy(bytes->begin(), bytes->end(), p.begin());
  return p;
}

// The message counts hex digits as twice the byte count: kClockSize 6 asks for 12 digits,
// kUserDataSize 16 for 32.
std::vector<uint8_t> exact_hex(const std::string &text, std::size_t size, const char *option) {
  auto bytes = parse_hex(text);
  if (!bytes || bytes->size() != size)
    usage_error(std::string(option) + " wants exactly " + std::to_string(size * 2) + " hex digits");
  return *bytes;
}

// One struct of raw option strings, shared by every reader subcommand; each handler parses just
// the fields its own options fill, and only when it runs.
struct ConfigOptions {
  std::string slot, key, pw, data, input, output, time, address, length;
};

// Slot and key are checked before the reader is opened, so a usage error never reaches the
// hardware; the key must be kTransportKey.size() bytes long.
void keys_set(Context &context, const ConfigOptions &o) {
  const auto slot = parse_number(o.slot, 255);
  if (!slot) usage_error("the key slot is a number from 0 to 255");
  const auto key = parse_hex(o.key);
  if (!key || key->size() != kTransportKey.size()) usage_error("--key wants exactly 12 hex digits");
  Reader reader(context.reader);
  check(ReaderKeyWriteM(reader.handle(), key->data(), static_cast<uint8_t>(*slot)),
        "cannot store the key in slot " + std::to_string(*slot));
  // The result names the slot only; the key appears in neither the JSON nor the text.
  context.out.result({{"slot", *slot}, {"written", true}}, "key stored in slot " + std::to_string(*slot));
}

// lock chooses both the library call and the wording, so lock and unlock share one password path.
void keys_lock(Context &context, const ConfigOptions &o, bool lock) {
  const Password p = password(o.pw);
  Reader reader(context.reader);
  check(lock ? ReaderKeysLockM(reader.handle(), p.data()) : ReaderKeysUnlockM(reader.handle(), p.data()),
        lock ? "cannot lock the reader's keys" : "cannot unlock the reader's keys");
  context.out.result({{"keys", lock ? "locked" : "unlocked"}}, lock ? "keys locked" : "keys unlocked");
}

void clock_get(Context &context) {
  Reader reader(context.reader);
  uint8_t time[kClockSize] = {};
  check(GetReaderTimeM(reader.handle(), time), "cannot read the reader's clock");
  // The six bytes are the reader's own clock format; they are shown as they come.
  context.out.result({{"clock", to_hex(time)}}, "clock " + to_hex(time, " "));
}

// The time and the password are both parsed before the reader opens, so a bad --time fails without
// touching the device.
void clock_set(Context &context, const ConfigOptions &o) {
  const auto time = exact_hex(o.time, kClockSize, "--time");
  const Password p = password(o.pw);
  Reader reader(context.reader);
  check(SetReaderTimeM(reader.handle(), p.data(), time.data()), "cannot set the reader's clock");
  context.out.result({{"clock", to_hex(time)}, {"written", true}}, "clock set to " + to_hex(time, " "));
}

void userdata_get(Context &context) {
  Reader reader(context.reader);
  uint8_t data[kUserDataSize] = {};
  check(ReadUserDataM(reader.handle(), data), "cannot read the reader's user data");
  context.out.result({{"data", to_hex(data)}}, "user data " + to_hex(data, " "));
}

void userdata_set(Context &context, const ConfigOptions &o) {
  const auto data = exact_hex(o.data, kUserDataSize, "--data");
  Reader reader(context.reader);
  check(WriteUserDataM(reader.handle(), data.data()), "cannot write the reader's user data");
  context.out.result({{"data", to_hex(data)}, {"written", true}}, "user data written");
}

// The largest address accepted is 0xFFFF.
uint32_t eeprom_address(const std::string &text) {
  const auto a = parse_number(text, kLargestEepromTransfer - 1);
  if (!a) usage_error("--address wants an EEPROM address");
  return *a;
}

void eeprom_read(Context &context, const ConfigOptions &o) {
  const uint32_t address = eeprom_address(o.address);
  const auto length = parse_number(o.length, kLargestEepromTransfer);
  // A length of 0 is parsed as a number but rejected here.
  if (!length || *length == 0) usage_error("--length wants a byte count from 1 to 65536");
  // With --json the document goes to stdout, and so would the bytes with -o -, so the pair is
  // refused.
  if (context.json && o.output == kStandardStream) usage_error("--json and -o - both want standard output");
  std::unique_ptr<AtomicFile> file;
  if (!o.output.empty()) file = std::make_unique<AtomicFile>(o.output);
  Reader reader(context.reader);
  std::vector<uint8_t> data(*length);
  Progress progress("reading", static_cast<int>(data.size()));
  // Reads go in pieces of at most 128 bytes: a length of 300 reads 128, 128 and 44 bytes at
  // address, address+128 and address+256, and the bar advances after each.
  for (std::size_t done = 0; done < data.size();) {
    const std::size_t piece = std::min(kEepromPiece, data.size() - done);
    check(ReaderEepromReadM(reader.handle(), data.data() + done, static_cast<uint32_t>(address + done),
                            static_cast<uint32_t>(piece)),
          "cannot read EEPROM address " + std::to_string(address + done));
    done += piece;
    progress.show(static_cast<int>(done));
  }
  nlohmann::json document{{"address", address}, {"length", data.size()}};
  std::string text;
  if (file) {
    // The file is committed only after every piece has been read; a failed piece leaves the loop
    // through check first.
    file->commit(data);
    document["file"] = o.output;
    text = std::to_string(data.size()) + " bytes written to " + o.output;
  } else {
    document["data"] = to_hex(data);
    text = to_hex(data, " ");
  }
  // When the bytes went to stdout nothing else is printed there, so stdout holds the bytes alone.
  context.out.result_beside(file && file->to_stdout(), document, text);
}

void eeprom_write(Context &context, const ConfigOptions &o) {
  const uint32_t address = eeprom_address(o.address);
  // The bytes come from --data or -i by way of given_bytes, limited to 65536; an empty result is
  // refused on the next line.
  const std::vector<uint8_t> data = given_bytes(o.data, o.input, kLargestEepromTransfer, "eeprom write");
  if (data.empty()) usage_error("eeprom write wants at least one byte");
  // The password is parsed before the reader opens, and every 128-byte piece is sent with it.
  const Password p = password(o.pw);
  Reader reader(context.reader);
  Progress progress("writing", static_cast<int>(data.size()));
  for (std::size_t done = 0; done < data.size();) {
    const std::size_t piece = std::min(kEepromPiece, data.size() - done);
    const VEL_STATUS s =
        ReaderEepromWriteM(reader.handle(), data.data() + done, static_cast<uint32_t>(address + done),
                           static_cast<uint32_t>(piece), p.data());
    // Pieces written before a failure stay in the EEPROM, so the message reports how many bytes
    // already went in.
    if (s != VEL_OK)
      throw Failure(s, "cannot write EEPROM address " + std::to_string(address + done) + " (" +
                           std::to_string(done) + " of " + std::to_string(data.size()) + " bytes written)");
    done += piece;
    progress.show(static_cast<int>(done));
  }
  context.out.result(
      {{"address", address}, {"length", data.size()}, {"written", true}},
      std::to_string(data.size()) + " bytes written to the EEPROM from address " + std::to_string(address));
}

// The password by one of --password and --password-file, which keeps it out of the process list.
void add_password(CLI::App *command, ConfigOptions &o) {
  // Both options fill o.pw, the file through read_secret, and the group requires exactly one of
  // them, so a handler always finds a password to parse.
  auto *group = command->add_option_group("password", "The reader's password (one of)");
  group->add_option("--password", o.pw, "the reader's password: 8 characters or 16 hex digits")
      ->type_name("PASSWORD");
  group
      ->add_option_function<std::string>(
          "--password-file", [&o](const std::string &path) { o.pw = read_secret(path); },
          "read the password from the first line of this file, - for stdin (out of sight of other "
          "users' ps)")
      ->type_name("FILE");
  // A password on the command line and one from a file together are refused by CLI11 before any
  // handler runs.
  group->require_option(1);
}

}  // namespace

void add_reader_config_commands(CLI::App &app, Context &context) {
  // The struct is shared through a shared_ptr that every handler lambda copies, so the option
  // bindings and the handlers refer to the same fields after this function returns.
  auto o = std::make_shared<ConfigOptions>();
  auto *reader = app.add_subcommand("reader", "the reader's settings: stored keys, clock, user data, EEPROM");
  // Each level requires a subcommand, so a bare "orvex reader" or "orvex reader keys" is a usage
  // error.
  reader->require_subcommand(1);

  auto *keys = reader->add_subcommand("keys", "card keys stored in the reader");
  keys->require_subcommand(1);
  auto *set = keys->add_subcommand("set", "store a card key in a key slot");
  // SLOT is kept as a string; keys_set parses it and gives the range message.
  set->add_option("SLOT", o->slot, "key slot number")->required();
  auto *key_source = set->add_option_group("key", "The key to store (one of)");
  key_source->add_option("--key", o->key, "the key, 12 hex digits (kept out of every message)")
      ->type_name("HEX");
  key_source
      ->add_option_function<std::string>(
          "--key-file", [o](const std::string &path) { o->key = read_secret(path); },
          "read the key's 12 hex digits from this file, - for stdin")
      ->type_name("FILE");
  key_source->require_option(1);
  context.on(set, [o](Context &c) { keys_set(c, *o); });
  auto *lock = keys->add_subcommand("lock", "lock the stored keys against writing");
  add_password(lock, *o);
  context.on(lock, [o](Context &c) { keys_lock(c, *o, true); });
  auto *unlock = keys->add_subcommand("unlock", "unlock the stored keys");
  add_password(unlock, *o);
  context.on(unlock, [o](Context &c) { keys_lock(c, *o, false); });

  auto *clock = reader->add_subcommand("clock", "the reader's clock (six bytes in the reader's own format)");
  clock->require_subcommand(1);
  context.on(clock->add_subcommand("get", "show the clock"), clock_get);
  auto *clock_set_command = clock->add_subcommand("set", "set the clock");
  // --time is required here, but its digits are checked only when clock_set runs.
  clock_set_command->add_option("--time", o->time, "the six clock bytes, 12 hex digits")
      ->type_name("HEX")
      ->required();
  add_password(clock_set_command, *o);
  context.on(clock_set_command, [o](Context &c) { clock_set(c, *o); });

  auto *userdata = reader->add_subcommand("userdata", "the reader's 16 bytes of user data");
  userdata->require_subcommand(1);
  context.on(userdata->add_subcommand("get", "show the user data"), userdata_get);
  auto *userdata_set_command = userdata->add_subcommand("set", "write the user data");
  userdata_set_command->add_option("--data", o->data, "16 bytes, 32 hex digits")
      ->type_name("HEX")
      ->required();
  context.on(userdata_set_command, [o](Context &c) { userdata_set(c, *o); });

  auto *eeprom = reader->add_subcommand("eeprom", "the reader's EEPROM");
  eeprom->require_subcommand(1);
  auto *eread = eeprom->add_subcommand("read", "read EEPROM bytes (hex on stdout, or -o FILE)");
  // Address and length stay strings until eeprom_read parses them against kLargestEepromTransfer.
  eread->add_option("--address", o->address, "first address")->type_name("ADDR")->required();
  eread->add_option("--length", o->length, "bytes to read")->type_name("N")->required();
  eread->add_option("-o,--output", o->output, "write the bytes to this file, - for stdout")->type_name("FILE");
  context.on(eread, [o](Context &c) { eeprom_read(c, *o); });
  auto *ewrite = eeprom->add_subcommand("write", "write EEPROM bytes (--data HEX or -i FILE)");
  ewrite->add_option("--address", o->address, "first address")->type_name("ADDR")->required();
  // Neither --data nor -i is required here; given_bytes settles which one supplies the bytes.
  ewrite->add_option("--data", o->data, "the bytes in hex")->type_name("HEX");
  ewrite->add_option("-i,--input", o->input, "take the bytes from this file, - for stdin")->type_name("FILE");
  add_password(ewrite, *o);
  context.on(ewrite, [o](Context &c) { eeprom_write(c, *o); });
}

}  // namespace orvex_cli
