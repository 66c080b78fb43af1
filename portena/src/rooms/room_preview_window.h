// frmRoomPreview: the rooms table, each room with the first and last reader of its doors. Lists,
// adds, changes and deletes rooms; every change is committed at once and both lists reloaded.
#pragma once

#include <QDialog>
#include <QVariantList>
#include <cstdint>
#include <functional>

class QFrame;
class QLineEdit;
class QPushButton;
class QTableView;

namespace portena {

class PanelStatusBar;
class ProgramGuard;
class TDataModule1;

class TfrmRoomPreview : public QDialog {
 public:
  // rooms_changed refreshes the main window's room selector and reader range.
  TfrmRoomPreview(ProgramGuard &guard, TDataModule1 &data, std::function<void()> rooms_changed);

  // Reloads the list; no row is highlighted afterwards.
  void RoomRefresh();
  void btnNewClick();
  void btnNewExitClick();
  void btnNewSaveClick();
  void btnEditClick();
  void btnExitEditClick();
  void btnUpdateClick();
  void btnDeleteClick();
  void dgrRoomCellClick(int row);
  // The highlighted row moved (mouse or keyboard): DELETE and the edit panel act on it.
  void dgrRoomHighlight();

  int32_t id() const { return ID; }

  QFrame *pnlNew;
  QLineEdit *txtNewRoomNr;
  QLineEdit *txtNewFirstReader;
  QLineEdit *txtNewLastReader;
  QPushButton *btnNewSave;
  QPushButton *btnNewExit;
  QTableView *dgrRoom;
  QFrame *pnlEditRoom;
  QLineEdit *txtUpdateRoomNr;
  QLineEdit *txtUpdateFirstReader;
  QLineEdit *txtUpdateLastReader;
  QPushButton *btnUpdate;
  QPushButton *btnExitEdit;
  QPushButton *btnEdit;
  QPushButton *btnNew;
  QPushButton *btnDelete;
  PanelStatusBar *stbRoom;

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  void FormShow();
  void showCount();
  // Reloads the list and highlights again the row for which `keep` holds, if it is still there.
  void reload(const std::function<bool(const QVariantList &)> &keep);
  // Shows what is wrong with a room as typed, if anything; returns whether it was refused.
  bool refuseTyped(const QString &room, const QString &first, const QString &last);
  // Runs one change of the rooms table (committed by `work`) and reloads both lists whatever
  // happened. The first failure is shown in one box: a conflict with another desk's change with its
  // own text; any other database error saying in the program's words what went wrong (a likely
  // duplicate room where `duplicate_possible`) with the database's own message as detail. Returns
  // whether everything succeeded.
  bool change(bool duplicate_possible, const std::function<void()> &work,
              const std::function<bool(const QVariantList &)> &keep);

  ProgramGuard &guard_;
  TDataModule1 &data_;
  std::function<void()> rooms_changed_;
  // IDPrava of the highlighted row; 0 when none is.
  int32_t ID = 0;
  QString clicked_room_;      // room number of the highlighted row
  QVariantList clicked_row_;  // that row as the list showed it
};

}  // namespace portena
