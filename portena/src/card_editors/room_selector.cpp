// The room selector of the rights editor and the reader range of the room it shows.
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

#include "main_window/access_rights_window.h"
#include "database/data_module.h"
#include "app/portena_error.h"
#include "rooms/room_statements.h"
#include "widgets/panel_status_bar.h"

namespace portena {
namespace {

// The first and last reader of a room as the rooms table holds them now, read with `lookup`;
// empty texts for a room that is not there.
std::pair<QString, QString> room_readers(SqlQuery &lookup, const QString &table, const QString &room) {
  lookup.Close();
  lookup.setSQL(room_sql::select_room(table));
  lookup.setParam(QStringLiteral("condition"), room);
  lookup.Open();
  return {lookup.Field(2).toString(), lookup.Field(3).toString()};
}

// The same through the data module's query, on the event thread.
std::pair<QString, QString> room_readers(TDataModule1 &data, const QString &room) {
  return room_readers(*data.myKveri, data.table(), room);
}

// The same through a connection made for this lookup on the calling thread and closed after it.
std::pair<QString, QString> room_readers(const DatabaseTarget &target, const QString &table, const QString &room) {
  SqlConnection connection(nullptr);
  connection.setTarget(target);
  connection.Open();
  SqlTransaction transaction(connection, nullptr);
  SqlQuery lookup(QStringLiteral("roomLookup"), connection, transaction, nullptr);
  return room_readers(lookup, table, room);
}

}  // namespace

// Reloads the rooms by ascending number. The room shown before stays shown when it still exists;
// otherwise the lowest room is.
void TfrmAccessRights::RoomUpdate() {
  QComboBox *selector = rights.cboRoom;
  const QSignalBlocker quiet(selector);
  const QString shown = selector->currentText();
  // A range left in the fields when the room it belongs to is no longer shown (another room, or
  // none when the database failed) could be written to a card under no room: it goes, on every path.
  struct KeepOnlyTheShownRoomsRange {
    TfrmAccessRights &window;
    const QString &shown;
    ~KeepOnlyTheShownRoomsRange() {
      if (window.rights.cboRoom->currentIndex() >= 0 && window.rights.cboRoom->currentText() == shown) return;
      window.rights.txtSetFirstReader->clear();
      window.rights.txtSetLastReader->clear();
      window.room_range_.reset();
    }
  } keep{*this, shown};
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
  // Emptied first, so that a lookup that fails leaves no range of the room shown before.
  rights.txtSetFirstReader->clear();
  rights.txtSetLastReader->clear();
  room_range_.reset();
  const QString room = rights.cboRoom->currentText();
  if (room.isEmpty()) return;
  const auto [first, last] = room_readers(*data_, room);
  rights.txtSetFirstReader->setText(first);
  rights.txtSetLastReader->setText(last);
  room_range_ = RoomRange{room, first, last};
  rights.cboRoom->update();
}

void TfrmAccessRights::RoomReload() {
  const QString shown = rights.cboRoom->currentText();
  RoomUpdate();
  if (rights.cboRoom->currentText() != shown) RoomChange();
}

std::optional<TfrmAccessRights::RoomRange> TfrmAccessRights::RoomRangeToCheck() const {
  // A range loaded from a right on a card (EDIT), or typed, is not the room's.
  if (!room_range_ || room_range_->room != rights.cboRoom->currentText() ||
      room_range_->first != rights.txtSetFirstReader->text() ||
      room_range_->last != rights.txtSetLastReader->text())
    return std::nullopt;
  return room_range_;
}

bool TfrmAccessRights::RoomRangeChanged(const DatabaseTarget &target, const QString &table, const RoomRange &range) {
  std::pair<QString, QString> now;
  try {
    now = room_readers(target, table, range.room);
  } catch (const PortenaError &) {
    // A database that cannot be asked now leaves the range as last read: the desk works on
    // through an outage, and the register row names the readers written.
    return false;
  }
  return now.first != range.first || now.second != range.last;
}

void TfrmAccessRights::ShowRoomChanged() {
  // A room deleted meanwhile leaves the selector, and its range the fields.
  RoomUpdate();
  RoomChange();
  SetStatusBarValue(*stbStatBar, 3, QStringLiteral("Soba je izmenjena - prava nisu upisana !"));
}

void TfrmAccessRights::cboRoomChange() {
  RoomChange();
}

}  // namespace portena
