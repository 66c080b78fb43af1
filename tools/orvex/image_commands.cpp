// orvex dump, orvex restore: a whole MIFARE Classic card to a binary image (1024, 2048 or 4096
// bytes, block order) and back.
//
// A dump reads every sector, with key A and then key B unless --auth names one, and writes the
// image only when every sector was read; the key that opened a sector goes into its trailer, since
// the card never gives key A away. A restore writes the data blocks of an image onto a card of the
// same size, leaving block 0 (the manufacturer block) alone and the trailers too unless --trailers
// is given, and reads back everything it wrote.
#include <CLI/CLI.hpp>
#include <algorithm>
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

struct ImageOptions {
  KeyOptions key;
  std::string file;
  bool trailers = false;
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

// Runs one sector's job with each auth mode in turn until one succeeds; returns that auth mode, or
// throws naming the sector and what each key met.
uint8_t with_sector_key(int sector, const std::vector<uint8_t> &auths, const char *job,
                        const std::function<VEL_STATUS(uint8_t)> &attempt) {
  std::string met;
  VEL_STATUS last = VEL_OK;
  for (uint8_t auth : auths) {
    last = attempt(auth);
    if (last == VEL_OK) return auth;
    met += std::string(met.empty() ? "" : "; ") + key_name(auth) + ": " + VEL_Status2String(last);
  }
  throw Failure(last, "sector " + std::to_string(sector) + " cannot be " + job + " (" + met + ")");
}

VEL_STATUS read_block(const Reader &reader, const Key &key, int block, uint8_t auth, uint8_t *out) {
  return call_keyed(keyed::BlockRead, reader.handle(), key, out, static_cast<uint8_t>(block), auth);
}

void dump(Context &context, const ImageOptions &o) {
  const Key key = o.key.resolve();
  const auto auths = o.key.auth_modes();
  AtomicFile file(o.file);
  Reader reader(context.reader);
  const Card card = classic_card(reader, "dump");
  const ClassicLayout &layout = card.layout;
  std::vector<uint8_t> image(layout.bytes());
  Progress progress("dumping", layout.sectors());
  for (int s = 0; s < layout.sectors(); ++s) {
    const uint8_t auth = with_sector_key(s, auths, "read", [&](uint8_t auth) {
      for (int b = layout.first_block(s); b <= layout.trailer(s); ++b)
        if (VEL_STATUS st = read_block(reader, key, b, auth, &image[b * kBlockSize])) return st;
      return VEL_STATUS{VEL_OK};
    });
    if (key.source == KeySource::kProvided) {
      auto *trailer = &image[layout.trailer(s) * kBlockSize];
      std::copy(key.bytes.begin(), key.bytes.end(), trailer + (auth == AUTH1B ? 10 : 0));
    }
    progress.show(s + 1);
  }
  file.commit(image);
  context.out.result({{"file", o.file},
                      {"bytes", image.size()},
                      {"sectors", layout.sectors()},
                      {"card_type", card.type},
                      {"uid", to_hex(card.uid)}},
                     card_type_name(card.type) + " " + to_hex(card.uid) + ": " +
                         std::to_string(image.size()) + " bytes written to " + o.file);
}

// Checks that every trailer of the image can be written: access bytes whose inverted copies
// disagree would block the sector for good.
void check_trailers(const std::vector<uint8_t> &image, const ClassicLayout &layout) {
  for (int s = 0; s < layout.sectors(); ++s) {
    const std::span<const uint8_t> trailer(&image[layout.trailer(s) * kBlockSize], kBlockSize);
    if (!access_conditions(trailer))
      throw Failure(ToolError::kRefused,
                    "sector " + std::to_string(s) +
                        " of the image has inconsistent access bytes; writing them would "
                        "block the sector for good");
  }
}

// Writes the data blocks of one sector (not block 0) and reads them back.
VEL_STATUS restore_data(const Reader &reader, const Key &key, const ClassicLayout &layout, int sector,
                        uint8_t auth, const std::vector<uint8_t> &image, int &blocks_written) {
  for (int b = std::max(1, layout.first_block(sector)); b < layout.trailer(sector); ++b) {
    const uint8_t *data = &image[b * kBlockSize];
    if (VEL_STATUS s =
            call_keyed(keyed::BlockWrite, reader.handle(), key, data, static_cast<uint8_t>(b), auth))
      return s;
    uint8_t back[kBlockSize];
    if (VEL_STATUS s = read_block(reader, key, b, auth, back)) return s;
    if (!std::equal(back, back + kBlockSize, data)) return VEL_WRITE_VERIFICATION_ERROR;
    ++blocks_written;
  }
  return VEL_OK;
}

// Writes a sector's trailer from the image and checks it: the new key A must open the sector and
// the access bytes and byte 9 must read back as written.
VEL_STATUS restore_trailer(const Reader &reader, const Key &key, const ClassicLayout &layout, int sector,
                           uint8_t auth, const std::vector<uint8_t> &image) {
  const uint8_t *trailer = &image[layout.trailer(sector) * kBlockSize];
  const auto c = *access_conditions(std::span(trailer, kBlockSize));
  if (VEL_STATUS s =
          call_keyed(keyed::SectorTrailerWrite, reader.handle(), key, kBySector, static_cast<uint8_t>(sector),
                     trailer, c[0], c[1], c[2], c[3], trailer[9], trailer + 10, auth))
    return s;
  Key new_key;
  std::copy(trailer, trailer + 6, new_key.bytes.begin());
  uint8_t back[kBlockSize];
  if (VEL_STATUS s = read_block(reader, new_key, layout.trailer(sector), AUTH1A, back)) return s;
  return std::equal(back + 6, back + 10, trailer + 6) ? VEL_OK : VEL_WRITE_VERIFICATION_ERROR;
}

void restore(Context &context, const ImageOptions &o) {
  const Key key = o.key.resolve();
  const auto auths = o.key.auth_modes();
  const std::vector<uint8_t> image = read_file(o.file, kLargestImage);
  const auto image_layout = layout_of_image(image.size());
  if (!image_layout)
    throw Failure(ToolError::kRefused, o.file + " holds " + std::to_string(image.size()) +
                                           " bytes, which is no MIFARE Classic 1K, 2K or 4K image");
  if (o.trailers) check_trailers(image, *image_layout);
  Reader reader(context.reader);
  const Card card = classic_card(reader, "restore");
  const ClassicLayout &layout = card.layout;
  if (layout.bytes() != image.size())
    throw Failure(ToolError::kRefused, "the card is a " + card_type_name(card.type) + " of " +
                                           std::to_string(layout.bytes()) + " bytes; " + o.file + " holds " +
                                           std::to_string(image.size()));
  int blocks = 0, trailers = 0;
  Progress progress("restoring", layout.sectors());
  for (int s = 0; s < layout.sectors(); ++s) {
    const uint8_t auth = with_sector_key(s, auths, "written", [&](uint8_t auth) {
      int written = 0;
      const VEL_STATUS st = restore_data(reader, key, layout, s, auth, image, written);
      if (st == VEL_OK) blocks += written;
      return st;
    });
    if (o.trailers) {
      check(restore_trailer(reader, key, layout, s, auth, image),
            "cannot write the trailer of sector " + std::to_string(s));
      ++trailers;
    }
    progress.show(s + 1);
  }
  context.out.result({{"file", o.file},
                      {"blocks_written", blocks},
                      {"trailers_written", trailers},
                      {"verified", true},
                      {"card_type", card.type},
                      {"uid", to_hex(card.uid)}},
                     o.file + " restored onto " + card_type_name(card.type) + " " + to_hex(card.uid) + ": " +
                         std::to_string(blocks) + " blocks and " + std::to_string(trailers) +
                         " trailers written and verified");
}

}  // namespace

void add_image_commands(CLI::App &app, Context &context) {
  auto dump_options = std::make_shared<ImageOptions>();
  auto *d = app.add_subcommand("dump", "read the whole card into a binary image file (all or nothing)");
  add_key_options(*d, dump_options->key);
  d->add_option("-o,--output", dump_options->file, "the image file to write")->type_name("FILE")->required();
  context.on(d, [dump_options](Context &c) { dump(c, *dump_options); });

  auto restore_options = std::make_shared<ImageOptions>();
  auto *r = app.add_subcommand("restore",
                               "write a card image back onto a card of the same size (not block 0; trailers "
                               "only with --trailers) and verify it");
  add_key_options(*r, restore_options->key);
  r->add_option("-i,--input", restore_options->file, "the image file to write")
      ->type_name("FILE")
      ->required();
  r->add_flag("--trailers", restore_options->trailers,
              "write the sector trailers (keys and access conditions) from the image as well");
  context.on(r, [restore_options](Context &c) { restore(c, *restore_options); });
}

}  // namespace orvex_cli
