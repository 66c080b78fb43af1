// frmRegister ("DNEVNIK"): the card register, newest first, filtered by card (the card on the
// reader with one click), by room or by a range of UTC days; what it lists can be saved as CSV.
#pragma once

#include <QDialog>
#include <QList>
#include <exception>
#include <functional>
#include <optional>
#include <thread>

#include "register/card_register.h"
#include "register/register_recorder.h"

class QCheckBox;
class QDateEdit;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace portena {

class PanelStatusBar;
class ProgramGuard;
class SqlConnection;

class TfrmRegister : public QDialog {
 public:
  // Asks for the card on the reader; the answer comes later, on the event thread: the card, or
  // nothing when the reader stayed busy with another operation.
  using CardAnswer = std::function<void(std::optional<CardIdentity>)>;
  using CardQuery = std::function<void(CardAnswer)>;

  TfrmRegister(ProgramGuard &guard, SqlConnection &connection, CardQuery card_on_reader, QWidget *parent);

  // The reads under way end before the window goes.
  ~TfrmRegister() override;

  // Lists the rows that the filter fields ask for, newest first and at most 1000; when more match,
  // the status line says that only the first ones are shown. A room that is not a number is said
  // beside its field and nothing is read. The rows are read on a thread of their own, through a
  // connection of its own, so that a database that hangs holds the list and not the window:
  // meanwhile PRIKAZI and CSV wait, and a refresh asked for runs when the read ends. A failed read
  // is shown as the program's database errors are, when it ends.
  void RegisterRefresh();
  void btnCardOnReaderClick();
  // Writes the listed rows, with the column headings, to `path`. Throws PortenaError.
  void SaveCsv(const QString &path) const;
  const QList<RegisterRow> &listed() const { return rows_; }
  // How many of this desk's rows wait for the register; the status line says so when some do.
  void setWaiting(std::function<int()> waiting) { waiting_ = std::move(waiting); }

  QLineEdit *txtCard;
  QPushButton *btnCardOnReader;
  QLineEdit *txtRoom;
  QLabel *lblRoomError;  // why the room typed is not taken
  QCheckBox *chkDates;
  QDateEdit *dtpFrom;
  QDateEdit *dtpUntil;
  QPushButton *btnShow;
  QPushButton *btnCsv;
  QTableWidget *stgRegister;
  PanelStatusBar *stbRegister;

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  // Nothing when the room typed is not a number.
  std::optional<RegisterFilter> filter() const;
  // On the event thread, when a read has ended.
  void ReadEnded(const QList<RegisterRow> &rows, bool cut_off, int limit, const std::exception_ptr &failure);
  void btnCsvClick();

  // The card the reader found: its rows are listed.
  void ShowCardOnReader(const std::optional<CardIdentity> &card);

  ProgramGuard &guard_;
  // The desk's database: its reads go through connections of their own to the same target.
  SqlConnection &connection_;
  CardQuery card_on_reader_;
  QList<RegisterRow> rows_;
  std::thread reader_;
  bool reading_ = false;
  bool read_again_ = false;
  std::function<int()> waiting_;
};

// One register row as the window shows it and the CSV holds it, column by column.
QStringList register_cells(const RegisterRow &row);
// The column headings of register_cells.
QStringList register_headings();
// The save dialog of the CSV file, in the program's language: its labels, its buttons and the
// question before a file is replaced are the program's own.
void prepare_csv_dialog(QFileDialog &dialog);

// A CSV field: quoted, with quotes doubled, when it holds a comma, a quote or a line break.
QString csv_field(const QString &text);

}  // namespace portena
