// Which card lies in the field. With no card every one of these answers VEL_NO_CARD.
#include <algorithm>

#include "readersim/command_table.h"

namespace readersim {
namespace {

// The card serial of the short identifier is the UID's first four bytes, whatever the UID's size.
Reply card_id(const Request &, ReaderState &state) {
  if (!state.card) return Reply::failure(error_code::kNoCard);
  const auto &uid = state.card->uid;
  return Reply::response(
      state.card->type, 0,
      std::vector<uint8_t>(uid.begin(), uid.begin() + std::min<std::ptrdiff_t>(4, std::ssize(uid))));
}

Reply card_id_extended(const Request &, ReaderState &state) {
  if (!state.card) return Reply::failure(error_code::kNoCard);
  const auto &uid = state.card->uid;
  return Reply::response(state.card->type, static_cast<uint8_t>(uid.size()), uid);
}

Reply card_type(const Request &, ReaderState &state) {
  if (!state.card) return Reply::failure(error_code::kNoCard);
  return Reply::response(state.card->type);
}

}  // namespace

void register_card_id(CommandTable &table) {
  table.add(0x13, card_id);
  table.add(0x2C, card_id_extended);
  table.add(0x3C, card_type);
}

}  // namespace readersim
