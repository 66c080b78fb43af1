// What every card operation started by a button shares: the busy flag that keeps the polling step
// and other operations out while it talks to the card, the reader's light signals, and the thread
// its reader calls run on, so that a reader that falls silent never holds the window.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "orvex/orvex.h"

namespace portena {

class TfrmAccessRights;
struct CardIdentity;

// Light and sound modes of ReaderUISignal for an operation's outcome.
inline constexpr uint8_t FUNCT_LIGHT_OK = 4;
inline constexpr uint8_t FUNCT_SOUND_OK = 0;
inline constexpr uint8_t FUNCT_LIGHT_ERR = 2;
inline constexpr uint8_t FUNCT_SOUND_ERR = 0;

// Panel 3 while an operation waits for the reader or talks to the card.
inline const QString kCardBusyText = QStringLiteral("Rad sa karticom u toku...");

// A status that says the link to the reader is gone (no answer in time, no reader, a driver call
// refused), as opposed to an answer of the reader about the card.
bool link_failed(VEL_STATUS status);

// The reader calls of one card operation, made off the event thread. Once a call has lost the link,
// the calls after it are not sent: they fail at once with that call's status, so that an operation
// against a silent reader costs one time-out, not one per call.
class ReaderCalls {
 public:
  template <class Call>
  VEL_STATUS operator()(Call &&call) {
    if (link_failed(lost_)) return lost_;
    const VEL_STATUS status = call();
    if (link_failed(status)) lost_ = status;
    return status;
  }
  // The card on the reader now, by its UID.
  CardIdentity identify();
  // The light and sound that tell the operator the outcome at the reader.
  void signal(bool ok);

 private:
  VEL_STATUS lost_ = VEL_OK;
};

// What an operation's reader calls leave to be shown on the event thread when they end.
using CardOutcome = std::function<void()>;
using CardWork = std::function<CardOutcome(ReaderCalls &)>;

// Takes the busy flag for the life of one card operation and keeps the card buttons disabled
// meanwhile. When a polling step or another operation is running, the flag is not taken and the
// operation must do nothing at all. An operation that ends before it reaches the reader gives the
// flag back when this ends; one handed to run() gives it back once its outcome has been shown.
class CardOperation {
 public:
  explicit CardOperation(TfrmAccessRights &window);
  ~CardOperation();
  CardOperation(const CardOperation &) = delete;
  CardOperation &operator=(const CardOperation &) = delete;

  bool started() const { return started_; }
  // Runs `work` on the reader thread, panel 3 saying that the card is being worked on; the outcome
  // it returns is shown on the event thread.
  void run(CardWork work);

 private:
  TfrmAccessRights &window_;
  bool started_;
  bool handed_over_ = false;
};

}  // namespace portena
