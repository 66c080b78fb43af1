// orvex read, orvex write: one block (absolute, or sector and block in sector) or a range of the
// card's linear data space, as hex on the command line or as a binary file.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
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

// The linear data space of the largest card is 3440 bytes; the address is 16 bits wide.
constexpr uint32_t kLinearEnd = 0x10000;
// One linear exchange moves at most 184 bytes (178 when the key travels with the data); moving
// that much per call lets the progress bar follow the exchanges.
constexpr uint16_t kLinearPiece = 178;

// The address options as typed. They become numbers only when the command runs, in block_of, or
// through number() for --linear and --length.
struct Address {
  std::string block, sector, index, linear, length;
  bool by_block() const { return !block.empty(); }
  bool by_sector() const { return !sector.empty(); }
};

// Exactly one of --block, --sector and --linear must be given. --index and --length stay outside
// the group, so the parser accepts them with any address. block_of reads --index only with
// --sector, and read() rejects --length without --linear.
void add_address_options(CLI::App &command, Address &a, bool with_length) {
  auto *where = command.add_option_group("address", "What to reach (one of)");
  where->add_option("--block", a.block, "absolute block number")->type_name("N");
  where->add_option("--sector", a.sector, "sector number, with --index for the block in it")->type_name("S");
  where->add_option("--linear", a.linear, "byte address in the card's linear data space")->type_name("ADDR");
  where->require_option(1);
  command.add_option("--index", a.index, "block in the sector (default 0)")->type_name("I");
  if (with_length) command.add_option("--length", a.length, "bytes to read from --linear")->type_name("N");
}

// Parses text as a number from 0 to max, else reports a usage error that names the option. For
// example, number("300", 255, "--block") fails with "--block wants a number from 0 to 255".
uint32_t number(const std::string &text, uint32_t max, const char *option) {
  const auto value = parse_number(text, max);
  if (!value) usage_error(std::string(option) + " wants a number from 0 to " + std::to_string(max));
  return *value;
}

// One block in either addressing form. name() feeds the failure and result text, and document()
// feeds the JSON; each shows only the fields of the form used.
struct Block {
  bool in_sector = false;
  uint8_t block = 0, sector = 0, index = 0;
  std::string name() const {
    return in_sector ? "sector " + std::to_string(sector) + " block " + std::to_string(index)
                     : "block " + std::to_string(block);
  }
  nlohmann::json document() const {
    return in_sector ? nlohmann::json{{"sector", sector}, {"index", index}}
                     : nlohmann::json{{"block", block}};
  }
};

// Called only without --linear, so --block is present whenever --sector is not. Each value is
// checked to 0..255 before it is narrowed to a byte, and a missing --index means block 0 of the
// sector.
Block block_of(const Address &a) {
  Block b;
  b.in_sector = a.by_sector();
  if (b.in_sector) {
    b.sector = static_cast<uint8_t>(number(a.sector, 255, "--sector"));
    b.index = static_cast<uint8_t>(a.index.empty() ? 0 : number(a.index, 255, "--index"));
  } else {
    b.block = static_cast<uint8_t>(number(a.block, 255, "--block"));
  }
  return b;
}

// Lines of 16 bytes with their linear address in front.
std::string hex_lines(uint32_t address, std::span<const uint8_t> data) {
  // Each line starts with address + at in four hex digits. For example, 20 bytes at 0x0100 give
  // "0100: " with 16 bytes and "0110: " with the last 4. read() keeps address + length within
  // 0x10000, so the label fits its 8-byte buffer.
  std::string text;
  for (std::size_t at = 0; at < data.size(); at += kBlockSize) {
    char label[8];
    std::snprintf(label, sizeof label, "%04X: ", static_cast<unsigned>(address + at));
    text += label + to_hex(data.subspan(at, std::min<std::size_t>(kBlockSize, data.size() - at)), " ") + "\n";
  }
  return text;
}

struct ReadOptions {
  Address address;
  KeyOptions key;
  std::string output;
};

// The key, auth mode and address are all checked before the reader is opened, so a usage error
// never reaches the reader. A single auth mode is used: key A unless --auth B.
void read(Context &context, const ReadOptions &o) {
  const Key key = o.key.resolve();
  const uint8_t auth = o.key.auth_mode();
  std::vector<uint8_t> data;
  uint32_t linear = 0;
  std::optional<Block> block;
  if (!o.address.linear.empty()) {
    linear = number(o.address.linear, kLinearEnd - 1, "--linear");
    if (o.address.length.empty()) usage_error("--linear wants --length");
    // The length is capped at the bytes left before kLinearEnd; at --linear 65280 it may be at
    // most 256.
    data.resize(number(o.address.length, kLinearEnd - linear, "--length"));
  } else {
    if (!o.address.length.empty()) usage_error("--length goes with --linear");
    block = block_of(o.address);
    data.resize(kBlockSize);
  }
  // Both would print to the same stream, mixing the raw bytes with the JSON document.
  if (context.json && o.output == kStandardStream) usage_error("--json and -o - both want standard output");
  std::unique_ptr<AtomicFile> file;
  if (!o.output.empty()) file = std::make_unique<AtomicFile>(o.output);

  Reader reader(context.reader);
  if (block) {
    // The arguments follow each operation's own order up to the auth mode, and call_keyed appends
    // the slot or the key bytes as the key source needs.
    const VEL_STATUS s = block->in_sector ? call_keyed(keyed::BlockInSectorRead, reader.handle(), key,
                                                       data.data(), block->sector, block->index, auth)
                                          : call_keyed(keyed::BlockRead, reader.handle(), key, data.data(),
                                                       block->block, auth);
    check(s, "cannot read " + block->name());
  } else {
    Progress progress("reading", static_cast<int>(data.size()));
    for (std::size_t done = 0; done < data.size();) {
      // The range goes in pieces of at most kLinearPiece bytes; 400 bytes go as 178, 178 and 44,
      // with progress shown after each. The address fits 16 bits because linear + done stays below
      // kLinearEnd.
      const auto piece = static_cast<uint16_t>(std::min<std::size_t>(kLinearPiece, data.size() - done));
      uint16_t moved = 0;
      // The message gives the inclusive range of the failing piece. From address 0, the second
      // piece reads as "linear bytes 178 to 355".
      check(call_keyed(keyed::LinearRead, reader.handle(), key, data.data() + done,
                       static_cast<uint16_t>(linear + done), piece, &moved, auth),
            "cannot read linear bytes " + std::to_string(linear + done) + " to " +
                std::to_string(linear + done + piece - 1));
      done += piece;
      progress.show(static_cast<int>(done));
    }
  }

  nlohmann::json document =
      block ? block->document() : nlohmann::json{{"address", linear}, {"length", data.size()}};
  std::string text;
  // With -o, the bytes go only to the file and the result reports their count. Without it, the hex
  // goes into both the JSON and the text: a block on one line, a linear range as addressed lines.
  if (file) {
    file->commit(data);
    document["file"] = o.output;
    document["bytes"] = data.size();
    text = std::to_string(data.size()) + " bytes written to " + o.output;
  } else {
    document["data"] = to_hex(data);
    text = block ? block->name() + ": " + to_hex(data, " ") : hex_lines(linear, data);
  }
  // The flag is false whenever no -o was given.
  context.out.result_beside(file && file->to_stdout(), document, text);
}

struct WriteOptions {
  Address address;
  KeyOptions key;
  std::string data, input;
};

void write(Context &context, const WriteOptions &o) {
  const Key key = o.key.resolve();
  const uint8_t auth = o.key.auth_mode();
  // The data comes from --data or -i, limited to kLinearEnd bytes, and is read before any address
  // is checked or the reader is opened.
  const std::vector<uint8_t> data = given_bytes(o.data, o.input, kLinearEnd, "write");
  nlohmann::json document;
  std::string text;
  if (!o.address.linear.empty()) {
    const uint32_t linear = number(o.address.linear, kLinearEnd - 1, "--linear");
    // Empty data is rejected, and the data must end by kLinearEnd; at --linear 65520 at most 16
    // bytes fit.
    if (data.empty() || data.size() > kLinearEnd - linear)
      usage_error("the data does not fit at that linear address");
    Reader reader(context.reader);
    Progress progress("writing", static_cast<int>(data.size()));
    for (std::size_t done = 0; done < data.size();) {
      const auto piece = static_cast<uint16_t>(std::min<std::size_t>(kLinearPiece, data.size() - done));
      uint16_t moved = 0;
      const VEL_STATUS s = call_keyed(keyed::LinearWrite, reader.handle(), key, data.data() + done,
                                      static_cast<uint16_t>(linear + done), piece, &moved, auth);
      // A failure reports how much reached the card: the earlier pieces plus what the failing call
      // says it moved. For 400 bytes failing in the third piece after moving 10, that is "366 of
      // 400 bytes written".
      if (s != VEL_OK)
        throw Failure(s, "cannot write linear bytes from " + std::to_string(linear + done) + " (" +
                             std::to_string(done + moved) + " of " + std::to_string(data.size()) +
                             " bytes written)");
      done += piece;
      progress.show(static_cast<int>(done));
    }
    document = {{"address", linear}, {"length", data.size()}};
    text = std::to_string(data.size()) + " bytes written from linear address " + std::to_string(linear);
  } else {
    const Block block = block_of(o.address);
    // A block write takes exactly kBlockSize bytes; shorter data is not padded.
    if (data.size() != kBlockSize) usage_error("a block takes exactly 16 bytes");
    Reader reader(context.reader);
    const VEL_STATUS s =
        block.in_sector ? call_keyed(keyed::BlockInSectorWrite, reader.handle(), key, data.data(),
                                     block.sector, block.index, auth)
                        : call_keyed(keyed::BlockWrite, reader.handle(), key, data.data(), block.block, auth);
    check(s, "cannot write " + block.name());
    document = block.document();
    text = block.name() + " written";
  }
  // Set on both paths, so every successful write result carries written: true.
  document["written"] = true;
  context.out.result(document, text);
}

}  // namespace

// Each command's options live in a shared_ptr held by its run callback, so the references the
// parser binds stay valid after this function returns. Read and write each get their own set.
void add_memory_commands(CLI::App &app, Context &context) {
  auto read_options = std::make_shared<ReadOptions>();
  auto *r = app.add_subcommand("read", "read a block or a linear range (hex on stdout, or -o FILE)");
  add_address_options(*r, read_options->address, true);
  add_key_options(*r, read_options->key);
  r->add_option("-o,--output", read_options->output, "write the bytes to this file (binary), - for stdout")
      ->type_name("FILE");
  context.on(r, [read_options](Context &c) { read(c, *read_options); });

  auto write_options = std::make_shared<WriteOptions>();
  auto *w = app.add_subcommand("write", "write a block or a linear range (--data HEX or -i FILE)");
  add_address_options(*w, write_options->address, false);
  add_key_options(*w, write_options->key);
  w->add_option("--data", write_options->data, "the bytes in hex (16 for a block)")->type_name("HEX");
  w->add_option("-i,--input", write_options->input, "take the bytes from this file (binary), - for stdin")
      ->type_name("FILE");
  context.on(w, [write_options](Context &c) { write(c, *write_options); });
}

}  // namespace orvex_cli
