// The cards in the reader's field. Out of anticollision mode the card commands reach the first card
// laid on; in anticollision mode they reach the selected card, or none. The addressed card is
// ReaderState::card, the others wait in Field::beside in the order they were laid on.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "readersim/reader_state.h"

namespace readersim {

// Every card in the field, in the order laid on.
std::vector<const Card *> cards_in_field(const ReaderState &state);
// Lays another card beside those there. Throws std::invalid_argument for a UID that is not 4, 7 or
// 10 bytes long, or one that a card in the field already has.
void add_card(ReaderState &state, Card card);
// Takes every card off.
void clear_field(ReaderState &state);
// Takes the card with this UID off; false when none has it.
bool remove_card(ReaderState &state, std::span<const uint8_t> uid);

void set_anticollision(ReaderState &state, bool on);
// The card with this UID becomes the addressed one; false (and none selected) when none has it.
bool select_card(ReaderState &state, std::span<const uint8_t> uid);
void deselect_card(ReaderState &state);

}  // namespace readersim
