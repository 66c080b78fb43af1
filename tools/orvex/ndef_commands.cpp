// orvex format, orvex ndef read|write|erase|count: NDEF messages on MIFARE Classic cards and NFC
// Forum Type 2 tags. Records are written as URI, text or MIME records and read back decoded.
#include <CLI/CLI.hpp>
#include <memory>
#include <sstream>
#include <utility>

#include "commands.h"
#include "failure.h"
#include "files.h"
#include "hex.h"
#include "output.h"
#include "orvex/ndef_uri_prefixes.h"
#include "reader.h"

namespace orvex_cli {
namespace {

constexpr uint8_t kWellKnown = 1;
constexpr uint8_t kMediaType = 2;
// The largest NDEF area (3360 bytes, a 4K card) bounds any record's payload; the library wants 30
// bytes of room beyond the payload for the URI prefix it writes back out.
constexpr std::size_t kLargestPayload = 3360;
constexpr std::size_t kPayloadRoom = kLargestPayload + 64;
// Records and messages are numbered by a byte, from 1.
constexpr uint32_t kLastNumber = 255;

#define ORVEX_PREFIX_TEXT(code, prefix) prefix,
constexpr const char *kUriPrefixes[] = {ORVEX_NDEF_URI_PREFIXES(ORVEX_PREFIX_TEXT)};
#undef ORVEX_PREFIX_TEXT

// A URI record's payload: the code of the longest prefix the URI starts with, then the rest.
std::vector<uint8_t> uri_payload(const std::string &uri) {
  uint8_t code = 0;
  std::size_t cut = 0;
  for (std::size_t i = 1; i < std::size(kUriPrefixes); ++i) {
    const std::string_view prefix = kUriPrefixes[i];
    if (uri.starts_with(prefix) && prefix.size() > cut) {
      code = static_cast<uint8_t>(i);
      cut = prefix.size();
    }
  }
  std::vector<uint8_t> payload{code};
  payload.insert(payload.end(), uri.begin() + static_cast<std::ptrdiff_t>(cut), uri.end());
  return payload;
}

// A text record's payload: status byte (bit 7 clear for UTF-8, then the language code's length),
// the language code, the text.
std::vector<uint8_t> text_payload(const std::string &text, const std::string &language) {
  if (language.empty() || language.size() > 63) usage_error("--lang wants a language code such as en");
  std::vector<uint8_t> payload{static_cast<uint8_t>(language.size())};
  payload.insert(payload.end(), language.begin(), language.end());
  payload.insert(payload.end(), text.begin(), text.end());
  return payload;
}

struct Record {
  uint8_t tnf = 0;
  std::string type;
  std::vector<uint8_t> id, payload;
};

// The record as a JSON document and as one line of text.
std::pair<nlohmann::json, std::string> describe(int message, int number, const Record &r) {
  nlohmann::json d{{"message", message}, {"record", number},   {"tnf", r.tnf},
                   {"type", r.type},     {"id", to_hex(r.id)}, {"payload", to_hex(r.payload)}};
  std::ostringstream line;
  line << "message " << message << " record " << number << ": ";
  const std::string_view bytes(reinterpret_cast<const char *>(r.payload.data()), r.payload.size());
  const std::size_t language = r.payload.empty() ? 0 : r.payload[0] & 0x3F;
  if (r.tnf == kWellKnown && r.type == "U") {
    // The library hands the URI back with its prefix written out; the payload shows it as the card
    // holds it, the prefix as its code.
    d["uri"] = std::string(bytes);
    d["payload"] = to_hex(uri_payload(std::string(bytes)));
    line << "URI " << terminal_safe(bytes);
  } else if (r.tnf == kWellKnown && r.type == "T" && !r.payload.empty() && 1 + language <= r.payload.size()) {
    const bool utf16 = r.payload[0] & 0x80;
    d["language"] = std::string(bytes.substr(1, language));
    d["encoding"] = utf16 ? "UTF-16" : "UTF-8";
    line << "text (" << terminal_safe(bytes.substr(1, language)) << ") ";
    if (utf16) {
      line << "in UTF-16: " << to_hex(std::span(r.payload).subspan(1 + language), " ");
    } else {
      d["text"] = std::string(bytes.substr(1 + language));
      line << terminal_safe(bytes.substr(1 + language));
    }
  } else {
    line << (r.tnf == kMediaType ? "MIME " : "TNF " + std::to_string(r.tnf) + " type ") << terminal_safe(r.type)
         << ", " << r.payload.size() << " bytes: " << to_hex(r.payload, " ");
  }
  return {d, line.str()};
}

// One record of a message; VEL_NDEF_MESSAGE_NOT_FOUND when the message has no record of that number.
VEL_STATUS read_record(VEL_HANDLE h, uint8_t message, uint8_t number, Record &r) {
  uint8_t type[256] = {}, id[256] = {}, type_length = 0, id_length = 0;
  std::vector<uint8_t> payload(kPayloadRoom);
  uint32_t payload_length = 0;
  const VEL_STATUS s = read_ndef_recordM(h, message, number, &r.tnf, type, &type_length, id, &id_length,
                                         payload.data(), &payload_length);
  if (s != VEL_OK) return s;
  r.type.assign(reinterpret_cast<const char *>(type), type_length);
  r.id.assign(id, id + id_length);
  payload.resize(std::min<std::size_t>(payload_length, payload.size()));
  r.payload = std::move(payload);
  return VEL_OK;
}

// A record split into chunks comes from the library as its chunks: the first with the record's TNF,
// type and ID, each further one TNF 6 (Unchanged) without them. Joined, the chunks show as the one
// record they are, under the number of the first.
constexpr uint8_t kUnchanged = 6;
void join_chunks(std::vector<std::pair<uint8_t, Record>> &records) {
  std::vector<std::pair<uint8_t, Record>> joined;
  for (auto &numbered : records) {
    Record &r = numbered.second;
    if (r.tnf == kUnchanged && !joined.empty() && joined.back().second.tnf != kUnchanged) {
      auto &payload = joined.back().second.payload;
      payload.insert(payload.end(), r.payload.begin(), r.payload.end());
    } else {
      joined.push_back(std::move(numbered));
    }
  }
  records = std::move(joined);
}

struct Count {
  uint8_t messages = 0, records = 0, empty = 0;
};

Count count_records(VEL_HANDLE h) {
  Count c;
  // Only the record count of the last message can be told from this table (each message
  // overwrites a byte of the one before), so the tool does not show it.
  uint8_t table[kLastNumber + 1] = {};
  const VEL_STATUS s = get_ndef_record_countM(h, &c.messages, &c.records, table, &c.empty);
  // A card without an NFC Forum directory: blank (its directory sector refuses the public key), or
  // laid out for something else.
  if (s == VEL_AUTH_ERROR || s == VEL_WRONG_NDEF_CARD_FORMAT || s == VEL_MAD_NOT_ENABLED)
    throw Failure(s, "the card has no NDEF directory (not formatted for NDEF; orvex format makes one)");
  check(s, "cannot count the NDEF records");
  return c;
}

uint8_t number_option(const std::string &text, const char *option) {
  const auto n = parse_number(text, kLastNumber);
  if (!n || *n < 1) usage_error(std::string(option) + " wants a number from 1 to 255");
  return static_cast<uint8_t>(*n);
}

enum class Kind { kNone, kUri, kText, kMime };

struct NdefOptions {
  std::string message = "1", index;
  Kind kind = Kind::kNone;  // the record option given to ndef write
  std::string uri, text, language = "en", mime, data, input;
  bool all = false;
};

void format(Context &context) {
  Reader reader(context.reader);
  check(ndef_card_initializationM(reader.handle()), "cannot format the card for NDEF");
  context.out.result({{"formatted", true}}, "card formatted for NDEF");
}

void ndef_read(Context &context, const NdefOptions &o) {
  const uint8_t message = number_option(o.message, "--message");
  const uint8_t only = o.index.empty() ? 0 : number_option(o.index, "--index");
  Reader reader(context.reader);
  const std::string where = " of message " + std::to_string(message);
  nlohmann::json list = nlohmann::json::array();
  std::string text;
  const auto add = [&](uint8_t number, const Record &r) {
    auto [document, line] = describe(message, number, r);
    list.push_back(std::move(document));
    text += line + "\n";
  };
  if (only != 0) {
    Record r;
    check(read_record(reader.handle(), message, only, r),
          "cannot read record " + std::to_string(only) + where);
    add(only, r);
  } else {
    // The count tells a missing message (a failure) from an empty one. On a card of one message it
    // is that message's record count, and the records are read without a search for the end; with
    // several the records are read until the message has no more.
    const Count count = count_records(reader.handle());
    if (message > count.messages)
      throw Failure(VEL_NDEF_MESSAGE_NOT_FOUND, "the card holds no message " + std::to_string(message));
    std::vector<std::pair<uint8_t, Record>> records;
    const uint32_t last = count.messages == 1 ? count.records : kLastNumber;
    for (uint32_t number = 1; number <= last; ++number) {
      Record r;
      const VEL_STATUS s = read_record(reader.handle(), message, static_cast<uint8_t>(number), r);
      if (s == VEL_NDEF_MESSAGE_NOT_FOUND) break;
      check(s, "cannot read record " + std::to_string(number) + where);
      records.emplace_back(static_cast<uint8_t>(number), std::move(r));
    }
    join_chunks(records);
    for (const auto &[number, r] : records) add(number, r);
    if (list.empty()) text = "no records in message " + std::to_string(message);
  }
  context.out.result({{"records", list}}, text);
}

Record record_to_write(const NdefOptions &o) {
  Record r;
  r.tnf = kWellKnown;
  switch (o.kind) {
    case Kind::kNone:
      usage_error("ndef write wants one record: --uri URI, --text TEXT or --mime TYPE");
    case Kind::kUri:
      if (o.uri.empty()) usage_error("--uri wants a URI");
      r.type = "U";
      r.payload = uri_payload(o.uri);
      break;
    case Kind::kText:
      r.type = "T";
      r.payload = text_payload(o.text, o.language);
      break;
    case Kind::kMime:
      if (o.mime.size() > 255 || o.mime.find('/') == std::string::npos)
        usage_error("--mime wants a media type such as text/plain, at most 255 characters");
      r.tnf = kMediaType;
      r.type = o.mime;
      r.payload = given_bytes(o.data, o.input, kLargestPayload, "--mime");
      break;
  }
  if (r.payload.size() > kLargestPayload) usage_error("the record does not fit on any card");
  return r;
}

void ndef_write(Context &context, const NdefOptions &o) {
  const uint8_t message = number_option(o.message, "--message");
  const Record r = record_to_write(o);
  Reader reader(context.reader);
  const uint8_t type_length = static_cast<uint8_t>(r.type.size()), no_id = 0, id_length = 0;
  const uint32_t payload_length = static_cast<uint32_t>(r.payload.size());
  uint8_t formatted = 0;
  check(write_ndef_recordM(reader.handle(), message, &r.tnf, reinterpret_cast<const uint8_t *>(r.type.data()),
                           &type_length, &no_id, &id_length, r.payload.data(), &payload_length, &formatted),
        "cannot write the NDEF record");
  context.out.result({{"message", message}, {"written", true}, {"card_formatted", formatted != 0}},
                     std::string(formatted ? "card formatted for NDEF; " : "") +
                         "record written to message " + std::to_string(message));
}

void ndef_erase(Context &context, const NdefOptions &o) {
  const uint8_t message = number_option(o.message, "--message");
  const std::string what =
      (o.all ? "every record" : "the last record") + std::string(" of message ") + std::to_string(message);
  Reader reader(context.reader);
  check(o.all ? erase_all_ndef_recordsM(reader.handle(), message)
              : erase_last_ndef_recordM(reader.handle(), message),
        "cannot erase " + what);
  context.out.result({{"message", message}, {"erased", true}, {"records", o.all ? "all" : "last"}},
                     what + " erased");
}

void ndef_count(Context &context) {
  Reader reader(context.reader);
  const Count c = count_records(reader.handle());
  const auto counted = [](int n, const std::string &what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
  };
  context.out.result({{"messages", c.messages}, {"records", c.records}, {"empty_messages", c.empty}},
                     counted(c.messages, "message") + " (" + std::to_string(c.empty) + " empty), " +
                         counted(c.records, "record"));
}

CLI::Option *add_message_option(CLI::App *command, NdefOptions &o) {
  return command->add_option("--message", o.message, "message number (default 1)")->type_name("N");
}

}  // namespace

void add_ndef_commands(CLI::App &app, Context &context) {
  auto *f = app.add_subcommand("format",
                               "format the card for NDEF (MIFARE Classic or Type 2 tag); any NDEF message on it "
                               "is lost");
  f->footer(
      "On a MIFARE Classic card every data sector is re-keyed: the directory sectors get the MIFARE "
      "Application Directory key A (A0A1A2A3A4A5), every other sector the NFC Forum public key A "
      "(D3F7D3F7D3F7), "
      "and key B becomes FFFFFFFFFFFF. The transport key no longer opens block 4 with key A afterwards "
      "(orvex read --block 4 --key D3F7D3F7D3F7 does).");
  context.on(f, format);
  auto *ndef = app.add_subcommand("ndef", "NDEF records on the card (MIFARE Classic or Type 2 tag)");
  ndef->require_subcommand(1);

  auto read_options = std::make_shared<NdefOptions>();
  auto *r = ndef->add_subcommand("read", "show every record of a message, or the one at --index");
  add_message_option(r, *read_options);
  r->add_option("--index", read_options->index, "record number, from 1 (default: every record)")
      ->type_name("N");
  context.on(r, [read_options](Context &c) { ndef_read(c, *read_options); });

  auto write_options = std::make_shared<NdefOptions>();
  auto *w = ndef->add_subcommand(
      "write", "append a URI, text or MIME record to a message (a blank card is formatted first)");
  add_message_option(w, *write_options);
  auto *uri = w->add_option("--uri", write_options->uri, "a URI record")->type_name("URI");
  auto *text = w->add_option("--text", write_options->text, "a text record (UTF-8)")->type_name("TEXT");
  auto *mime =
      w->add_option("--mime", write_options->mime, "a MIME record of this media type")->type_name("TYPE");
  uri->excludes(text)->excludes(mime);
  text->excludes(mime);
  w->add_option("--lang", write_options->language, "language of the text record (default en)")
      ->type_name("CODE")
      ->needs(text);
  auto *data =
      w->add_option("--data", write_options->data, "the MIME payload in hex")->type_name("HEX")->needs(mime);
  w->add_option("-i,--input", write_options->input, "the MIME payload from this file (binary)")
      ->type_name("FILE")
      ->needs(mime)
      ->excludes(data);
  context.on(w, [write_options, uri, text, mime](Context &c) {
    write_options->kind = uri->count()    ? Kind::kUri
                          : text->count() ? Kind::kText
                          : mime->count() ? Kind::kMime
                                          : Kind::kNone;
    ndef_write(c, *write_options);
  });

  auto erase_options = std::make_shared<NdefOptions>();
  auto *e = ndef->add_subcommand("erase", "erase the last record of a message, or every record with --all");
  add_message_option(e, *erase_options);
  e->add_flag("--all", erase_options->all, "erase every record of the message");
  context.on(e, [erase_options](Context &c) { ndef_erase(c, *erase_options); });

  context.on(ndef->add_subcommand("count", "count the messages and records on the card"), ndef_count);
}

}  // namespace orvex_cli
