/*
 * Runs the rooms window. It has a grid over quListaSoba sorted by room number, two hidden panels
 * (one for a new room, one for editing the highlighted row), and NEW, EDIT and DELETE buttons.
 * Highlighting a row, by mouse or keyboard, copies it into ID, clicked_room_, clicked_row_ and the
 * edit fields, and enables DELETE. Every save is first checked by room_problems, then goes through
 * change(): one room_changes call, a reload, rooms_changed_, and at most one error box. reload()
 * clears the highlight and may select a row again, which refills the same state through the
 * selection signal.
 */
#include "rooms/room_preview_window.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>
#include <optional>

#include "database/data_module.h"
#include "app/database_message.h"
#include "app/decimal.h"
#include "widgets/form_helpers.h"
#include "widgets/panel_status_bar.h"
#include "app/portena_error.h"
#include "rooms/room_changes.h"
#include "rooms/room_statements.h"

namespace portena {
namespace {

const QString kDuplicateHint = QStringLiteral("Proverite da li ste mozda duplirali broj sobe");

// The highest reader number the rights editor can write: the card holds it plus 15 in 16 bits.
constexpr int kLastReader = 0xFFFF - 15;

// Room numbers and reader numbers are typed as digits only.
void digits_only(QLineEdit *field, int digits) {
  // The pattern allows zero digits, so a field can be emptied while typing; room_problems refuses
  // empty text. Five digits allow up to 99999, above kLastReader, so the range is checked there
  // too.
  field->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(digits)), field));
}

// What is wrong with a room as typed, one line per field; empty when it can be stored.
QString room_problems(const QString &room, const QString &first, const QString &last) {
  // One to nine digits keeps every accepted value within int, so the later toInt calls get a
  // number: 999999999 is the largest.
  static const QRegularExpression kDigits(QStringLiteral("^[0-9]{1,9}$"));
  QStringList problems;
  if (!kDigits.match(room.trimmed()).hasMatch()) problems << QStringLiteral("BROJ SOBE mora biti ceo broj !");
  const std::pair<const char *, QString> readers[] = {{"PRVI CITAC", first}, {"ZADNJI CITAC", last}};
  // Both readers get the same check. For example, "65521" has only digits but is above 65520, so
  // it gets a line in the message.
  for (const auto &[name, text] : readers)
    if (!kDigits.match(text.trimmed()).hasMatch() || text.trimmed().toInt() > kLastReader)
      problems << QStringLiteral("%1 mora biti broj od 0 do %2 !").arg(QLatin1String(name)).arg(kLastReader);
  // All problems are joined into one text so the operator sees them in a single box.
  return problems.join(QLatin1Char('\n'));
}

// A hidden panel with a heading, the three room fields and its two buttons.
QFrame *room_panel(const char *name, const QString &title, QLineEdit *room, QLineEdit *first, QLineEdit *last,
                   QPushButton *save, QPushButton *exit) {
  auto *panel = named<QFrame>(name);
  panel->setFrameShape(QFrame::StyledPanel);
  auto *heading = new QLabel(title);
  QFont font = heading->font();
  font.setBold(true);
  heading->setFont(font);
  heading->setAlignment(Qt::AlignCenter);
  auto *grid = new QGridLayout(panel);
  grid->addWidget(heading, 0, 0, 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("BROJ SOBE")), 1, 0);
  grid->addWidget(new QLabel(QStringLiteral("PRVI CITAC")), 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("ZADNJI CITAC")), 1, 2);
  grid->addWidget(room, 2, 0);
  grid->addWidget(first, 2, 1);
  grid->addWidget(last, 2, 2);
  grid->addWidget(save, 3, 1);
  grid->addWidget(exit, 3, 2);
  // The panel starts hidden; NEW and EDIT show it, and its EXIT hides it.
  panel->hide();
  return panel;
}

}  // namespace

TfrmRoomPreview::TfrmRoomPreview(ProgramGuard &guard, TDataModule1 &data, std::function<void()> rooms_changed)
    : txtNewRoomNr(named<QLineEdit>("txtNewRoomNr")),
      txtNewFirstReader(named<QLineEdit>("txtNewFirstReader")),
      txtNewLastReader(named<QLineEdit>("txtNewLastReader")),
      btnNewSave(named<QPushButton>("btnNewSave", QStringLiteral("SAVE"))),
      btnNewExit(named<QPushButton>("btnNewExit", QStringLiteral("EXIT"))),
      dgrRoom(named<QTableView>("dgrRoom")),
      txtUpdateRoomNr(named<QLineEdit>("txtUpdateRoomNr")),
      txtUpdateFirstReader(named<QLineEdit>("txtUpdateFirstReader")),
      txtUpdateLastReader(named<QLineEdit>("txtUpdateLastReader")),
      btnUpdate(named<QPushButton>("btnUpdate", QStringLiteral("SAVE"))),
      btnExitEdit(named<QPushButton>("btnExitEdit", QStringLiteral("EXIT"))),
      btnEdit(named<QPushButton>("btnEdit", QStringLiteral("EDIT"))),
      btnNew(named<QPushButton>("btnNew", QStringLiteral("NOV UNOS"))),
      btnDelete(named<QPushButton>("btnDelete", QStringLiteral("DELETE"))),
      stbRoom(new PanelStatusBar(QStringLiteral("stbRoom"), {110, 50, 0})),
      guard_(guard),
      data_(data),
      rooms_changed_(std::move(rooms_changed)) {
  setObjectName(QStringLiteral("frmRoomPreview"));
  setWindowTitle(QStringLiteral("- Pregled citaca po sobama -"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::WindowStaysOnTopHint);
  setFixedSize(340, 545);

  // The new-room panel sits above the grid and the edit panel below it, as the layout adds them.
  pnlNew = room_panel("pnlNew", QStringLiteral("NOV UNOS"), txtNewRoomNr, txtNewFirstReader, txtNewLastReader,
                      btnNewSave, btnNewExit);
  // Rooms allow nine digits, matching room_problems. Readers allow five digits, and their range is
  // checked on save.
  for (QLineEdit *room : {txtNewRoomNr, txtUpdateRoomNr}) digits_only(room, 9);
  for (QLineEdit *reader : {txtNewFirstReader, txtNewLastReader, txtUpdateFirstReader, txtUpdateLastReader})
    digits_only(reader, 5);
  pnlEditRoom = room_panel("pnlEditRoom", QStringLiteral("EDITOVANJE"), txtUpdateRoomNr, txtUpdateFirstReader,
                           txtUpdateLastReader, btnUpdate, btnExitEdit);

  // Only columns 1 to 3 get headings; column 0 holds the row key.
  data_.dsListaSoba->setHeaderData(1, Qt::Horizontal, QStringLiteral("BROJ SOBE"));
  data_.dsListaSoba->setHeaderData(2, Qt::Horizontal, QStringLiteral("PRVI CITAC"));
  data_.dsListaSoba->setHeaderData(3, Qt::Horizontal, QStringLiteral("ZADNJI CITAC"));
  dgrRoom->setModel(data_.dsListaSoba);
  dgrRoom->setSelectionBehavior(QAbstractItemView::SelectRows);
  dgrRoom->setSelectionMode(QAbstractItemView::SingleSelection);
  dgrRoom->setEditTriggers(QAbstractItemView::NoEditTriggers);
  dgrRoom->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  dgrRoom->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  dgrRoom->verticalHeader()->hide();
  dgrRoom->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  // The selection keeps its colour when the grid has no focus.
  QPalette palette = dgrRoom->palette();
  palette.setColor(QPalette::Inactive, QPalette::Highlight,
                   palette.color(QPalette::Active, QPalette::Highlight));
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   palette.color(QPalette::Active, QPalette::HighlightedText));
  dgrRoom->setPalette(palette);
  // Column 0 is hidden again after every model reset, so each reload keeps IDPrava out of sight.
  connect(data_.dsListaSoba, &QAbstractItemModel::modelReset, dgrRoom, [this] { dgrRoom->hideColumn(0); });

  // DELETE stays off until a row is highlighted; dgrRoomCellClick turns it on.
  btnDelete->setEnabled(false);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(btnEdit);
  buttons->addWidget(btnNew);
  buttons->addWidget(btnDelete);

  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  column->addWidget(pnlNew);
  column->addWidget(dgrRoom, 1);
  column->addWidget(pnlEditRoom);
  column->addLayout(buttons);
  column->addWidget(stbRoom);
  stbRoom->setPanelText(0, QStringLiteral("UNETO :"));

  on(guard_, btnNew, &QPushButton::clicked, this, [this] { btnNewClick(); });
  on(guard_, btnNewExit, &QPushButton::clicked, this, [this] { btnNewExitClick(); });
  on(guard_, btnNewSave, &QPushButton::clicked, this, [this] { btnNewSaveClick(); });
  on(guard_, btnEdit, &QPushButton::clicked, this, [this] { btnEditClick(); });
  on(guard_, btnExitEdit, &QPushButton::clicked, this, [this] { btnExitEditClick(); });
  on(guard_, btnUpdate, &QPushButton::clicked, this, [this] { btnUpdateClick(); });
  on(guard_, btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
  // Cell clicks and selection changes run inside guard_.guard, like the buttons, so an exception
  // in them is handled the same way.
  connect(dgrRoom, &QTableView::clicked, this,
          [this](const QModelIndex &index) { guard_.guard([&] { dgrRoomCellClick(index.row()); }); });
  connect(dgrRoom->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { guard_.guard([this] { dgrRoomHighlight(); }); });

  // Return saves what was typed in the panel it was typed in; no button of the window is pressed
  // by Return otherwise.
  for (QPushButton *button : findChildren<QPushButton *>()) button->setAutoDefault(false);
  // Return in a field of either panel clicks that panel's own save button.
  for (QLineEdit *field : {txtNewRoomNr, txtNewFirstReader, txtNewLastReader})
    connect(field, &QLineEdit::returnPressed, btnNewSave, &QPushButton::click);
  for (QLineEdit *field : {txtUpdateRoomNr, txtUpdateFirstReader, txtUpdateLastReader})
    connect(field, &QLineEdit::returnPressed, btnUpdate, &QPushButton::click);
}

void TfrmRoomPreview::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // Only show events sent by the program reload the list. A spontaneous one from the window
  // system, such as a restore, leaves the list as it is.
  if (!event->spontaneous()) guard_.guard([this] { FormShow(); });
}

// Other desks may have changed the table since the list was read: it is read again.
void TfrmRoomPreview::FormShow() {
  RoomRefresh();
}

void TfrmRoomPreview::showCount() {
  // The count is read from quListaSoba, which holds the rows the grid shows.
  stbRoom->setPanelText(1, QString::number(data_.quListaSoba->RecordCount()));
}

void TfrmRoomPreview::RoomRefresh() {
  reload({});
}

// The highlight state is cleared before the statement runs. If Open throws, no old ID is left
// pointing at a row, and the count stays blank.
void TfrmRoomPreview::reload(const std::function<bool(const QVariantList &)> &keep) {
  SqlQuery *list = data_.quListaSoba;
  // A list that cannot be read shows no count: a number over an empty grid would pass for rooms.
  stbRoom->setPanelText(1, QString());
  // Clearing the selection also resets the state through dgrRoomHighlight when a row was selected.
  // The explicit resets below cover the case where none was selected.
  dgrRoom->clearSelection();
  ID = 0;
  clicked_room_.clear();
  clicked_row_.clear();
  btnDelete->setEnabled(false);
  list->Close();
  list->setSQL(room_sql::select_ordered(data_.table()));
  list->Open();
  // Last runs before showCount reads RecordCount.
  list->Last();
  showCount();
  // An empty keep, as RoomRefresh passes, leaves no row highlighted.
  if (!keep) return;
  // The first row that keep accepts is selected. The selection signal then runs dgrRoomHighlight,
  // which sets ID and fills the edit fields from that row.
  for (int row = 0; row < list->RecordCount(); ++row) {
    if (keep(list->rows().at(row))) {
      dgrRoom->selectRow(row);
      return;
    }
  }
}

void TfrmRoomPreview::btnNewClick() {
  pnlNew->show();
  txtNewRoomNr->setFocus();
}

void TfrmRoomPreview::btnNewExitClick() {
  pnlNew->hide();
}

void TfrmRoomPreview::btnEditClick() {
  pnlEditRoom->show();
}

void TfrmRoomPreview::btnExitEditClick() {
  pnlEditRoom->hide();
}

void TfrmRoomPreview::dgrRoomCellClick(int row) {
  // The grid row is used as an index into quListaSoba's rows, so a row outside them is ignored.
  if (row < 0 || row >= data_.quListaSoba->RecordCount()) return;
  const QVariantList &values = data_.quListaSoba->rows().at(row);
  btnDelete->setEnabled(true);
  // ID is the row key from column 0. The room number, the whole row as seen, and the edit fields
  // are filled together, so that UPDATE and DELETE act on one and the same row.
  ID = values.value(0).toInt();
  clicked_room_ = values.value(1).toString();
  clicked_row_ = values;
  txtUpdateRoomNr->setText(values.value(1).toString());
  txtUpdateFirstReader->setText(values.value(2).toString());
  txtUpdateLastReader->setText(values.value(3).toString());
}

void TfrmRoomPreview::dgrRoomHighlight() {
  // With no row selected, the state goes back to its empty values and DELETE is turned off.
  const QModelIndexList rows = dgrRoom->selectionModel()->selectedRows();
  if (!rows.isEmpty()) {
    dgrRoomCellClick(rows.first().row());
    return;
  }
  ID = 0;
  clicked_room_.clear();
  clicked_row_.clear();
  btnDelete->setEnabled(false);
}

bool TfrmRoomPreview::refuseTyped(const QString &room, const QString &first, const QString &last) {
  const QString problems = room_problems(room, first, last);
  if (problems.isEmpty()) return false;
  // All problems are shown in one error box; nothing is saved.
  guard_.boxes().ask(
      this, {QStringLiteral("GRESKA !"), problems, MessageBox::Icon::Error, MessageBox::Buttons::Ok});
  return true;
}

bool TfrmRoomPreview::change(bool duplicate_possible, const std::function<void()> &work,
                             const std::function<bool(const QVariantList &)> &keep) {
  // The change (committed by `work`), then the reload of both lists; the first failure is the one
  // shown, so that one click gives at most one box.
  std::optional<DatabaseError> failure;
  std::optional<RoomConflict> conflict;
  try {
    // The outcome of work is held back until the reload has run, so the grid shows the table as it
    // is now even after a refusal.
    work();
  } catch (const RoomConflict &refusal) {
    conflict = refusal;
  } catch (const DatabaseError &error) {
    failure = error;
  }
  try {
    // rooms_changed_ is called only when the reload did not throw.
    reload(keep);
    rooms_changed_();
  } catch (const DatabaseError &error) {
    // An error from the reload is kept only when work itself succeeded; otherwise the earlier
    // error is the one shown.
    if (!failure && !conflict) failure = error;
  }
  // A conflict is shown before any other error and uses its own text, with the database's message
  // as detail.
  if (conflict) {
    // Another desk got ahead of this change: the refusal says what happened in the operator's words.
    guard_.boxes().ask(this, {QStringLiteral("Greska !"), conflict->text(), MessageBox::Icon::Error,
                              MessageBox::Buttons::Ok, conflict->detail()});
    return false;
  }
  if (!failure) return true;

  const QString where = data_.SQLConn->describe();
  const bool site = data_.SQLConn->backend() == Backend::PostgreSQL;
  // On a constraint error, the duplicate hint appears only when the change could create a
  // duplicate; a delete passes false and gets no hint. Other causes come from database_cause, with
  // the connection description and whether the backend is PostgreSQL.
  const QString cause = failure->cause() == DatabaseError::Cause::Constraint
                            ? (duplicate_possible ? kDuplicateHint : QString())
                            : database_cause(failure->cause(), where, site);
  // With no cause, the box holds only the general failure text; the database's own message goes in
  // as detail.
  const QString text = cause.isEmpty() ? database_failed() : database_failed() + QLatin1Char('\n') + cause;
  guard_.boxes().ask(this, {QStringLiteral("Greska !"), text, MessageBox::Icon::Error,
                            MessageBox::Buttons::Ok, failure->text()});
  return false;
}

void TfrmRoomPreview::btnNewSaveClick() {
  if (refuseTyped(txtNewRoomNr->text(), txtNewFirstReader->text(), txtNewLastReader->text())) return;
  // ID is copied now because reload sets it to 0 before keep runs.
  const int32_t highlighted = ID;
  const QString room = txtNewRoomNr->text().trimmed();
  bool added = false;
  const bool saved = change(
      true,
      [&] {
        room_changes::add(data_, txtNewRoomNr->text(), txtNewFirstReader->text(), txtNewLastReader->text());
        // added becomes true only after add returns. After a refusal, keep therefore looks for the
        // previously highlighted row instead of the typed number.
        added = true;
      },
      // The new room is highlighted; after a refusal, the row that was.
      [&](const QVariantList &row) {
        // When nothing was highlighted, highlighted is 0 and no row is selected after a refusal.
        return added ? row.value(1).toString() == room : highlighted != 0 && row.value(0).toInt() == highlighted;
      });
  // What the operator typed stays after a refusal, to be corrected rather than typed again.
  if (saved) {
    txtNewRoomNr->clear();
    txtNewFirstReader->clear();
    txtNewLastReader->clear();
  }
}

void TfrmRoomPreview::btnUpdateClick() {
  // ID is 0 when no row is highlighted: there is no room to change.
  if (ID == 0) {
    guard_.boxes().ask(this, {QStringLiteral("GRESKA !"), QStringLiteral("Najpre izaberite sobu u tabeli !"),
                              MessageBox::Icon::Error, MessageBox::Buttons::Ok});
    return;
  }
  if (refuseTyped(txtUpdateRoomNr->text(), txtUpdateFirstReader->text(), txtUpdateLastReader->text())) return;
  // The key is copied for keep because reload clears ID before keep is called.
  const int32_t saved_id = ID;
  // The typed text is saved now because selecting the row again during the reload overwrites the
  // edit fields with the list's values.
  const QStringList typed{txtUpdateRoomNr->text(), txtUpdateFirstReader->text(), txtUpdateLastReader->text()};
  const bool saved = change(
      true,
      [this] {
        // clicked_row_ is read when work runs, before the reload clears it; it gives the values
        // the update is guarded by.
        room_changes::change(data_, clicked_row_, txtUpdateRoomNr->text(), txtUpdateFirstReader->text(),
                             txtUpdateLastReader->text());
      },
      // The saved row stays highlighted, so that the next change or delete acts on it.
      [saved_id](const QVariantList &row) { return row.value(0).toInt() == saved_id; });
  // Highlighting the row again fills the fields from the list; a refused change keeps what was typed.
  if (!saved) {
    txtUpdateRoomNr->setText(typed[0]);
    txtUpdateFirstReader->setText(typed[1]);
    txtUpdateLastReader->setText(typed[2]);
  }
}

void TfrmRoomPreview::btnDeleteClick() {
  // The question names the room that the statement deletes: the highlighted row.
  const int room = to_decimal(clicked_room_, QStringLiteral("Broj sobe"));
  const MessageBox question{
      QStringLiteral("Brisanje "),
      QStringLiteral("Da li zaista zelite da obrisete vrednosti za sobu: %1 ?").arg(room),
      MessageBox::Icon::Question, MessageBox::Buttons::YesNo};
  if (guard_.boxes().ask(this, question) == Answer::No) return;
  // keep is empty, so after a delete no row is highlighted and DELETE is off again.
  change(false, [this] { room_changes::remove(data_, clicked_row_); }, {});
}

}  // namespace portena
