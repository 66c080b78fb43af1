#include "card_editors/card_operation.h"

#include <QPushButton>
#include <QTableWidget>
#include <utility>

#include "main_window/access_rights_window.h"
#include "widgets/form_helpers.h"
#include "register/register_recorder.h"
#include "widgets/panel_status_bar.h"

namespace portena {

// No answer within the time-out, or a transfer cut short; no reader open; a failed driver call (0xA0
// with the driver's status in the low bits: a closed or unplugged reader among them).
bool link_failed(VEL_STATUS status) {
  const auto code = static_cast<uint32_t>(status);
  return code == VEL_COMMUNICATION_BREAK || code == VEL_READER_PORT_NOT_OPENED || (code & ~0x1Fu) == 0xA0u;
}

CardIdentity ReaderCalls::identify() {
  CardIdentity card;
  (*this)([&] {
    VEL_STATUS status = VEL_OK;
    card = identify_card(&status);
    return status;
  });
  return card;
}

void ReaderCalls::signal(bool ok) {
  // The reader's answer to the signal changes nothing for the operator.
  (*this)([ok] {
    return ok ? ReaderUISignal(FUNCT_LIGHT_OK, FUNCT_SOUND_OK) : ReaderUISignal(FUNCT_LIGHT_ERR, FUNCT_SOUND_ERR);
  });
}

CardOperation::CardOperation(TfrmAccessRights &window)
    : window_(window), started_(!window.FunctionOn() && !window.ReaderOn()) {
  if (!started_) return;
  window_.SetFunctionOn(true);
  window_.SetCardButtonsBusy(true);
}

CardOperation::~CardOperation() {
  if (started_ && !handed_over_) window_.EndCardOperation();
}

void CardOperation::run(CardWork work) {
  handed_over_ = true;
  window_.RunCardWork(std::move(work));
}

void TfrmAccessRights::ShowOutcome(bool ok, const QString &done, const QString &failed) {
  SetStatusBarValue(*stbStatBar, 3, ok ? done : failed);
}

void TfrmAccessRights::SetCardButtonsBusy(bool busy) {
  for (QPushButton *button : {rights.btnSetRights, validity.btnSetDateAndTimes, preview.btnLoadDataFromCard,
                              preview.btnEraseRights, preview.btnEraseAllRights, preview.btnEditRights,
                              preview.btnGetDateTimeValidity})
    button->setEnabled(!busy);
}

void TfrmAccessRights::ShowCardBusy() {
  const QString shown = stbStatBar->panelText(3);
  if (shown == kCardBusyText) return;
  panel3_before_busy_ = shown;
  SetStatusBarValue(*stbStatBar, 3, kCardBusyText);
}

void TfrmAccessRights::EndCardOperation() {
  SetFunctionOn(false);
  SetCardButtonsBusy(false);
  // An operation that showed no outcome of its own leaves panel 3 as it found it.
  if (stbStatBar->panelText(3) == kCardBusyText) SetStatusBarValue(*stbStatBar, 3, panel3_before_busy_);
}

void TfrmAccessRights::RunCardWork(CardWork work) {
  ShowCardBusy();
  if (reader_thread_.joinable()) reader_thread_.join();
  reader_thread_ = std::thread([this, work = std::move(work)] {
    ReaderCalls calls;
    CardOutcome outcome = work(calls);
    QMetaObject::invokeMethod(
        this,
        [this, outcome = std::move(outcome)] {
          guard_.guard(outcome);
          EndCardOperation();
        },
        Qt::QueuedConnection);
  });
}

bool TfrmAccessRights::CardButton(std::function<void()> click) {
  // A polling step holds the reader: the click waits for its end instead of being lost. The
  // buttons wait with it, so that a second click cannot queue behind the first.
  if (FReaderOn && !FFunctionOn) {
    if (queued_click_) return false;
    queued_click_ = std::move(click);
    SetCardButtonsBusy(true);
    ShowCardBusy();
    return true;
  }
  click();
  return true;
}

void TfrmAccessRights::RunQueuedClick() {
  const std::function<void()> click = std::exchange(queued_click_, nullptr);
  if (!click) return;
  guard_.guard(click);
  // A click that started no operation (the selected row holds no right) leaves the window as it was.
  if (!FFunctionOn) EndCardOperation();
}

void TfrmAccessRights::connectCardOperations() {
  const auto card_button = [this](QPushButton *button, void (TfrmAccessRights::*handler)()) {
    on(guard_, button, &QPushButton::clicked, this, [this, handler] { CardButton([this, handler] { (this->*handler)(); }); });
  };
  card_button(rights.btnSetRights, &TfrmAccessRights::btnSetRightsClick);
  card_button(preview.btnLoadDataFromCard, &TfrmAccessRights::btnLoadDataFromCardClick);
  card_button(preview.btnEraseRights, &TfrmAccessRights::btnEraseRightsClick);
  card_button(preview.btnEraseAllRights, &TfrmAccessRights::btnEraseAllRightsClick);
  card_button(preview.btnEditRights, &TfrmAccessRights::btnEditRightsClick);
  card_button(preview.btnGetDateTimeValidity, &TfrmAccessRights::btnGetDateTimeValidityClick);
  card_button(validity.btnSetDateAndTimes, &TfrmAccessRights::btnSetDateAndTimesClick);
  connect(preview.stgPreview, &QTableWidget::currentCellChanged, this,
          [this](int row, int column) { guard_.guard([&] { stgPreviewSelection(column, row); }); });
}

}  // namespace portena
