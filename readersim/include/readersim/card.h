// A card in the reader's field: what the reader reports about it, and the memory and records it
// carries from one reader to the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "readersim/access_records.h"

namespace readersim {

struct Card {
  uint8_t type = 0;          // the reader's card-type code (0x21 MIFARE Classic 1K, ...)
  std::vector<uint8_t> uid;  // 4, 7 or 10 bytes

  // The card's memory image, in the card's own block order (16-byte MIFARE Classic blocks, 4-byte
  // Type 2 pages); empty until a command family that reaches card memory gives it a layout.
  std::vector<uint8_t> memory;

  // Further state that travels with the card (access-control records, value-block flags, ...)
  // goes here as members of its own type, added by the family that owns it.
  AccessRecords access;

  // A fault for tests of a card pulled away in the middle of a write: this many more block (page)
  // writes reach the memory; then the card has left the field and every command that reaches card
  // memory finds no card, until the fault is cleared (the card laid on again).
  std::optional<std::size_t> writes_before_tear;
};

// Single-size, double-size and triple-size UIDs are the only ones a card can have.
bool valid_uid_size(std::size_t size);

// A card from the text "TT:UUUU..." (or "TT UUUU..."): the type in two hex digits, the UID in hex.
// Throws std::invalid_argument with a message naming the fault.
Card parse_card(std::string_view text);

// "TT:UUUU...", the form parse_card reads.
std::string describe(const Card &card);

}  // namespace readersim
