// What every card operation started by a button shares: the busy flag that keeps the polling step
// and other operations out while it talks to the card, and the reader's light signals.
#pragma once

#include <cstdint>

namespace portena {

class TfrmAccessRights;

// Light and sound modes of ReaderUISignal for an operation's outcome.
inline constexpr uint8_t FUNCT_LIGHT_OK = 4;
inline constexpr uint8_t FUNCT_SOUND_OK = 0;
inline constexpr uint8_t FUNCT_LIGHT_ERR = 2;
inline constexpr uint8_t FUNCT_SOUND_ERR = 0;

// Takes the busy flag for the life of one card operation. When a polling step or another
// operation is running, the flag is not taken and the operation must do nothing at all.
class CardOperation {
 public:
  explicit CardOperation(TfrmAccessRights &window);
  ~CardOperation();
  CardOperation(const CardOperation &) = delete;
  CardOperation &operator=(const CardOperation &) = delete;

  bool started() const { return started_; }

 private:
  TfrmAccessRights &window_;
  bool started_;
};

}  // namespace portena
