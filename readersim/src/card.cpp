/*
 * Parses and prints the TYPE:UID text form of a card: one hex type byte, a separator, then a UID
 * of 4, 7 or 10 hex bytes.
 */
#include "readersim/card.h"

#include <stdexcept>

#include "hex.h"

namespace readersim {

bool valid_uid_size(std::size_t size) {
  return size == 4 || size == 7 || size == 10;
}

Card parse_card(std::string_view text) {
  // A colon or a space splits type from UID; with "21:04A1B2C3", split is 2, type 0x21 and the UID
  // four bytes.
  auto split = text.find_first_of(": ");
  if (split == std::string_view::npos)
    throw std::invalid_argument("card wants TYPE:UID in hex, e.g. 21:04A1B2C3");
  auto type = parse_hex_number(text.substr(0, split), 0xFF);
  // Type text longer than four characters is refused even when its value fits one byte.
  if (!type || split > 4) throw std::invalid_argument("card type is not one hex byte");
  auto uid = parse_hex(text.substr(split + 1));
  if (!uid) throw std::invalid_argument("card UID is not hex bytes");
  if (!valid_uid_size(uid->size())) throw std::invalid_argument("card UID must be 4, 7 or 10 bytes");
  return Card{static_cast<uint8_t>(*type), std::move(*uid), {}, {}, {}};
}

std::string describe(const Card &card) {
  return to_hex(std::span(&card.type, 1)) + ":" + to_hex(card.uid, "");
}

}  // namespace readersim
