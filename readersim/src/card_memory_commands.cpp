// The reader's card-memory commands: block, linear, value-block and sector-trailer access and the
// linear format, on MIFARE Classic cards (authenticated as the card demands) and Type 2 tags.
//
// Every command sends a block that opens with a 4-byte address header, then in provided-key mode
// the 6 key bytes, then its data. Parameter 0 holds the key-mode field (bits 5-6) and the key type
// (bit 0: key A or key B); parameter 1 the key index in key-index mode. Where the key comes from:
//   key index  the key stored in the reader under that index (0-31; beyond that code 7);
//   AKM1       this reader tries its stored keys in index order, 0 to 31, and uses the first one
//              the sector accepts for the requested key type;
//   AKM2       this reader uses the stored key whose index is the sector number modulo 32 (sectors
//              32-39 of a 4K card share keys 0-7 with sectors 0-7);
//   provided   the key sent with the command.
// Type 2 tags have no keys: the key mode is checked for form and otherwise ignored.
//
// Refusals: 8 no card, 6 an address beyond the card, 7 a key index the reader does not have,
// 10 an ordinary write aimed at a sector trailer, 11 a trailer named by a block that is none,
// 12 an unknown trailer addressing mode, 13 access conditions that do not fit in 3 bits,
// 14 authentication failed (also for a sector whose access bytes are inconsistent: the card has
// blocked it for good), 3 and 4 a read or write the access conditions (or a read-only block or
// page) forbid, 114 a block that is no value block, 115 a value block whose address bytes disagree
// (the value is sent all the same), 116 an increment or decrement the access conditions forbid or
// that would leave the 32-bit range, 15 a malformed request, 9 a command the card type lacks.
#include <algorithm>
#include <cstring>
#include <limits>

#include "mifare_classic.h"
#include "readersim/card_memory.h"
#include "readersim/command_table.h"
#include "type2_tag.h"

namespace readersim {
namespace {

namespace refusal {
constexpr uint8_t kReadingError = 0x03;
constexpr uint8_t kWritingError = 0x04;
constexpr uint8_t kMaxAddressExceeded = 0x06;
constexpr uint8_t kMaxKeyIndexExceeded = 0x07;
constexpr uint8_t kDirectTrailerWrite = 0x0A;
constexpr uint8_t kNotSectorTrailer = 0x0B;
constexpr uint8_t kWrongAddressMode = 0x0C;
constexpr uint8_t kWrongAccessBits = 0x0D;
constexpr uint8_t kAuthError = 0x0E;
constexpr uint8_t kValueBlockInvalid = 0x72;
constexpr uint8_t kValueBlockAddressInvalid = 0x73;
constexpr uint8_t kValueBlockManipulation = 0x74;
}  // namespace refusal

using mifare::Operation;
using Block = std::array<uint8_t, mifare::kBlockSize>;

constexpr std::size_t kHeaderSize = 4;
constexpr std::size_t kKeySize = 6;
// The largest block an answer carries: 254 data bytes and the checksum.
constexpr std::size_t kLargestAnswer = 254;

enum class KeySource { kIndex, kAkm1, kAkm2, kProvided };

struct KeyChoice {
  bool key_b = false;
  KeySource source = KeySource::kIndex;
  uint8_t index = 0;
  CardKey provided{};
};

// A card-memory request taken apart: address header, key choice and data.
struct MemoryRequest {
  std::array<uint8_t, kHeaderSize> header{};
  KeyChoice key;
  std::span<const uint8_t> data;
};

// 0 when the request is well formed; data_length is what the command carries after header and key.
uint8_t parse(const Request &r, std::size_t data_length, MemoryRequest &out) {
  const uint8_t p0 = r.command.p0;
  if ((p0 & 0x9E) != 0) return error_code::kParametersError;
  out.key.key_b = (p0 & 0x01) != 0;
  out.key.source = static_cast<KeySource>((p0 >> 5) & 0x03);
  const std::size_t key_length = out.key.source == KeySource::kProvided ? kKeySize : 0;
  if (r.block.size() != kHeaderSize + key_length + data_length) return error_code::kParametersError;
  if (out.key.source == KeySource::kIndex) {
    if (r.command.p1 >= StoredKeys::kCount) return refusal::kMaxKeyIndexExceeded;
    out.key.index = r.command.p1;
  }
  std::copy_n(r.block.begin(), kHeaderSize, out.header.begin());
  if (key_length != 0) std::copy_n(r.block.begin() + kHeaderSize, kKeySize, out.key.provided.begin());
  out.data = r.block.subspan(kHeaderSize + key_length);
  return 0;
}

// One command's access to a MIFARE Classic card: authenticates each sector it enters with the
// command's key choice and holds every access to the sector's conditions.
// Whether the card takes one more block write before it leaves the field (Card::writes_before_tear).
bool stays_for_write(Card &card) {
  auto &left = card.writes_before_tear;
  if (!left) return true;
  if (*left == 0) return false;
  --*left;
  return true;
}

class ClassicAccess {
 public:
  ClassicAccess(Card &card, const StoredKeys &keys, const KeyChoice &key)
      : card_(card), keys_(keys), key_(key) {}

  uint8_t enter(int sector) {
    if (sector == sector_) return 0;
    const auto conditions = conditions_of(sector);
    if (!conditions) return refusal::kAuthError;
    const uint8_t *card_key = block(mifare::trailer_of(sector)) + (key_.key_b ? 10 : 0);
    const auto accepted = [&](const CardKey &k) { return std::equal(k.begin(), k.end(), card_key); };
    bool ok = false;
    switch (key_.source) {
      case KeySource::kIndex:
        ok = accepted(keys_.keys[key_.index]);
        break;
      case KeySource::kAkm1:
        ok = std::any_of(keys_.keys.begin(), keys_.keys.end(), accepted);
        break;
      case KeySource::kAkm2:
        ok = accepted(keys_.keys[static_cast<std::size_t>(sector) % StoredKeys::kCount]);
        break;
      case KeySource::kProvided:
        ok = accepted(key_.provided);
        break;
    }
    if (!ok) return refusal::kAuthError;
    sector_ = sector;
    conditions_ = *conditions;
    return 0;
  }

  uint8_t read(int b, Block &out) {
    if (uint8_t s = enter(mifare::sector_of(b))) return s;
    if (!key_usable()) return refusal::kReadingError;
    if (!mifare::is_trailer(b)) {
      if (!mifare::data_permits(conditions_[mifare::group_of(b)], Operation::kRead, key_.key_b))
        return refusal::kReadingError;
      std::copy_n(block(b), out.size(), out.begin());
      return 0;
    }
    // Key A never leaves the card; the other parts only where the trailer's condition lets them.
    const auto rights = mifare::trailer_rights(conditions_[3], key_.key_b);
    out.fill(0);
    if (rights.read_access) std::copy_n(block(b) + 6, 4, out.begin() + 6);
    if (rights.read_key_b) std::copy_n(block(b) + 10, 6, out.begin() + 10);
    return 0;
  }

  uint8_t write(int b, std::span<const uint8_t> bytes) {
    if (mifare::is_trailer(b)) return refusal::kDirectTrailerWrite;
    if (uint8_t s = permit(b, Operation::kWrite, refusal::kWritingError)) return s;
    if (b == 0) return refusal::kWritingError;  // the manufacturer block is read-only
    if (!stays_for_write(card_)) return error_code::kNoCard;
    std::copy(bytes.begin(), bytes.end(), block(b));
    return 0;
  }

  uint8_t permit(int b, Operation op, uint8_t refused) {
    if (uint8_t s = enter(mifare::sector_of(b))) return s;
    if (!key_usable() || !mifare::data_permits(conditions_[mifare::group_of(b)], op, key_.key_b))
      return refused;
    return 0;
  }

  // Writes a trailer part by part; a part the key may not write refuses the whole write unless
  // it stays as it is, so that a change the card would drop is never reported as done.
  uint8_t write_trailer(int sector, const Block &bytes) {
    if (uint8_t s = enter(sector)) return s;
    if (!key_usable()) return refusal::kWritingError;
    const auto rights = mifare::trailer_rights(conditions_[3], key_.key_b);
    uint8_t *t = block(mifare::trailer_of(sector));
    const auto same = [&](int from, int count) {
      return std::equal(t + from, t + from + count, bytes.begin() + from);
    };
    if ((!rights.write_key_a && !same(0, 6)) || (!rights.write_access && !same(6, 4)) ||
        (!rights.write_key_b && !same(10, 6)))
      return refusal::kWritingError;
    if (!stays_for_write(card_)) return error_code::kNoCard;
    std::copy(bytes.begin(), bytes.end(), t);
    sector_ = -1;  // new keys and conditions take effect at the next authentication
    return 0;
  }

  uint8_t *block(int b) { return card_.memory.data() + static_cast<std::ptrdiff_t>(b) * mifare::kBlockSize; }

 private:
  std::optional<mifare::Conditions> conditions_of(int sector) {
    return mifare::decode_access(std::span<const uint8_t, 3>(block(mifare::trailer_of(sector)) + 6, 3));
  }
  bool key_usable() const { return !key_.key_b || mifare::key_b_usable(conditions_[3]); }

  Card &card_;
  const StoredKeys &keys_;
  KeyChoice key_;
  int sector_ = -1;
  mifare::Conditions conditions_{};
};

// The card in the field with its memory, or the refusal.
Card *card_in_field(ReaderState &state) {
  if (!state.card || state.card->writes_before_tear == std::size_t{0}) return nullptr;
  ensure_memory(*state.card);
  return state.card->memory.size() == memory_size(state.card->type) && memory_size(state.card->type) != 0
             ? &*state.card
             : nullptr;
}

Reply refuse(uint8_t code) {
  return Reply::failure(code);
}

// Absolute block of a request: the header's byte 0, or block in sector (byte 0) of sector (byte 1).
int block_of(const Card &card, const MemoryRequest &m, bool in_sector) {
  const int first = m.header[0], sector = m.header[1];
  if (type2::is_type2(card.type)) {
    if (in_sector && sector != 0) return -1;
    return first < type2::page_count(card.type) ? first : -1;
  }
  if (!in_sector) return first < mifare::block_count(card.type) ? first : -1;
  if (sector >= mifare::sector_count(card.type) || first >= mifare::blocks_in_sector(sector)) return -1;
  return mifare::first_block(sector) + first;
}

// The common start of every command: a well-formed request and a card to work on.
struct Prepared {
  uint8_t status = 0;
  Card *card = nullptr;
  MemoryRequest request;
};
Prepared prepare(const Request &r, ReaderState &state, std::size_t data_length) {
  Prepared p;
  p.status = parse(r, data_length, p.request);
  if (p.status != 0) return p;
  p.card = card_in_field(state);
  if (p.card == nullptr) p.status = error_code::kNoCard;
  return p;
}

template <bool InSector>
Reply block_read(const Request &r, ReaderState &state) {
  Prepared p = prepare(r, state, 0);
  if (p.status != 0) return refuse(p.status);
  const int b = block_of(*p.card, p.request, InSector);
  if (b < 0) return refuse(refusal::kMaxAddressExceeded);
  Block out{};
  if (type2::is_type2(p.card->type)) {
    out = type2::read(p.card->memory, b);
  } else if (uint8_t s = ClassicAccess(*p.card, state.stored_keys, p.request.key).read(b, out)) {
    return refuse(s);
  }
  return Reply::response(0, 0, std::vector<uint8_t>(out.begin(), out.end()));
}

template <bool InSector>
Reply block_write(const Request &r, ReaderState &state) {
  Prepared p = prepare(r, state, mifare::kBlockSize);
  if (p.status != 0) return refuse(p.status);
  const int b = block_of(*p.card, p.request, InSector);
  if (b < 0) return refuse(refusal::kMaxAddressExceeded);
  if (type2::is_type2(p.card->type)) {
    // A tag page holds the first 4 bytes of the block.
    if (!stays_for_write(*p.card)) return refuse(error_code::kNoCard);
    const bool ok = type2::write(p.card->memory, b, p.request.data.first<type2::kPageSize>());
    return ok ? Reply::response() : refuse(refusal::kWritingError);
  }
  const uint8_t s = ClassicAccess(*p.card, state.stored_keys, p.request.key).write(b, p.request.data);
  return s == 0 ? Reply::response() : refuse(s);
}

// A byte range of the linear data space, read or written block by block (page by page on a tag).
// Stops at the first block that fails; what was written before it stays written.
uint8_t linear_transfer(Card &card, const StoredKeys &keys, const KeyChoice &key, std::size_t address,
                        std::span<uint8_t> read_into, std::span<const uint8_t> write_from) {
  const bool writing = !write_from.empty();
  const std::size_t length = writing ? write_from.size() : read_into.size();
  if (type2::is_type2(card.type)) {
    if (address + length > static_cast<std::size_t>(type2::data_size(card.type)))
      return refusal::kMaxAddressExceeded;
    for (std::size_t done = 0; done < length;) {
      const std::size_t at = address + done, offset = at % type2::kPageSize;
      const int page = type2::kFirstDataPage + static_cast<int>(at / type2::kPageSize);
      const std::size_t n = std::min(length - done, type2::kPageSize - offset);
      uint8_t *p = card.memory.data() + static_cast<std::ptrdiff_t>(page) * type2::kPageSize;
      if (writing) {
        std::array<uint8_t, type2::kPageSize> bytes;
        std::copy_n(p, bytes.size(), bytes.begin());
        std::copy_n(write_from.begin() + static_cast<std::ptrdiff_t>(done), n,
                    bytes.begin() + static_cast<std::ptrdiff_t>(offset));
        if (!stays_for_write(card)) return error_code::kNoCard;
        if (!type2::write(card.memory, page, bytes)) return refusal::kWritingError;
      } else {
        std::copy_n(p + offset, n, read_into.begin() + static_cast<std::ptrdiff_t>(done));
      }
      done += n;
    }
    return 0;
  }
  const std::vector<int> blocks = mifare::linear_blocks(card.type);
  if (address + length > blocks.size() * mifare::kBlockSize) return refusal::kMaxAddressExceeded;
  ClassicAccess access(card, keys, key);
  for (std::size_t done = 0; done < length;) {
    const std::size_t at = address + done, offset = at % mifare::kBlockSize;
    const int b = blocks[at / mifare::kBlockSize];
    const std::size_t n = std::min(length - done, mifare::kBlockSize - offset);
    if (writing) {
      if (uint8_t s = access.permit(b, Operation::kWrite, refusal::kWritingError)) return s;
      if (!stays_for_write(card)) return error_code::kNoCard;
      std::copy_n(write_from.begin() + static_cast<std::ptrdiff_t>(done), n, access.block(b) + offset);
    } else {
      Block bytes;
      if (uint8_t s = access.read(b, bytes)) return s;
      std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), n,
                  read_into.begin() + static_cast<std::ptrdiff_t>(done));
    }
    done += n;
  }
  return 0;
}

std::size_t word16(const MemoryRequest &m, int at) {
  return m.header[at] | std::size_t{m.header[at + 1]} << 8;
}

Reply linear_read(const Request &r, ReaderState &state) {
  Prepared p = prepare(r, state, 0);
  if (p.status != 0) return refuse(p.status);
  const std::size_t length = word16(p.request, 2);
  // This reader answers a range with one block; an empty range with a block that is its checksum
  // alone.
  if (length > kLargestAnswer) return refuse(error_code::kParametersError);
  std::vector<uint8_t> data(length);
  if (uint8_t s = linear_transfer(*p.card, state.stored_keys, p.request.key, word16(p.request, 0), data, {}))
    return refuse(s);
  Reply reply = Reply::response(0, 0, std::move(data));
  reply.empty_block = length == 0;
  return reply;
}

// The header of a linear write names the length of its data, which must be all the block carries.
Reply linear_write(const Request &r, ReaderState &state) {
  const std::size_t key_length = (r.command.p0 & 0x60) == 0x60 ? kKeySize : 0;
  const std::size_t data_length =
      r.block.size() >= kHeaderSize + key_length ? r.block.size() - kHeaderSize - key_length : 0;
  Prepared p = prepare(r, state, data_length);
  if (p.status != 0) return refuse(p.status);
  if (word16(p.request, 2) != data_length) return refuse(error_code::kParametersError);
  if (uint8_t s = linear_transfer(*p.card, state.stored_keys, p.request.key, word16(p.request, 0), {},
                                  p.request.data))
    return refuse(s);
  return Reply::response();
}

// MIFARE Classic value layout: value, inverted value, value, then address, inverted address,
// address, inverted address.
bool value_layout_holds(const uint8_t *b) {
  for (int i = 0; i < 4; ++i)
    if (b[i] != b[8 + i] || static_cast<uint8_t>(~b[i]) != b[4 + i]) return false;
  return true;
}
bool value_address_holds(const uint8_t *b) {
  return b[12] == b[14] && b[13] == b[15] && static_cast<uint8_t>(~b[12]) == b[13];
}
int32_t value_of(const uint8_t *b) {
  return static_cast<int32_t>(b[0] | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24);
}
void store_value(uint8_t *b, int32_t value, uint8_t address) {
  const auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) {
    b[i] = b[8 + i] = static_cast<uint8_t>(v >> (8 * i));
    b[4 + i] = static_cast<uint8_t>(~b[i]);
  }
  b[12] = b[14] = address;
  b[13] = b[15] = static_cast<uint8_t>(~address);
}

// Value commands address a data block of a MIFARE Classic card.
struct ValueTarget {
  uint8_t status = 0;
  Card *card = nullptr;
  MemoryRequest request;
  int block = -1;
};
ValueTarget value_target(const Request &r, ReaderState &state, std::size_t data_length, bool in_sector) {
  ValueTarget t;
  Prepared p = prepare(r, state, data_length);
  t.status = p.status;
  if (t.status != 0) return t;
  t.card = p.card;
  t.request = p.request;
  if (!mifare::is_classic(t.card->type)) {
    t.status = error_code::kCommandNotSupported;
    return t;
  }
  t.block = block_of(*t.card, t.request, in_sector);
  if (t.block < 0) t.status = refusal::kMaxAddressExceeded;
  return t;
}

template <bool InSector>
Reply value_read(const Request &r, ReaderState &state) {
  ValueTarget t = value_target(r, state, 0, InSector);
  if (t.status != 0) return refuse(t.status);
  Block b;
  if (uint8_t s = ClassicAccess(*t.card, state.stored_keys, t.request.key).read(t.block, b)) return refuse(s);
  if (mifare::is_trailer(t.block) || !value_layout_holds(b.data()))
    return refuse(refusal::kValueBlockInvalid);
  std::vector<uint8_t> value(b.begin(), b.begin() + 4);
  if (!value_address_holds(b.data()))
    return Reply::failure(refusal::kValueBlockAddressInvalid, std::move(value));
  return Reply::response(b[12], 0, std::move(value));
}

template <bool InSector>
Reply value_write(const Request &r, ReaderState &state) {
  ValueTarget t = value_target(r, state, 4, InSector);
  if (t.status != 0) return refuse(t.status);
  Block b;
  store_value(b.data(), value_of(t.request.data.data()), t.request.header[3]);
  const uint8_t s = ClassicAccess(*t.card, state.stored_keys, t.request.key).write(t.block, b);
  return s == 0 ? Reply::response() : refuse(s);
}

template <bool InSector, int Sign>
Reply value_change(const Request &r, ReaderState &state) {
  ValueTarget t = value_target(r, state, 4, InSector);
  if (t.status != 0) return refuse(t.status);
  if (mifare::is_trailer(t.block)) return refuse(refusal::kDirectTrailerWrite);
  ClassicAccess access(*t.card, state.stored_keys, t.request.key);
  const Operation op = Sign > 0 ? Operation::kIncrement : Operation::kDecrement;
  if (uint8_t s = access.permit(t.block, op, refusal::kValueBlockManipulation)) return refuse(s);
  uint8_t *b = access.block(t.block);
  if (!value_layout_holds(b)) return refuse(refusal::kValueBlockInvalid);
  const uint8_t *d = t.request.data.data();
  const int64_t delta = d[0] | int64_t{d[1]} << 8 | int64_t{d[2]} << 16 | int64_t{d[3]} << 24;
  const int64_t result = value_of(b) + Sign * delta;
  if (result < std::numeric_limits<int32_t>::min() || result > std::numeric_limits<int32_t>::max())
    return refuse(refusal::kValueBlockManipulation);
  store_value(b, static_cast<int32_t>(result), b[12]);
  return Reply::response();
}

// The sector a trailer command names: mode 1 by sector number, mode 0 by the trailer's block.
uint8_t trailer_sector(const Card &card, const MemoryRequest &m, int &sector) {
  const uint8_t address = m.header[0], mode = m.header[2];
  if (mode == 1) {
    if (address >= mifare::sector_count(card.type)) return refusal::kMaxAddressExceeded;
    sector = address;
    return 0;
  }
  if (mode != 0) return refusal::kWrongAddressMode;
  if (address >= mifare::block_count(card.type)) return refusal::kMaxAddressExceeded;
  if (!mifare::is_trailer(address)) return refusal::kNotSectorTrailer;
  sector = mifare::sector_of(address);
  return 0;
}

// A trailer from new keys, the four conditions and byte 9; false when a condition does not fit.
bool compose_trailer(std::span<const uint8_t> key_a, const mifare::Conditions &conditions, uint8_t byte9,
                     std::span<const uint8_t> key_b, Block &out) {
  for (uint8_t c : conditions)
    if (c > 7) return false;
  const auto access = mifare::encode_access(conditions);
  std::copy_n(key_a.begin(), 6, out.begin());
  std::copy(access.begin(), access.end(), out.begin() + 6);
  out[9] = byte9;
  std::copy_n(key_b.begin(), 6, out.begin() + 10);
  return true;
}

template <bool Composed>
Reply trailer_write(const Request &r, ReaderState &state) {
  Prepared p = prepare(r, state, mifare::kBlockSize);
  if (p.status != 0) return refuse(p.status);
  if (!mifare::is_classic(p.card->type)) return refuse(error_code::kCommandNotSupported);
  int sector = 0;
  if (uint8_t s = trailer_sector(*p.card, p.request, sector)) return refuse(s);
  const auto d = p.request.data;
  Block trailer;
  if (!Composed) {
    std::copy(d.begin(), d.end(), trailer.begin());
  } else if (!compose_trailer(d.first(6), {d[6], d[7], d[8], d[9]}, p.request.header[3], d.subspan(10),
                              trailer)) {
    return refuse(refusal::kWrongAccessBits);
  }
  const uint8_t s = ClassicAccess(*p.card, state.stored_keys, p.request.key).write_trailer(sector, trailer);
  return s == 0 ? Reply::response() : refuse(s);
}

// Formats sector after sector; the answer's parameter 0 counts the sectors formatted, also in the
// error frame of the sector that stops it.
Reply linear_format(const Request &r, ReaderState &state) {
  Prepared p = prepare(r, state, 2 * kKeySize);
  if (p.status != 0) return refuse(p.status);
  if (!mifare::is_classic(p.card->type)) return refuse(error_code::kCommandNotSupported);
  const uint8_t data_access = p.request.header[0], trailer_access = p.request.header[1];
  Block trailer;
  const auto d = p.request.data;
  if (!compose_trailer(d.first(6), {data_access, data_access, data_access, trailer_access},
                       p.request.header[3], d.subspan(6), trailer))
    return refuse(refusal::kWrongAccessBits);
  ClassicAccess access(*p.card, state.stored_keys, p.request.key);
  const int sectors = mifare::sector_count(p.card->type);
  for (int s = 0; s < sectors; ++s) {
    if (uint8_t status = access.write_trailer(s, trailer)) {
      Reply stop = Reply::failure(status);
      stop.v0 = static_cast<uint8_t>(s);
      return stop;
    }
  }
  return Reply::response(static_cast<uint8_t>(sectors));
}

}  // namespace

void register_card_memory(CommandTable &table) {
  table.add(0x14, linear_read);
  table.add(0x15, linear_write);
  table.add(0x16, block_read<false>);
  table.add(0x17, block_write<false>);
  table.add(0x18, block_read<true>);
  table.add(0x19, block_write<true>);
  table.add(0x1A, trailer_write<true>);
  table.add(0x1D, value_read<false>);
  table.add(0x1E, value_write<false>);
  table.add(0x1F, value_read<true>);
  table.add(0x20, value_write<true>);
  table.add(0x21, value_change<false, +1>);
  table.add(0x22, value_change<false, -1>);
  table.add(0x23, value_change<true, +1>);
  table.add(0x24, value_change<true, -1>);
  table.add(0x25, linear_format);
  table.add(0x2F, trailer_write<false>);
}

}  // namespace readersim
