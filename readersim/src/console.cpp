/*
 * Turns one line of operator text into an action on a simulated Reader and a text answer.
 * run_console_command splits the line into words and picks a handler by the first word. Each
 * handler checks its word count with want, parses its arguments through decimal, hex_number or
 * version, and then changes the reader's state or formats it. Bad input is thrown as Refusal and
 * caught once, in the dispatcher, where it becomes one "ERR ..." line. Single answers start with
 * "OK", and listings end with a line "END".
 */
#include "readersim/console.h"

#include <charconv>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "hex.h"
#include "readersim/card_memory.h"
#include "readersim/field.h"

namespace readersim {
namespace {

using Words = std::vector<std::string_view>;

// Words are separated by runs of spaces, tabs or carriage returns, so "  fault  silent\r" gives
// "fault" and "silent", and a blank line gives no words. Each word is a view into line and is
// valid only while the caller's text lives.
Words split(std::string_view line) {
  Words words;
  std::size_t at = 0;
  while (true) {
    at = line.find_first_not_of(" \t\r", at);
    // No non-separator is left after at, so every word has been taken.
    if (at == std::string_view::npos) return words;
    std::size_t end = line.find_first_of(" \t\r", at);
    // The last word runs to the end of the line.
    if (end == std::string_view::npos) end = line.size();
    words.push_back(line.substr(at, end - at));
    at = end;
  }
}

// A malformed command; its text becomes the ERR line.
struct Refusal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The whole text must be a decimal number: empty text, a sign, letters, trailing characters such
// as "12x", values beyond uint32_t (from_chars then reports out of range) and values above max are
// all refused. For example, decimal("300", 255, "build") throws "build must be a number up to
// 255".
uint32_t decimal(std::string_view text, uint32_t max, const char *what) {
  uint32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > max)
    throw Refusal(std::string(what) + " must be a number up to " + std::to_string(max));
  return value;
}

// This is the hex counterpart of decimal, with an optional 0x prefix. The message shows max as
// eight hex digits, so a bad error code reads "error code must be hex up to 000000FF".
uint32_t hex_number(std::string_view text, uint32_t max, const char *what) {
  auto value = parse_hex_number(text, max);
  if (!value) throw Refusal(std::string(what) + " must be hex up to " + to_hex_word(max));
  return *value;
}

// The text is split at its first dot, so "1.2" gives {1, 2}. "1" is refused for having no dot, and
// "1.2.3" fails because the minor part "2.3" has trailing text.
Version version(std::string_view text) {
  auto dot = text.find('.');
  if (dot == std::string_view::npos) throw Refusal("version must be MAJOR.MINOR");
  return Version{static_cast<uint8_t>(decimal(text.substr(0, dot), 255, "major version")),
                 static_cast<uint8_t>(decimal(text.substr(dot + 1), 255, "minor version"))};
}

// Gives two hex digits with no separator, for example 0x07 gives "07".
std::string byte_hex(uint8_t byte) {
  return to_hex(std::span(&byte, 1));
}

// Both bounds are inclusive, and the count includes the command word itself, so "fault silent" is
// two words.
void want(const Words &words, std::size_t least, std::size_t most, const char *usage) {
  if (words.size() < least || words.size() > most) throw Refusal(std::string("usage: ") + usage);
}

// The trailing "once" of a fault; without it the fault holds until cleared.
Times times(const Words &words, std::size_t at) {
  // With no word at this position the fault holds until "fault clear".
  if (words.size() <= at) return Times::kAlways;
  if (words[at] != "once")
    throw Refusal("expected 'once' after the fault, got '" + std::string(words[at]) + "'");
  return Times::kOnce;
}

// want(2, 4) only bounds the longest form. Branches that take an argument narrow the count again
// before reading words[2].
std::string fault(const Words &words, Reader &reader) {
  want(words, 2, 4, "fault <name> [args] [once] | fault clear");
  Faults &faults = reader.faults();
  const auto name = words[1];
  if (name == "clear") {
    want(words, 2, 2, "fault clear");
    // "fault clear" must reset both places a fault can live: the Faults object, and the
    // eeprom_busy setting kept in the reader's settings.
    faults.clear();
    reader.state().settings.eeprom_busy.reset();
  } else if (name == "eeprom-busy") {
    // eeprom-busy is stored in the settings, not in Faults, so Faults::any, and with it the status
    // "faults=" field, does not count it.
    reader.state().settings.eeprom_busy = times(words, 2);
  } else if (name == "silent") {
    faults.silence(times(words, 2));
  } else if (name == "baud") {
    want(words, 3, 3, "fault baud <rate>");
    // The baud filter takes no "once". It holds until "fault clear".
    faults.answer_only_at(decimal(words[2], 0xFFFFFFFF, "baud rate"));
  } else if (name == "truncate") {
    want(words, 3, 4, "fault truncate <bytes> [once]");
    // The byte count is limited to 0xFFFF.
    faults.truncate(decimal(words[2], 0xFFFF, "byte count"), times(words, 3));
  } else if (name == "frame-checksum") {
    faults.corrupt_frame_checksum(times(words, 2));
  } else if (name == "block-checksum") {
    faults.corrupt_block_checksum(times(words, 2));
  } else if (name == "echo") {
    faults.wrong_echo(times(words, 2));
  } else if (name == "error") {
    want(words, 3, 4, "fault error <code-hex> [once]");
    // The error code must fit in one byte, so "fault error 7B once" arms code 0x7B for one answer.
    faults.answer_error(static_cast<uint8_t>(hex_number(words[2], 0xFF, "error code")), times(words, 3));
  } else {
    throw Refusal("unknown fault '" + std::string(name) + "'");
  }
  // The reply names the fault as typed, for example "OK fault truncate".
  return "OK fault " + std::string(name);
}

std::string show_identity(const Identity &identity) {
  std::ostringstream text;
  // Type and serial print as eight hex digits, and the description prints as its raw characters.
  // The int() casts make the uint8_t version and build fields print as numbers rather than
  // characters.
  text << "OK type=" << to_hex_word(identity.type) << " serial=" << to_hex_word(identity.serial_number)
       << " description="
       << std::string(identity.serial_description.begin(), identity.serial_description.end())
       << " hardware=" << int(identity.hardware.major) << '.' << int(identity.hardware.minor)
       << " firmware=" << int(identity.firmware.major) << '.' << int(identity.firmware.minor)
       << " build=" << int(identity.build);
  return text.str();
}

std::string identity(const Words &words, Identity &identity) {
  // A bare "identity" only shows the values. Otherwise exactly one field and one value are taken,
  // and the whole identity is shown after the change.
  if (words.size() == 1) return show_identity(identity);
  want(words, 3, 3, "identity [type|serial|description|hardware|firmware|build <value>]");
  const auto field = words[1];
  const auto value = words[2];
  if (field == "type") {
    identity.type = hex_number(value, 0xFFFFFFFF, "type");
  } else if (field == "serial") {
    identity.serial_number = hex_number(value, 0xFFFFFFFF, "serial");
  } else if (field == "description") {
    // The check is against the array's own size, so the limit follows serial_description.
    if (value.size() > identity.serial_description.size())
      throw Refusal("description holds at most 8 characters");
    // Filling with spaces before copying pads a short value, so "AB" is stored as "AB" followed by
    // spaces up to the array's size.
    identity.serial_description.fill(' ');
    std::copy(value.begin(), value.end(), identity.serial_description.begin());
  } else if (field == "hardware") {
    identity.hardware = version(value);
  } else if (field == "firmware") {
    identity.firmware = version(value);
  } else if (field == "build") {
    identity.build = static_cast<uint8_t>(decimal(value, 255, "build"));
  } else {
    throw Refusal("unknown identity field '" + std::string(field) + "'");
  }
  return show_identity(identity);
}

// "log clear" empties the received list. A bare "log" prints each received frame as spaced hex,
// adds " + " and the data block when one came with it, and ends with END.
std::string log(const Words &words, Reader &reader) {
  want(words, 1, 2, "log [clear]");
  if (words.size() == 2) {
    // A second word other than "clear" is refused.
    if (words[1] != "clear") throw Refusal("usage: log [clear]");
    reader.clear_received();
    return "OK log cleared";
  }
  std::string text;
  for (const auto &received : reader.received()) {
    text += to_hex(received.frame);
    if (!received.block.empty()) text += " + " + to_hex(received.block);
    text += '\n';
  }
  return text + "END";
}

std::string signals(const Words &words, const Reader &reader) {
  want(words, 1, 1, "signals");
  std::string text;
  for (const auto &signal : reader.signals())
    text += byte_hex(signal.light_mode) + " " + byte_hex(signal.sound_mode) + '\n';
  return text + "END";
}

// No word count is checked here, so words after "status" are ignored. The card field is "none"
// when nothing is addressed.
std::string status(const Reader &reader) {
  const auto &card = reader.state().card;
  return "OK baud=" + std::to_string(reader.baud_rate()) + " rts=" + std::to_string(reader.rts()) +
         " resets=" + std::to_string(reader.reset_count()) + " card=" + (card ? describe(*card) : "none") +
         " faults=" + (reader.faults().any() ? "on" : "off");
}

// `card` lays a card on in place of every card there, `add` lays one beside them.
std::string card(const Words &words, Reader &reader) {
  // "card" and "add" share the parsing and differ only in the last call: lay_card replaces the
  // cards there, add_card puts one beside them.
  const bool beside = words[0] == "add";
  want(words, 2, 3,
       beside ? "add <type-hex> <uid-hex> | add <type-hex>:<uid-hex>"
              : "card <type-hex> <uid-hex> | card <type-hex>:<uid-hex>");
  std::string text(words[1]);
  // Both the "type uid" form and the single "type:uid" form become one notation for parse_card, so
  // "card 21 01020304" is parsed as "21:01020304".
  if (words.size() == 3) text.append(":").append(words[2]);
  try {
    Card laid = parse_card(text);
    // The card is described before it is moved into the reader, because after the move laid no
    // longer holds it.
    text = describe(laid);
    if (beside)
      reader.add_card(std::move(laid));
    else
      reader.lay_card(std::move(laid));
  } catch (const std::invalid_argument &error) {
    // An invalid_argument thrown while parsing or laying the card becomes an ERR line instead of
    // escaping the dispatcher.
    throw Refusal(error.what());
  }
  return "OK card " + text;
}

std::string remove(const Words &words, Reader &reader) {
  want(words, 1, 2, "remove [<uid-hex>]");
  if (words.size() == 1) {
    // With no UID, every card is taken off.
    reader.remove_card();
    return "OK removed";
  }
  const auto uid = parse_hex(words[1]);
  // The same answer covers a UID that is not even-length hex and a UID that matches no card.
  if (!uid || !reader.remove_card(*uid)) throw Refusal("no card with UID " + std::string(words[1]));
  // The UID is echoed as unspaced hex from the parsed bytes, so "remove 0a0b0c0d" answers "OK
  // removed 0A0B0C0D".
  return "OK removed " + to_hex(*uid, "");
}

// The cards in the field in the order laid on; the one the card commands reach is marked.
std::string cards(const Words &words, const Reader &reader) {
  want(words, 1, 1, "cards");
  std::string text;
  // cards_in_field puts the addressed card back at its slot in the list. The addressed card is
  // then found by comparing addresses, not UIDs.
  for (const Card *c : cards_in_field(reader.state()))
    text += describe(*c) + (c == &*reader.state().card ? " *" : "") + '\n';
  return text + "END";
}

std::string lines(const Words &words, const Reader &reader) {
  want(words, 1, 1, "lines");
  std::string text;
  for (const LineEvent &e : reader.state().lines.events) {
    switch (e.kind) {
      case LineEvent::Kind::kLock:
        // substr(4) drops the high four digits of the eight-digit word, so 0x1234 prints as "lock
        // 1234". Relay and red print only the low byte.
        text += "lock " + to_hex_word(e.value).substr(4);
        break;
      case LineEvent::Kind::kRelay:
        text += "relay " + byte_hex(static_cast<uint8_t>(e.value));
        break;
      case LineEvent::Kind::kRedLight:
        text += "red " + byte_hex(static_cast<uint8_t>(e.value));
        break;
    }
    text += '\n';
  }
  return text + "END";
}

std::string io(const Words &words, Reader &reader) {
  want(words, 2, 2, "io <6 hex digits>");
  const auto bytes = parse_hex(words[1]);
  auto &lines = reader.state().lines.io;
  // The text must give exactly as many bytes as the io array holds; the message names that size as
  // 6 hex digits. All bytes are overwritten at once.
  if (!bytes || bytes->size() != lines.size()) throw Refusal("the input/output state is 6 hex digits");
  std::copy(bytes->begin(), bytes->end(), lines.begin());
  return "OK io " + to_hex(lines, "");
}

std::string config(const Words &words, const Reader &reader) {
  want(words, 1, 1, "config");
  const ReaderState &state = reader.state();
  const Settings &s = state.settings;
  std::ostringstream text;
  // The mode word shows its low 16 bits only. The send configuration is flags, byte A, byte B and
  // an eight-digit value, joined by commas. The selected card is described only while
  // field.selected is set, and the job number only while a job runs.
  text << "OK mode=" << to_hex_word(s.mode_word).substr(4)
       << " keys=" << (s.keys_locked ? "locked" : "unlocked") << " job-id=" << to_hex(s.job_id, "")
       << " clock=" << to_hex(s.clock, "") << " user-data=" << to_hex(s.user_data, "")
       << " send=" << byte_hex(s.send_flags) << ',' << byte_hex(s.send_byte_a) << ','
       << byte_hex(s.send_byte_b) << ',' << to_hex_word(s.send_value)
       << " anticollision=" << (state.field.anticollision ? "on" : "off")
       << " selected=" << (state.field.selected ? describe(*state.card) : "none")
       << " encryption-job=" << (state.job.running ? std::to_string(state.job.number) : "none")
       << " cards-made=" << state.job.cards_made;
  return text.str();
}

// A card key into one of the reader's key slots.
std::string key(const Words &words, Reader &reader) {
  want(words, 3, 3, "key <index> <12 hex digits>");
  // The slot index is decimal, from 0 to StoredKeys::kCount - 1.
  const auto index = decimal(words[1], StoredKeys::kCount - 1, "key index");
  const auto bytes = parse_hex(words[2]);
  // The key must be exactly as many bytes as a CardKey; the message names that size as 12 hex
  // digits. It replaces the slot's previous key.
  if (!bytes || bytes->size() != CardKey{}.size()) throw Refusal("a key is 12 hex digits");
  std::copy(bytes->begin(), bytes->end(), reader.state().stored_keys.keys[index].begin());
  return "OK key " + std::to_string(index);
}

// A card laid on from its memory dump.
std::string dump(const Words &words, Reader &reader) {
  want(words, 3, 3, "dump <type-hex> <file>");
  // The card type is one hex byte. The file path is a single word, so split leaves no way to pass
  // a path containing spaces.
  const auto type = static_cast<uint8_t>(hex_number(words[1], 0xFF, "card type"));
  std::string text;
  try {
    Card laid = load_dump(type, std::string(words[2]));
    text = describe(laid);
    reader.lay_card(std::move(laid));
  } catch (const std::exception &error) {
    // Any std::exception from loading the dump or laying the card becomes an ERR line.
    throw Refusal(error.what());
  }
  return "OK card " + text;
}

}  // namespace

ConsoleResult run_console_command(std::string_view line, Reader &reader) {
  const Words words = split(line);
  // An empty line is answered without throwing.
  if (words.empty()) return {"ERR empty command"};
  const auto name = words[0];
  // Names are compared in full, so "card" and "cards" never clash. Only Refusal is caught; any
  // other exception leaves this function.
  try {
    if (name == "card" || name == "add") return {card(words, reader)};
    if (name == "cards") return {cards(words, reader)};
    if (name == "lines") return {lines(words, reader)};
    if (name == "io") return {io(words, reader)};
    if (name == "config") return {config(words, reader)};
    if (name == "dump") return {dump(words, reader)};
    if (name == "key") return {key(words, reader)};
    if (name == "remove") return {remove(words, reader)};
    if (name == "log") return {log(words, reader)};
    if (name == "signals") return {signals(words, reader)};
    if (name == "fault") return {fault(words, reader)};
    if (name == "identity") return {identity(words, reader.identity())};
    if (name == "status") return {status(reader)};
    // The help text ends in a newline, so "END" lands on its own line.
    if (name == "help") return {std::string(console_help()) + "END"};
    // quit is the only command that sets the second result field.
    if (name == "quit") return {"OK bye", true};
    return {"ERR unknown command '" + std::string(name) + "' (try help)"};
  } catch (const Refusal &refusal) {
    return {std::string("ERR ") + refusal.what()};
  }
}

// Each help line ends in a newline. Continuation lines are indented to line up under the
// description column.
const char *console_help() {
  return "card <type-hex> <uid-hex>      lay a card on in place of all there (UID of 4, 7 or 10 bytes)\n"
         "add <type-hex> <uid-hex>       lay another card beside those there (anticollision)\n"
         "cards                          list the cards laid on, '*' marks the one card commands reach; END\n"
         "dump <type-hex> <file>          lay a card on from its memory dump (card bytes in block order)\n"
         "key <index> <12 hex digits>    store a card key in one of the reader's key slots (0 to 31)\n"
         "remove [<uid-hex>]             take every card off, or the one with this UID\n"
         "log [clear]                    list received commands (frame + block), then END\n"
         "signals                        list light and sound signals as 'LL SS', then END\n"
         "lines                          list lock, relay and red light as set: 'lock 1234', 'relay 01',\n"
         "                               'red 01'; END\n"
         "io <6 hex digits>              set the three input/output state bytes the reader reports\n"
         "config                         mode word, keys lock, job identifier, clock, user data, send\n"
         "                               configuration, anticollision and selected card, encryption job\n"
         "identity [<field> <value>]     show or set: type <hex>, serial <hex>, description <text>,\n"
         "                               hardware <M.m>, firmware <M.m>, build <n>\n"
         "fault silent|frame-checksum|block-checksum|echo [once]\n"
         "fault truncate <bytes> [once] | fault error <code-hex> [once] | fault baud <rate>\n"
         "fault eeprom-busy [once]       EEPROM commands are refused as busy (7B)\n"
         "fault clear                    disarm every fault (without 'once' a fault holds until then)\n"
         "status                         line speed, RTS, resets, card, faults\n"
         "quit                           end the simulator\n";
}

}  // namespace readersim
