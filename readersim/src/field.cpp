/*
 * Keeps the cards lying on the simulated reader. The addressed card sits in state.card and the
 * others in field.beside, while field.slot records the addressed card's place among them. That
 * lets listings and put_back restore the laid-on order. Outside anticollision mode, settle
 * addresses the first card again after every change; in anticollision mode only select_card
 * addresses a card.
 */
#include "readersim/field.h"

#include <algorithm>
#include <stdexcept>

namespace readersim {
namespace {

// The addressed card goes back to its place among the others.
void put_back(ReaderState &state) {
  if (!state.card) return;
  auto &beside = state.field.beside;
  // The slot is clamped to the list size because removals may have shortened beside. A slot of 5
  // with three cards left puts the card last.
  beside.insert(beside.begin() + static_cast<std::ptrdiff_t>(std::min(state.field.slot, beside.size())),
                std::move(*state.card));
  state.card.reset();
  state.field.selected = false;
}

// index must be a valid position in beside.
void address(ReaderState &state, std::size_t index) {
  auto &beside = state.field.beside;
  state.field.slot = index;
  state.card = std::move(beside[index]);
  beside.erase(beside.begin() + static_cast<std::ptrdiff_t>(index));
}

// Out of anticollision mode the first card of the field is the one the commands reach.
void settle(ReaderState &state) {
  if (state.field.anticollision) return;
  put_back(state);
  if (!state.field.beside.empty()) address(state, 0);
}

// Whole UIDs are compared, so a UID that is a prefix of another does not match. Returns -1 when no
// card matches.
std::ptrdiff_t find(const std::vector<Card> &cards, std::span<const uint8_t> uid) {
  auto at = std::find_if(cards.begin(), cards.end(), [&](const Card &c) {
    return std::equal(c.uid.begin(), c.uid.end(), uid.begin(), uid.end());
  });
  return at == cards.end() ? -1 : at - cards.begin();
}

}  // namespace

std::vector<const Card *> cards_in_field(const ReaderState &state) {
  std::vector<const Card *> cards;
  for (const Card &c : state.field.beside) cards.push_back(&c);
  if (state.card)
    cards.insert(cards.begin() + static_cast<std::ptrdiff_t>(std::min(state.field.slot, cards.size())),
                 &*state.card);
  return cards;
}

void add_card(ReaderState &state, Card card) {
  // A duplicate UID is refused whether it belongs to the addressed card or one beside it.
  if (!valid_uid_size(card.uid.size())) throw std::invalid_argument("card UID must be 4, 7 or 10 bytes");
  for (const Card *c : cards_in_field(state))
    if (c->uid == card.uid) throw std::invalid_argument("a card with this UID already lies on the reader");
  state.field.beside.push_back(std::move(card));
  settle(state);
}

void clear_field(ReaderState &state) {
  state.card.reset();
  state.field.beside.clear();
  state.field.selected = false;
}

bool remove_card(ReaderState &state, std::span<const uint8_t> uid) {
  if (state.card && std::equal(state.card->uid.begin(), state.card->uid.end(), uid.begin(), uid.end())) {
    state.card.reset();
    state.field.selected = false;
  } else {
    const std::ptrdiff_t at = find(state.field.beside, uid);
    if (at < 0) return false;
    state.field.beside.erase(state.field.beside.begin() + at);
    // Removing a card that lies before the addressed card's slot shifts the slot down, keeping it
    // at the same place.
    if (static_cast<std::size_t>(at) < state.field.slot) --state.field.slot;
  }
  settle(state);
  return true;
}

void set_anticollision(ReaderState &state, bool on) {
  state.field.anticollision = on;
  put_back(state);
  settle(state);
}

bool select_card(ReaderState &state, std::span<const uint8_t> uid) {
  // The current card goes back first, so the search covers every card. On a miss no card stays
  // addressed or selected.
  put_back(state);
  const std::ptrdiff_t at = find(state.field.beside, uid);
  if (at < 0) return false;
  address(state, static_cast<std::size_t>(at));
  state.field.selected = true;
  return true;
}

void deselect_card(ReaderState &state) {
  put_back(state);
  settle(state);
}

}  // namespace readersim
