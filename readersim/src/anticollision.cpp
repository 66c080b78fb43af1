// Anticollision over the cards in the field: mode on and off, enumeration, the UID list, select by
// UID (card commands then reach that card), deselect, and the state.
//
// UID list layout: for each card, in the order the cards were laid on, one byte with the UID's
// length followed by the UID (4, 7 or 10 bytes); as many whole entries as fit in one answer block
// (254 bytes). Enumeration answers v0 = the number of cards listed, v1 = the list's length, and
// keeps the list for the list command, which answers v0 = the length and the list as its block.
//
// Enumerate, list and select out of anticollision mode: 0F. No card in the field on enumeration,
// an empty list, or no card with the UID to select: 08. A select block whose length is not the
// UID size in parameter 0: 0F.
#include "readersim/command_table.h"
#include "readersim/field.h"

namespace readersim {
namespace {

constexpr std::size_t kLargestList = 254;

Reply enable(const Request &, ReaderState &state) {
  set_anticollision(state, true);
  return Reply::response();
}

Reply disable(const Request &, ReaderState &state) {
  set_anticollision(state, false);
  return Reply::response();
}

Reply enumerate(const Request &, ReaderState &state) {
  if (!state.field.anticollision) return Reply::failure(error_code::kParametersError);
  auto &f = state.field;
  f.uid_list.clear();
  f.listed = 0;
  for (const Card *c : cards_in_field(state)) {
    if (f.uid_list.size() + 1 + c->uid.size() > kLargestList) break;
    f.uid_list.push_back(static_cast<uint8_t>(c->uid.size()));
    f.uid_list.insert(f.uid_list.end(), c->uid.begin(), c->uid.end());
    ++f.listed;
  }
  if (f.listed == 0) return Reply::failure(error_code::kNoCard);
  return Reply::response(f.listed, static_cast<uint8_t>(f.uid_list.size()));
}

Reply list(const Request &, ReaderState &state) {
  if (!state.field.anticollision) return Reply::failure(error_code::kParametersError);
  if (state.field.uid_list.empty()) return Reply::failure(error_code::kNoCard);
  return Reply::response(static_cast<uint8_t>(state.field.uid_list.size()), 0, state.field.uid_list);
}

Reply select(const Request &r, ReaderState &state) {
  if (!state.field.anticollision || r.block.size() != r.command.p0)
    return Reply::failure(error_code::kParametersError);
  if (!select_card(state, r.block)) return Reply::failure(error_code::kNoCard);
  return Reply::response(state.card->type);
}

Reply deselect(const Request &, ReaderState &state) {
  deselect_card(state);
  return Reply::response();
}

Reply status(const Request &, ReaderState &state) {
  return Reply::response(state.field.anticollision ? 1 : 0, state.field.selected ? 1 : 0);
}

}  // namespace

void register_anticollision(CommandTable &table) {
  table.add(0x2D, enable);
  table.add(0x2E, disable);
  table.add(0x37, enumerate);
  table.add(0x38, list);
  table.add(0x39, select);
  table.add(0x3A, deselect);
  table.add(0x3B, status);
}

}  // namespace readersim
