#include "card_editors/card_operation.h"

#include <QPushButton>
#include <QTableWidget>

#include "main_window/access_rights_window.h"
#include "widgets/form_helpers.h"
#include "orvex/orvex.h"
#include "widgets/panel_status_bar.h"

namespace portena {

CardOperation::CardOperation(TfrmAccessRights &window)
    : window_(window), started_(!window.FunctionOn() && !window.ReaderOn()) {
  if (started_) window_.SetFunctionOn(true);
}

CardOperation::~CardOperation() {
  if (started_) window_.SetFunctionOn(false);
}

void TfrmAccessRights::ShowOutcome(bool ok, const QString &done, const QString &failed) {
  SetStatusBarValue(*stbStatBar, 3, ok ? done : failed);
  // The reader's answer to the signal changes nothing for the operator.
  if (ok)
    ReaderUISignal(FUNCT_LIGHT_OK, FUNCT_SOUND_OK);
  else
    ReaderUISignal(FUNCT_LIGHT_ERR, FUNCT_SOUND_ERR);
}

void TfrmAccessRights::connectCardOperations() {
  on(guard_, rights.btnSetRights, &QPushButton::clicked, this, [this] { btnSetRightsClick(); });
  on(guard_, preview.btnLoadDataFromCard, &QPushButton::clicked, this,
     [this] { btnLoadDataFromCardClick(); });
  on(guard_, preview.btnEraseRights, &QPushButton::clicked, this, [this] { btnEraseRightsClick(); });
  on(guard_, preview.btnEraseAllRights, &QPushButton::clicked, this, [this] { btnEraseAllRightsClick(); });
  on(guard_, preview.btnEditRights, &QPushButton::clicked, this, [this] { btnEditRightsClick(); });
  on(guard_, preview.btnGetDateTimeValidity, &QPushButton::clicked, this,
     [this] { btnGetDateTimeValidityClick(); });
  on(guard_, validity.btnSetDateAndTimes, &QPushButton::clicked, this, [this] { btnSetDateAndTimesClick(); });
  connect(preview.stgPreview, &QTableWidget::currentCellChanged, this,
          [this](int row, int column) { guard_.guard([&] { stgPreviewSelection(column, row); }); });
}

}  // namespace portena
