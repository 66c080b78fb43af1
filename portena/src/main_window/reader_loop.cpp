// Reader polling: every tick opens the reader when it is not open, checks that it still answers,
// looks for a card, and shows the outcome in panels 0 and 1 of the status bar.
#include <QMetaObject>

#include "main_window/access_rights_window.h"
#include "widgets/panel_status_bar.h"
#include "app/program_guard.h"

namespace portena {

// The library calls of one step. With `open` false the step first opens the reader, which for a
// reader that is plugged in but silent takes seconds of time-outs at every line speed. With
// `identify` set and a card in the field, the step also reads the card's UID.
ReaderStep run_reader_step(bool open, bool identify) {
  ReaderStep step;
  if (!open) {
    step.tried_open = true;
    step.status = ReaderOpen();
    step.opened = open = step.status == VEL_OK;
  }
  if (open) {
    uint32_t reader_type = 0;
    step.status = GetReaderType(&reader_type);
    if (step.status == VEL_OK) {
      step.answered = true;
      step.status = GetKestraCardType(&step.card_type);
      step.card_on = step.status == VEL_OK;
      if (step.card_on && identify) step.uid = identify_card().uid;
    } else {
      // The reader stopped answering: close it so that the next step opens it again.
      open = false;
      ReaderClose();
    }
  }
  step.open = open;
  return step;
}

void TfrmAccessRights::TimerTimer() {
  // A card operation is talking to the reader; its boxes let ticks through, the step waits.
  if (FFunctionOn) return;
  ReaderLoop();
}

void TfrmAccessRights::ReaderLoop() {
  // The step before is still under way.
  if (FReaderOn) return;
  SetReaderOn(true);
  // Every step runs off the event thread: an open reader that stops answering holds its calls for
  // the time-out, and opening a silent one takes seconds. FReaderOn stays set until the outcome is
  // shown, which keeps every other call to the reader out: the library's single-reader calls must
  // never run on two threads at once.
  const bool open = Conn;
  // Only while the preview page shows a card's data is the card in the field identified, to tell
  // whether it is still the card that data was read from.
  const bool identify = shown_uid_.has_value();
  if (reader_thread_.joinable()) reader_thread_.join();
  reader_thread_ = std::thread([this, open, identify] {
    const ReaderStep step = run_reader_step(open, identify);
    QMetaObject::invokeMethod(
        this,
        [this, step] {
          guard_.guard([&] { FinishReaderLoop(step); });
          RunQueuedClick();
        },
        Qt::QueuedConnection);
  });
}

void TfrmAccessRights::FinishReaderLoop(const ReaderStep &step) {
  // The step ends on every path: a flag left set would keep the reader out for good.
  struct StepEnd {
    TfrmAccessRights &window;
    ~StepEnd() { window.SetReaderOn(false); }
  } end{*this};
  FnStatus = step.status;
  Conn = step.open;
  if (step.tried_open) {
    SetStatusBarValue(*stbStatBar, 0,
                      step.opened ? QStringLiteral("CONNECTED") : QStringLiteral("NOT CONNECTED"));
    // No reader, so nothing is known about a card.
    if (!step.opened) SetStatusBarValue(*stbStatBar, 1, QString());
  }
  if (step.answered)
    SetStatusBarValue(*stbStatBar, 1, step.card_on ? QStringLiteral("CARD ON") : QStringLiteral("NO CARD"));
  // What the preview page shows belongs to the card that was read: once no card is seen (or the
  // reader cannot tell), a card of another type lies there, or a card with another UID (a card of
  // the same type swapped within one step), it is no longer this card's.
  const bool same_card = step.card_on && (last_card_type_ < 0 || last_card_type_ == step.card_type) &&
                         (!shown_uid_ || ShowsCard(step.uid));
  if (!same_card) ClearCardData();
  last_card_type_ = step.card_on ? step.card_type : -1;
}

void TfrmAccessRights::SetFunctionOn(bool on) {
  if (FFunctionOn != on) FFunctionOn = on;
}

void TfrmAccessRights::SetReaderOn(bool on) {
  if (FReaderOn != on) FReaderOn = on;
}

}  // namespace portena
