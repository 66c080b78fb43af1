// The room selector of the rights editor and the reader range of the room it shows.
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

#include "main_window/access_rights_window.h"
#include "database/data_module.h"
#include "rooms/room_statements.h"

namespace portena {

// Reloads the rooms by ascending number. The room shown before stays shown when it still exists;
// otherwise the lowest room is.
void TfrmAccessRights::RoomUpdate() {
  QComboBox *selector = rights.cboRoom;
  const QSignalBlocker quiet(selector);
  const QString shown = selector->currentText();
  if (selector->model() != data_->dsSobe) {
    selector->setModel(data_->dsSobe);
    selector->setModelColumn(1);
  }
  data_->quSobe->Close();
  data_->quSobe->setSQL(room_sql::select_ordered(data_->table()));
  data_->quSobe->Open();
  const int kept = shown.isEmpty() ? -1 : selector->findText(shown);
  selector->setCurrentIndex(kept >= 0 ? kept : (selector->count() > 0 ? 0 : -1));
}

void TfrmAccessRights::RoomChange() {
  SqlQuery *lookup = data_->myKveri;
  lookup->Close();
  lookup->setSQL(room_sql::select_room(data_->table()));
  lookup->setParam(QStringLiteral("condition"), rights.cboRoom->currentText());
  lookup->Open();
  rights.txtSetFirstReader->setText(lookup->Field(2).toString());
  rights.txtSetLastReader->setText(lookup->Field(3).toString());
  rights.cboRoom->update();
}

void TfrmAccessRights::RoomReload() {
  const QString shown = rights.cboRoom->currentText();
  RoomUpdate();
  if (rights.cboRoom->currentText() != shown) RoomChange();
}

void TfrmAccessRights::cboRoomChange() {
  RoomChange();
}

}  // namespace portena
