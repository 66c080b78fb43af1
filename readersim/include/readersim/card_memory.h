// Card memory as the simulated reader keeps it: new cards in their factory state, the card keys
// stored in the reader, and card images as plain binary dumps (the card's bytes in block order, as
// common card tools write them).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "readersim/card.h"

namespace readersim {

using CardKey = std::array<uint8_t, 6>;

// The card keys stored in the reader, addressed by key index. A reader leaves the factory with
// every slot holding the transport key FF FF FF FF FF FF.
struct StoredKeys {
  static constexpr std::size_t kCount = 32;
  std::array<CardKey, kCount> keys;
  StoredKeys() { keys.fill(CardKey{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}); }
};

// Bytes of a card type's memory image; 0 for a type whose memory the simulation does not model.
// MIFARE Classic 1K (0x21), 2K (0x23), 4K (0x22, 0x24); NFC Forum Type 2 tags (0x01, 0x04 to 0x0B).
std::size_t memory_size(uint8_t type);

// A card of a modelled type in its factory state: block 0 made from the UID, transport keys and
// transport access conditions in every MIFARE Classic trailer; a Type 2 tag with its UID pages, no
// lock bits and an empty capability container. Throws std::invalid_argument for another type or
// a UID that is not 4, 7 or 10 bytes long.
Card new_card(uint8_t type, std::vector<uint8_t> uid);

// Gives a card laid without memory (as from parse_card) its factory image; a card that already
// has memory, or whose type has none modelled, is left as it is.
void ensure_memory(Card &card);

// A card from its dump. The UID is taken from block 0 (the first four bytes on MIFARE Classic, the
// seven UID bytes of pages 0 and 1 on a Type 2 tag). Throws std::invalid_argument when the size
// does not fit the type.
Card card_from_dump(uint8_t type, std::span<const uint8_t> image);
Card load_dump(uint8_t type, const std::string &path);
// Writes the card's memory image. Throws std::runtime_error when the file cannot be written.
void save_dump(const Card &card, const std::string &path);

}  // namespace readersim
