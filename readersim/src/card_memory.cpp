/*
 * Builds cards that carry a memory image, either MIFARE Classic blocks or Type 2 tag pages, from a
 * type and UID or from a raw dump, and writes that memory back out as a raw file. new_card and
 * card_from_dump both require a type whose modelled memory size is nonzero.
 */
#include "readersim/card_memory.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "mifare_classic.h"
#include "type2_tag.h"

namespace readersim {

// Classic types count blocks and every other type counts Type 2 pages; callers treat a result of
// zero as no memory model for the type.
std::size_t memory_size(uint8_t type) {
  if (mifare::is_classic(type))
    return static_cast<std::size_t>(mifare::block_count(type)) * mifare::kBlockSize;
  return static_cast<std::size_t>(type2::page_count(type)) * type2::kPageSize;
}

Card new_card(uint8_t type, std::vector<uint8_t> uid) {
  if (!valid_uid_size(uid.size())) throw std::invalid_argument("card UID must be 4, 7 or 10 bytes");
  if (memory_size(type) == 0) throw std::invalid_argument("no card memory is modelled for this card type");
  Card card;
  card.type = type;
  card.uid = std::move(uid);
  ensure_memory(card);
  return card;
}

void ensure_memory(Card &card) {
  // Memory that is already present, from a dump or earlier writes, is kept; only an empty memory
  // gets a factory image built from type and UID.
  if (!card.memory.empty()) return;
  if (mifare::is_classic(card.type)) card.memory = mifare::factory_image(card.type, card.uid);
  if (type2::is_type2(card.type)) card.memory = type2::factory_image(card.type, card.uid);
}

Card card_from_dump(uint8_t type, std::span<const uint8_t> image) {
  if (memory_size(type) == 0 || image.size() != memory_size(type))
    throw std::invalid_argument("dump size does not fit the card type");
  Card card;
  card.type = type;
  // A Classic UID is always the dump's first four bytes, so a Classic card loaded this way never
  // has a 7- or 10-byte UID.
  card.uid = mifare::is_classic(type) ? std::vector<uint8_t>(image.begin(), image.begin() + 4)
                                      : type2::uid_of(image);
  card.memory.assign(image.begin(), image.end());
  return card;
}

Card load_dump(uint8_t type, const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::invalid_argument("cannot read dump " + path);
  // Reads the whole file byte for byte; card_from_dump then rejects any size that differs from the
  // type's memory size.
  const std::vector<uint8_t> image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return card_from_dump(type, image);
}

void save_dump(const Card &card, const std::string &path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(card.memory.data()),
            static_cast<std::streamsize>(card.memory.size()));
  // Checked only after writing, so an open failure and a write failure both throw, and by then the
  // file is already truncated.
  if (!out) throw std::runtime_error("cannot write dump " + path);
}

}  // namespace readersim
