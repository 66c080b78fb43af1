// orvex dump, orvex restore: a whole MIFARE Classic card to a binary image (1024, 2048 or 4096
// bytes, block order) and back.
//
// A dump reads the data blocks with linear reads, many sectors per exchange, with key A unless
// --auth names key B; only a sector that refuses that key is read on its own with the other one.
// Block 0 and the trailers are read block by block. The image is written only when every sector
// was read. The key that opened a sector goes into its trailer; a key the card hides (key A
// always, key B where the access bits say so) comes back as zeros, and the dump says where.
//
// A restore writes the data blocks of an image onto a card of the same size the same way, with
// linear writes read back as they go, leaving block 0 (the manufacturer block) alone and the
// trailers too unless --trailers is given. It never writes a key the image does not hold: a
// trailer whose key is zeros is refused unless the new key is given.
//
// A line failure (no answer, a garbled one) is not a refusal of the key: the exchange is sent once
// more, and a second failure ends the job with the link's status, naming the sectors.
#include <signal.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include "card_layout.h"
#include "commands.h"
#include "failure.h"
#include "files.h"
#include "hex.h"
#include "key_options.h"
#include "reader.h"

namespace orvex_cli {
namespace {

constexpr std::size_t kLargestImage = 4096;
constexpr uint8_t kBySector = 1;
// A linear exchange moves at most 184 bytes; a write that carries the key, 178.
constexpr int kLinearPiece = 184;
constexpr int kLinearPieceWithKey = 178;
constexpr int kKeyA = 0, kKeyB = 10;  // offsets of the keys in a trailer

struct ImageOptions {
  KeyOptions key;
  std::string file;
  bool trailers = false;
  std::string new_key_a, new_key_b;  // secrets
};

struct Card {
  uint8_t type = 0;
  std::vector<uint8_t> uid;
  ClassicLayout layout{0};
};

Card classic_card(const Reader &reader, const char *job) {
  uint8_t type = 0, uid[10] = {}, uid_size = 0;
  check(GetCardIdExM(reader.handle(), &type, uid, &uid_size), "cannot identify the card");
  const auto layout = classic_layout(type);
  if (!layout)
    throw Failure(
        ToolError::kRefused,
        std::string(job) + " handles MIFARE Classic 1K, 2K and 4K cards; this is a " + card_type_name(type));
  return Card{type, std::vector<uint8_t>(uid, uid + uid_size), *layout};
}

const char *key_name(uint8_t auth) {
  return auth == AUTH1B ? "key B" : "key A";
}

uint8_t other_key(uint8_t auth) {
  return auth == AUTH1B ? AUTH1A : AUTH1B;
}

// The card refused the operation under this key: the key did not authenticate, or the sector's
// access bits do not let it read or write.
bool key_refused(VEL_STATUS s) {
  return s == VEL_AUTH_ERROR || s == VEL_READING_ERROR || s == VEL_WRITING_ERROR;
}

// One exchange, sent once more when the line failed.
VEL_STATUS exchange(const std::function<VEL_STATUS()> &send) {
  const VEL_STATUS s = send();
  return is_link_failure(s) ? send() : s;
}

// "3", "0-15" or "0-3, 5, 7-9".
std::string sector_list(const std::vector<int> &sectors) {
  std::string text;
  for (std::size_t i = 0; i < sectors.size();) {
    std::size_t j = i;
    while (j + 1 < sectors.size() && sectors[j + 1] == sectors[j] + 1) ++j;
    text += (text.empty() ? "" : ", ") + std::to_string(sectors[i]) +
            (j > i ? "-" + std::to_string(sectors[j]) : "");
    i = j + 1;
  }
  return text;
}

// "sector 3" or "sectors 0-3, 5".
std::string sectors_named(const std::vector<int> &sectors) {
  return (sectors.size() == 1 ? "sector " : "sectors ") + sector_list(sectors);
}

std::string sectors_named(int first, int last) {
  return first == last ? "sector " + std::to_string(first)
                       : "sectors " + std::to_string(first) + "-" + std::to_string(last);
}

// The failure of a job on some sectors: the link's, or the card's when it is no key refusal.
[[noreturn]] void sectors_failed(VEL_STATUS s, int first, int last, const char *job) {
  const std::string what = sectors_named(first, last) + " cannot be " + job;
  if (is_link_failure(s)) throw Failure(s, what + ": the reader did not answer properly, twice");
  throw Failure(s, what);
}

// Runs one sector's job with each auth mode in turn while the card refuses the key; returns the
// auth mode that did it, or throws naming the sector and what each key met.
uint8_t with_sector_key(int sector, const std::vector<uint8_t> &auths, const char *job,
                        const std::function<VEL_STATUS(uint8_t)> &attempt) {
  std::string met;
  VEL_STATUS last = VEL_OK;
  for (uint8_t auth : auths) {
    last = attempt(auth);
    if (last == VEL_OK) return auth;
    if (!key_refused(last)) sectors_failed(last, sector, sector, job);
    met += std::string(met.empty() ? "" : "; ") + key_name(auth) + ": " + VEL_Status2String(last);
  }
  throw Failure(last, "sector " + std::to_string(sector) + " cannot be " + job + " (" + met + ")");
}

// The auth modes to try on a sector: the one that already opened it first.
std::vector<uint8_t> order_for(uint8_t opened, const std::vector<uint8_t> &auths) {
  if (opened == 0 || auths.size() == 1) return auths;
  return {opened, other_key(opened)};
}

VEL_STATUS read_block(const Reader &reader, const Key &key, int block, uint8_t auth, uint8_t *out) {
  return exchange(
      [&] { return call_keyed(keyed::BlockRead, reader.handle(), key, out, static_cast<uint8_t>(block), auth); });
}

VEL_STATUS read_linear(const Reader &reader, const Key &key, int address, int length, uint8_t auth,
                       uint8_t *out) {
  return exchange([&] {
    uint16_t moved = 0;
    return call_keyed(keyed::LinearRead, reader.handle(), key, out, static_cast<uint16_t>(address),
                      static_cast<uint16_t>(length), &moved, auth);
  });
}

// Writes a linear range and reads it back.
VEL_STATUS write_linear(const Reader &reader, const Key &key, int address, int length, uint8_t auth,
                        const uint8_t *data) {
  VEL_STATUS s = exchange([&] {
    uint16_t moved = 0;
    return call_keyed(keyed::LinearWrite, reader.handle(), key, data, static_cast<uint16_t>(address),
                      static_cast<uint16_t>(length), &moved, auth);
  });
  if (s != VEL_OK) return s;
  std::vector<uint8_t> back(static_cast<std::size_t>(length));
  if ((s = read_linear(reader, key, address, length, auth, back.data())) != VEL_OK) return s;
  return std::equal(back.begin(), back.end(), data) ? VEL_OK : VEL_WRITE_VERIFICATION_ERROR;
}

// Moves the whole linear data space in pieces under the first auth mode; a piece the card refuses
// is moved again sector by sector, each sector under the key that opens it. opened[s] records the
// auth mode that served sector s; done(end) is told how far the space is complete.
void over_linear_space(const ClassicLayout &layout, const std::vector<uint8_t> &auths, int piece_size,
                       const char *job, std::vector<uint8_t> &opened,
                       const std::function<VEL_STATUS(int address, int length, uint8_t auth)> &move,
                       const std::function<void(int end)> &done) {
  const int total = layout.linear_bytes();
  for (int at = 0; at < total;) {
    const int length = std::min(piece_size, total - at);
    const int first = layout.sector_at(at), last = layout.sector_at(at + length - 1);
    const VEL_STATUS s = move(at, length, auths.front());
    if (s == VEL_OK) {
      for (int sector = first; sector <= last; ++sector)
        if (opened[sector] == 0) opened[sector] = auths.front();
    } else if (!key_refused(s)) {
      sectors_failed(s, first, last, job);
    } else {
      for (int sector = first; sector <= last; ++sector) {
        const int from = std::max(at, layout.linear_start(sector));
        const int to = std::min(at + length, layout.linear_start(sector + 1));
        opened[sector] = with_sector_key(sector, order_for(opened[sector], auths), job,
                                         [&](uint8_t auth) { return move(from, to - from, auth); });
      }
    }
    at += length;
    done(at);
  }
}

bool all_zero(const uint8_t *key) {
  return std::all_of(key, key + 6, [](uint8_t b) { return b == 0; });
}

// The sectors whose trailer in the image holds zeros for the key at this offset: what a dump
// shows for a key the card hides.
std::vector<int> unknown_keys(const std::vector<uint8_t> &image, const ClassicLayout &layout, int offset) {
  std::vector<int> sectors;
  for (int s = 0; s < layout.sectors(); ++s)
    if (all_zero(&image[static_cast<std::size_t>(layout.trailer(s)) * kBlockSize + offset])) sectors.push_back(s);
  return sectors;
}

void dump(Context &context, const ImageOptions &o) {
  const Key key = o.key.resolve();
  const auto auths = o.key.auth_modes();
  if (context.json && o.file == kStandardStream) usage_error("--json and -o - both want standard output");
  AtomicFile file(o.file);
  Reader reader(context.reader);
  const Card card = classic_card(reader, "dump");
  const ClassicLayout &layout = card.layout;
  std::vector<uint8_t> image(layout.bytes());
  std::vector<uint8_t> opened(static_cast<std::size_t>(layout.sectors()), 0);
  // The bar counts the data exchanges and then the trailers.
  const int pieces = (layout.linear_bytes() + kLinearPiece - 1) / kLinearPiece;
  Progress progress("dumping", pieces + layout.sectors());
  std::vector<uint8_t> linear(static_cast<std::size_t>(layout.linear_bytes()));
  over_linear_space(
      layout, auths, kLinearPiece, "read", opened,
      [&](int address, int length, uint8_t auth) {
        return read_linear(reader, key, address, length, auth, &linear[static_cast<std::size_t>(address)]);
      },
      [&](int end) { progress.show((end + kLinearPiece - 1) / kLinearPiece); });
  for (int at = 0; at < layout.linear_bytes(); at += kBlockSize)
    std::copy_n(&linear[static_cast<std::size_t>(at)], kBlockSize, &image[layout.image_offset(at)]);

  for (int s = 0; s < layout.sectors(); ++s) {
    opened[s] = with_sector_key(s, order_for(opened[s], auths), "read", [&](uint8_t auth) {
      if (s == 0)
        if (VEL_STATUS st = read_block(reader, key, 0, auth, &image[0])) return st;
      return read_block(reader, key, layout.trailer(s), auth, &image[layout.trailer(s) * kBlockSize]);
    });
    if (key.source == KeySource::kProvided) {
      auto *trailer = &image[layout.trailer(s) * kBlockSize];
      std::copy(key.bytes.begin(), key.bytes.end(), trailer + (opened[s] == AUTH1B ? kKeyB : kKeyA));
    }
    progress.show(pieces + s + 1);
  }
  file.commit(image);

  const auto no_key_a = unknown_keys(image, layout, kKeyA), no_key_b = unknown_keys(image, layout, kKeyB);
  std::string text = card_type_name(card.type) + " " + to_hex(card.uid) + ": " + std::to_string(image.size()) +
                     " bytes written to " + o.file;
  for (const auto &[sectors, name, option] : {std::tuple{&no_key_a, "A", "--new-key-a"},
                                              std::tuple{&no_key_b, "B", "--new-key-b"}})
    if (!sectors->empty())
      text += std::string("\nno usable key ") + name + " in the trailers of " +
              sectors_named(*sectors) +
              " (the card does not give it away; it reads as zeros): restore --trailers wants " + option;
  context.out.result_beside(file.to_stdout(),
                            {{"file", o.file},
                             {"bytes", image.size()},
                             {"sectors", layout.sectors()},
                             {"card_type", card.type},
                             {"uid", to_hex(card.uid)},
                             {"sectors_without_key_a", no_key_a},
                             {"sectors_without_key_b", no_key_b}},
                            text);
}

// Checks that every trailer of the image can be written: access bytes whose inverted copies
// disagree would block the sector for good, and a key the image does not hold would lock the
// owner out.
void check_trailers(const std::vector<uint8_t> &image, const ClassicLayout &layout, const ImageOptions &o,
                    const std::string &name) {
  for (int s = 0; s < layout.sectors(); ++s) {
    const std::span<const uint8_t> trailer(&image[layout.trailer(s) * kBlockSize], kBlockSize);
    if (!access_conditions(trailer))
      throw Failure(ToolError::kRefused,
                    "sector " + std::to_string(s) +
                        " of the image has inconsistent access bytes; writing them would "
                        "block the sector for good");
  }
  for (const auto &[offset, given, key, option] : {std::tuple{kKeyA, &o.new_key_a, "A", "--new-key-a"},
                                                   std::tuple{kKeyB, &o.new_key_b, "B", "--new-key-b"}}) {
    const auto sectors = unknown_keys(image, layout, offset);
    if (!sectors.empty() && given->empty())
      throw Failure(ToolError::kRefused,
                    name + " holds no key " + key + " for " + sectors_named(sectors) +
                        " (zeros: the dump could not know it); writing it would re-key the card. Give the "
                        "key the trailers are to hold with " +
                        option + " HEX or " + option + "-file FILE");
  }
}

CardKey new_key(const std::string &hex, const char *option) {
  const auto bytes = parse_hex(hex);
  // The text given is never repeated: it is a key.
  if (!bytes || bytes->size() != 6) usage_error(std::string(option) + " wants exactly 12 hex digits");
  CardKey key;
  std::copy(bytes->begin(), bytes->end(), key.begin());
  return key;
}

// Writes a sector's trailer and checks it: the new key A must open the sector and the access bytes
// and byte 9 must read back as written.
VEL_STATUS restore_trailer(const Reader &reader, const Key &key, const ClassicLayout &layout, int sector,
                           uint8_t auth, const uint8_t *trailer, const CardKey &key_a, const CardKey &key_b) {
  const auto c = *access_conditions(std::span(trailer, kBlockSize));
  if (VEL_STATUS s = exchange([&] {
        return call_keyed(keyed::SectorTrailerWrite, reader.handle(), key, kBySector, static_cast<uint8_t>(sector),
                          key_a.data(), c[0], c[1], c[2], c[3], trailer[9], key_b.data(), auth);
      }))
    return s;
  Key opens;
  opens.bytes = key_a;
  uint8_t back[kBlockSize];
  if (VEL_STATUS s = read_block(reader, opens, layout.trailer(sector), AUTH1A, back)) return s;
  return std::equal(back + 6, back + 10, trailer + 6) ? VEL_OK : VEL_WRITE_VERIFICATION_ERROR;
}

// What a restore has written so far, kept ready for a stop by a signal: the handler writes it to
// stderr with nothing but write(2), from the one of two buffers that is complete.
class StopNote {
 public:
  StopNote() {
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &action, &before_[i]);
  }
  ~StopNote() {
    for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &before_[i], nullptr);
  }
  StopNote(const StopNote &) = delete;
  StopNote &operator=(const StopNote &) = delete;

  void set(const std::string &text) {
    const int next = 1 - current_;
    const std::size_t n = std::min(text.size(), sizeof notes_[0] - 1);
    std::memcpy(notes_[next], text.data(), n);
    notes_[next][n] = '\0';
    current_ = next;
  }

 private:
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  static void on_signal(int signal_number) {
    const char *note = notes_[current_];
    if (write(STDERR_FILENO, note, std::strlen(note)) < 0) {
      // Nothing left to tell it with.
    }
    ::signal(signal_number, SIG_DFL);
    raise(signal_number);
  }
  static inline char notes_[2][1024] = {};
  static inline volatile sig_atomic_t current_ = 0;
  struct sigaction before_[std::size(kSignals)] {};
};

void restore(Context &context, const ImageOptions &o) {
  const Key key = o.key.resolve();
  const auto auths = o.key.auth_modes();
  const std::optional<CardKey> key_a =
      o.new_key_a.empty() ? std::nullopt : std::optional(new_key(o.new_key_a, "--new-key-a"));
  const std::optional<CardKey> key_b =
      o.new_key_b.empty() ? std::nullopt : std::optional(new_key(o.new_key_b, "--new-key-b"));
  if (!o.trailers && (key_a || key_b)) usage_error("--new-key-a and --new-key-b go with --trailers");
  const std::string name = o.file == kStandardStream ? "the image on standard input" : o.file;
  const std::vector<uint8_t> image = read_file(o.file, kLargestImage);
  const auto image_layout = layout_of_image(image.size());
  if (!image_layout)
    throw Failure(ToolError::kRefused, name + " holds " + std::to_string(image.size()) +
                                           " bytes, which is no MIFARE Classic 1K, 2K or 4K image");
  if (o.trailers) check_trailers(image, *image_layout, o, name);
  Reader reader(context.reader);
  const Card card = classic_card(reader, "restore");
  const ClassicLayout &layout = card.layout;
  if (layout.bytes() != image.size())
    throw Failure(ToolError::kRefused, "the card is a " + card_type_name(card.type) + " of " +
                                           std::to_string(layout.bytes()) + " bytes; " + name + " holds " +
                                           std::to_string(image.size()));

  std::vector<uint8_t> linear(static_cast<std::size_t>(layout.linear_bytes()));
  for (int at = 0; at < layout.linear_bytes(); at += kBlockSize)
    std::copy_n(&image[layout.image_offset(at)], kBlockSize, &linear[static_cast<std::size_t>(at)]);
  const int piece = key.source == KeySource::kProvided ? kLinearPieceWithKey : kLinearPiece;
  const int pieces = (layout.linear_bytes() + piece - 1) / piece;
  StopNote note;
  int complete = 0, trailers = 0;  // sectors whose data is written; trailers written
  const auto tell = [&] {
    std::string text = "orvex: restore stopped; ";
    text += complete == 0 ? "no sector's data written in full"
                          : "data of " + sectors_named(0, complete - 1) + " written and verified";
    if (trailers > 0) text += ", trailers of " + sectors_named(0, trailers - 1) + " written";
    if (complete < layout.sectors())
      text += "; from sector " + std::to_string(complete) + " on the card may be part-written";
    else if (o.trailers && trailers < layout.sectors())
      text += "; the other trailers are as they were";
    note.set(text + "\n");
  };
  tell();
  std::vector<uint8_t> opened(static_cast<std::size_t>(layout.sectors()), 0);
  Progress progress("restoring", pieces + (o.trailers ? layout.sectors() : 0));
  over_linear_space(
      layout, auths, piece, "written", opened,
      [&](int address, int length, uint8_t auth) {
        return write_linear(reader, key, address, length, auth, &linear[static_cast<std::size_t>(address)]);
      },
      [&](int end) {
        complete = end >= layout.linear_bytes() ? layout.sectors() : layout.sector_at(end);
        tell();
        progress.show((end + piece - 1) / piece);
      });
  if (o.trailers) {
    for (int s = 0; s < layout.sectors(); ++s) {
      const uint8_t *trailer = &image[layout.trailer(s) * kBlockSize];
      CardKey a, b;
      std::copy_n(trailer + kKeyA, 6, a.begin());
      std::copy_n(trailer + kKeyB, 6, b.begin());
      const VEL_STATUS st =
          restore_trailer(reader, key, layout, s, opened[s], trailer, key_a.value_or(a), key_b.value_or(b));
      if (st != VEL_OK) {
        if (is_link_failure(st)) sectors_failed(st, s, s, "given its trailer");
        throw Failure(st, "cannot write the trailer of sector " + std::to_string(s));
      }
      ++trailers;
      tell();
      progress.show(pieces + s + 1);
    }
  }
  const int blocks = layout.linear_bytes() / kBlockSize;
  context.out.result({{"file", o.file},
                      {"blocks_written", blocks},
                      {"trailers_written", trailers},
                      {"verified", true},
                      {"card_type", card.type},
                      {"uid", to_hex(card.uid)}},
                     name + " restored onto " + card_type_name(card.type) + " " + to_hex(card.uid) + ": " +
                         std::to_string(blocks) + " blocks and " + std::to_string(trailers) +
                         " trailers written and verified");
}

void add_new_key_option(CLI::App &command, std::string &key, const char *name, const char *which) {
  command
      .add_option_function<std::string>(
          std::string("--") + name, [&key](const std::string &hex) { key = hex; },
          std::string("write this key as ") + which +
              " into every trailer, in place of the image's (12 hex digits, kept out of every message)")
      ->type_name("HEX");
  command
      .add_option_function<std::string>(
          std::string("--") + name + "-file", [&key](const std::string &path) { key = read_secret(path); },
          std::string("the same, its 12 hex digits read from this file, - for stdin"))
      ->type_name("FILE");
}

}  // namespace

void add_image_commands(CLI::App &app, Context &context) {
  auto dump_options = std::make_shared<ImageOptions>();
  auto *d = app.add_subcommand("dump", "read the whole card into a binary image file (all or nothing)");
  add_key_options(*d, dump_options->key);
  d->add_option("-o,--output", dump_options->file,
                "the image file to write, - for stdout; a device or symlink is written through")
      ->type_name("FILE")
      ->required();
  d->footer(
      "The trailers hold the key that opened each sector when it was given with --key or --key-file; "
      "a key the card hides (key A always, key B where the access bits say so) reads as zeros, and the "
      "dump names those sectors.");
  context.on(d, [dump_options](Context &c) { dump(c, *dump_options); });

  auto restore_options = std::make_shared<ImageOptions>();
  auto *r = app.add_subcommand("restore",
                               "write a card image back onto a card of the same size (not block 0; trailers "
                               "only with --trailers) and verify it");
  add_key_options(*r, restore_options->key);
  r->add_option("-i,--input", restore_options->file, "the image file to write, - for stdin")
      ->type_name("FILE")
      ->required();
  r->add_flag("--trailers", restore_options->trailers,
              "write the sector trailers (keys and access conditions) from the image as well");
  add_new_key_option(*r, restore_options->new_key_a, "new-key-a", "key A");
  add_new_key_option(*r, restore_options->new_key_b, "new-key-b", "key B");
  r->footer(
      "With --trailers, a trailer whose key A or key B is zeros in the image (a key the dump could not "
      "read) is refused, exit status 19, and nothing is written, unless --new-key-a or --new-key-b gives "
      "the key to write. Stopped by a signal, a restore says on stderr which sectors it had written.");
  context.on(r, [restore_options](Context &c) { restore(c, *restore_options); });
}

}  // namespace orvex_cli
