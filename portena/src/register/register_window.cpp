/*
 * Shows the card register in a dialog. filter builds a RegisterFilter from the fields,
 * RegisterRefresh reads the matching rows on a worker thread through a connection of its own, and
 * ReadEnded, queued back to the event thread, fills the table, the status line and rows_. The
 * reading_ and read_again_ flags keep one read at a time and turn refreshes asked for meanwhile
 * into a single re-read. SaveCsv writes rows_, the last list shown, with the same cells and
 * headings as the table.
 */
#include "register/register_window.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>
#include <optional>
#include <utility>

#include "widgets/form_helpers.h"
#include "widgets/panel_status_bar.h"
#include "app/portena_error.h"
#include "app/program_guard.h"
#include "database/sql_components.h"

namespace portena {
namespace {

// Where register_cells puts the period.
constexpr int kPeriodColumn = 12;

// A null value shows as an empty cell.
QString shown(const QVariant &value) {
  return value.isNull() ? QString() : value.toString();
}

}  // namespace

QStringList register_headings() {
  return {QStringLiteral("VREME (UTC)"),  QStringLiteral("PULT"),         QStringLiteral("OPERATER"),
          QStringLiteral("UID"),          QStringLiteral("BROJ KARTICE"), QStringLiteral("OPERACIJA"),
          QStringLiteral("PRAVO"),        QStringLiteral("SOBA"),         QStringLiteral("PRVI CITAC"),
          QStringLiteral("ZADNJI CITAC"), QStringLiteral("SATI"),         QStringLiteral("DANI"),
          QStringLiteral("PERIOD"),       QStringLiteral("ISHOD"),        QStringLiteral("STATUS")};
}

// Fifteen cells in the order of register_headings; the time keeps at most its first 19 characters.
QStringList register_cells(const RegisterRow &row) {
  return {row.time.left(19),
          row.desk,
          shown(row.operator_card),
          row.uid,
          shown(row.card_number),
          row.operation,
          shown(row.right),
          shown(row.room),
          shown(row.first_reader),
          shown(row.last_reader),
          shown(row.hours),
          shown(row.days),
          shown(row.period),
          row.outcome,
          QStringLiteral("%1").arg(row.status)};
}

// A field without a comma, quote or line break is returned unchanged; a"b,c becomes "a""b,c".
QString csv_field(const QString &text) {
  if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
      !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
    return text;
  QString inner = text;
  inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + inner + QLatin1Char('"');
}

TfrmRegister::TfrmRegister(ProgramGuard &guard, SqlConnection &connection,
                           CardQuery card_on_reader, QWidget *parent)
    : QDialog(parent),
      txtCard(named<QLineEdit>("txtCard")),
      btnCardOnReader(named<QPushButton>("btnCardOnReader", QStringLiteral("KARTICA NA CITACU"))),
      txtRoom(named<QLineEdit>("txtRoom")),
      lblRoomError(named<QLabel>("lblRoomError")),
      chkDates(named<QCheckBox>("chkDates", QStringLiteral("OD - DO (UTC)"))),
      dtpFrom(named<QDateEdit>("dtpFrom")),
      dtpUntil(named<QDateEdit>("dtpUntil")),
      btnShow(named<QPushButton>("btnShow", QStringLiteral("PRIKAZI"))),
      btnCsv(named<QPushButton>("btnCsv", QStringLiteral("CSV"))),
      stgRegister(named<QTableWidget>("stgRegister")),
      stbRegister(new PanelStatusBar(QStringLiteral("stbRegister"), {110, 60, 0})),
      guard_(guard),
      connection_(connection),
      card_on_reader_(std::move(card_on_reader)) {
  setObjectName(QStringLiteral("frmRegister"));
  setWindowTitle(QStringLiteral("- Dnevnik operacija sa karticama -"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  resize(1080, 560);

  // Both dates start at today's local date, and they filter only while chkDates is checked.
  for (QDateEdit *date : {dtpFrom, dtpUntil}) {
    date->setCalendarPopup(true);
    date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    date->setDate(QDate::currentDate());
  }
  txtRoom->setMaximumWidth(80);
  QPalette warning = lblRoomError->palette();
  warning.setColor(QPalette::WindowText, Qt::red);
  lblRoomError->setPalette(warning);

  auto *filters = new QGridLayout;
  filters->addWidget(new QLabel(QStringLiteral("KARTICA (UID)")), 0, 0);
  filters->addWidget(txtCard, 0, 1);
  filters->addWidget(btnCardOnReader, 0, 2);
  filters->addWidget(new QLabel(QStringLiteral("SOBA")), 0, 3);
  filters->addWidget(txtRoom, 0, 4);
  filters->addWidget(lblRoomError, 0, 5);
  filters->setColumnStretch(5, 1);
  filters->addWidget(chkDates, 1, 0);
  filters->addWidget(dtpFrom, 1, 1);
  filters->addWidget(dtpUntil, 1, 2);
  filters->addWidget(btnShow, 1, 3);
  filters->addWidget(btnCsv, 1, 4);

  // Headings of two words take two lines, so that the columns fit the window at its size.
  QStringList headings = register_headings();
  for (QString &heading : headings) heading.replace(QLatin1Char(' '), QLatin1Char('\n'));
  stgRegister->setColumnCount(static_cast<int>(headings.size()));
  stgRegister->setHorizontalHeaderLabels(headings);
  stgRegister->verticalHeader()->hide();
  stgRegister->setSelectionBehavior(QAbstractItemView::SelectRows);
  stgRegister->setEditTriggers(QAbstractItemView::NoEditTriggers);

  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(4, 4, 4, 0);
  column->addLayout(filters);
  column->addWidget(stgRegister, 1);
  column->addWidget(stbRegister);
  stbRegister->setPanelText(0, QStringLiteral("PRIKAZANO :"));

  on(guard_, btnShow, &QPushButton::clicked, this, [this] { RegisterRefresh(); });
  on(guard_, btnCardOnReader, &QPushButton::clicked, this, [this] { btnCardOnReaderClick(); });
  on(guard_, btnCsv, &QPushButton::clicked, this, [this] { btnCsvClick(); });
}

TfrmRegister::~TfrmRegister() {
  // A read still running is waited for, which can hold the close for as long as the database does.
  if (reader_.joinable()) reader_.join();
}

// Only a show made by the program refreshes the list; a spontaneous one from the window system,
// such as a restore, does not.
void TfrmRegister::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) guard_.guard([this] { RegisterRefresh(); });
}

std::optional<RegisterFilter> TfrmRegister::filter() const {
  RegisterFilter wanted;
  // Trimmed and upper-cased, like the uid that identify_card produces.
  wanted.uid = txtCard->text().trimmed().toUpper();
  const QString room = txtRoom->text().trimmed();
  if (!room.isEmpty()) {
    bool ok = false;
    // A room such as 12a turns the whole filter into nothing, while an empty room field filters by
    // no room.
    const int number = room.toInt(&ok);
    if (!ok) return std::nullopt;
    wanted.room = number;
  }
  if (chkDates->isChecked()) {
    wanted.from = dtpFrom->date();
    wanted.until = dtpUntil->date();
  }
  return wanted;
}

void TfrmRegister::RegisterRefresh() {
  const std::optional<RegisterFilter> asked = filter();
  // A typo in the room is the operator's to correct where it was typed; the list stays as it was.
  lblRoomError->setText(asked ? QString() : QStringLiteral("Soba mora biti broj !"));
  if (!asked) {
    txtRoom->setFocus();
    return;
  }
  // Any number of refreshes asked for during a read collapse into one re-read when it ends.
  if (reading_) {
    read_again_ = true;
    return;
  }
  // Until ReadEnded, PRIKAZI and CSV are disabled, so CSV cannot save a list that is being
  // replaced.
  reading_ = true;
  btnShow->setEnabled(false);
  btnCsv->setEnabled(false);
  // reading_ was false, so the previous read has ended its work. Joining it is needed before
  // reader_ is assigned again, because assigning to a joinable std::thread terminates the program.
  if (reader_.joinable()) reader_.join();
  // The target and filter are copied into the thread, so it touches neither the widgets nor the
  // desk's connection.
  reader_ = std::thread([this, target = connection_.target(), wanted = *asked] {
    QList<RegisterRow> rows;
    bool cut_off = false;
    std::exception_ptr failure;
    try {
      SqlConnection connection(nullptr);
      connection.setTarget(target);
      connection.Open();
      rows = card_register::select(connection, wanted, &cut_off);
    } catch (...) {
      failure = std::current_exception();
    }
    // Queued to this window's thread, so ReadEnded runs on the event thread with copies of the
    // rows.
    QMetaObject::invokeMethod(
        this, [this, rows, cut_off, limit = wanted.limit, failure] { ReadEnded(rows, cut_off, limit, failure); },
        Qt::QueuedConnection);
  });
}

void TfrmRegister::ReadEnded(const QList<RegisterRow> &rows, bool cut_off, int limit,
                             const std::exception_ptr &failure) {
  reading_ = false;
  // The buttons come back before either early return below, so a failed or superseded read still
  // leaves them usable.
  btnShow->setEnabled(true);
  btnCsv->setEnabled(true);
  // The filter changed while this read ran: the rows it asks for now are read instead.
  if (std::exchange(read_again_, false)) {
    guard_.guard([this] { RegisterRefresh(); });
    return;
  }
  if (failure) {
    // Rethrowing inside the guard shows the failure the way the guard shows other errors. rows_
    // and the table keep the previous list.
    guard_.guard([&failure] { std::rethrow_exception(failure); });
    return;
  }
  // rows_ is what SaveCsv and listed give, so it changes only after a read that succeeded.
  rows_ = rows;
  stgRegister->setRowCount(static_cast<int>(rows_.size()));
  for (int r = 0; r < rows_.size(); ++r) {
    QStringList cells = register_cells(rows_.at(r));
    // The period's begin above its end.
    cells[kPeriodColumn].replace(QStringLiteral(" - "), QStringLiteral("\n"));
    for (int c = 0; c < cells.size(); ++c) stgRegister->setItem(r, c, new QTableWidgetItem(cells.at(c)));
  }
  stgRegister->resizeColumnsToContents();
  stgRegister->resizeRowsToContents();
  stbRegister->setPanelText(1, QString::number(rows_.size()));
  // The list stops at the limit; the operator learns that older rows are left out, and that rows of
  // this desk still wait to be delivered.
  QStringList notes;
  if (cut_off) notes << QStringLiteral("Prikazano prvih %1 zapisa; suzite filter").arg(limit);
  // Without a waiting callback the count is 0, and no waiting note appears.
  if (const int waiting = waiting_ ? waiting_() : 0; waiting > 0)
    notes << QStringLiteral("Na pultu ceka %1 zapisa za dnevnik").arg(waiting);
  // Both notes share panel 2, joined by a semicolon; with no notes the panel is cleared.
  stbRegister->setPanelText(2, notes.join(QStringLiteral("; ")));
}

void TfrmRegister::btnCardOnReaderClick() {
  // The reader answers on its own thread; the button waits for the answer so that a second click
  // cannot ask again meanwhile.
  btnCardOnReader->setEnabled(false);
  card_on_reader_([this](std::optional<CardIdentity> card) {
    btnCardOnReader->setEnabled(true);
    ShowCardOnReader(card);
  });
}

void TfrmRegister::ShowCardOnReader(const std::optional<CardIdentity> &card) {
  // Nothing comes back when the reader stayed busy; the button is already enabled again and
  // nothing else happens.
  if (!card) return;
  if (card->uid.isEmpty()) {
    guard_.boxes().ask(this, {QStringLiteral("GRESKA !"), QStringLiteral("Nema kartice na citacu !"),
                              MessageBox::Icon::Error, MessageBox::Buttons::Ok});
    return;
  }
  // The UID replaces whatever was typed, and the list is then read for it with the other filters
  // as they are.
  txtCard->setText(card->uid);
  RegisterRefresh();
}

void TfrmRegister::SaveCsv(const QString &path) const {
  // The whole file is built in memory first, with CRLF line endings, and then written once as
  // UTF-8.
  QString text;
  const auto line = [&text](const QStringList &fields) {
    QStringList quoted;
    for (const QString &field : fields) quoted << csv_field(field);
    text += quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
  };
  line(register_headings());
  // The rows come from rows_, not from the table, so the period keeps its single-line form here.
  for (const RegisterRow &row : rows_) line(register_cells(row));
  QFile file(path);
  // Truncate empties an existing file, whose replacement btnCsvClick has already confirmed.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0 ||
      !file.flush())
    throw PortenaError(QStringLiteral("CSV fajl nije upisan: %1 (%2)").arg(path, file.errorString()));
}

void prepare_csv_dialog(QFileDialog &dialog) {
  dialog.setObjectName(QStringLiteral("dlgCsv"));
  dialog.setWindowTitle(QStringLiteral("Dnevnik u CSV"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(QStringLiteral("CSV (*.csv)"));
  dialog.setDefaultSuffix(QStringLiteral("csv"));
  dialog.selectFile(QStringLiteral("dnevnik.csv"));
  dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Folder:"));
  dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Ime fajla:"));
  dialog.setLabelText(QFileDialog::FileType, QStringLiteral("Vrsta fajla:"));
  dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Sacuvaj"));
  dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Odustani"));
  // The question before a file is replaced is asked by the program, in its words.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
}

void TfrmRegister::btnCsvClick() {
  QFileDialog dialog(this);
  prepare_csv_dialog(dialog);
  // A cancelled dialog, or one with no file chosen, ends here without writing anything.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString path = dialog.selectedFiles().first();
  if (QFileInfo::exists(path)) {
    const MessageBox question{QStringLiteral("CSV"),
                              QStringLiteral("Fajl %1 vec postoji. Da li zelite da ga zamenite ?").arg(path),
                              MessageBox::Icon::Question, MessageBox::Buttons::YesNo};
    // A No answer leaves the existing file untouched, and nothing is written.
    if (guard_.boxes().ask(this, question) != Answer::Yes) return;
  }
  SaveCsv(path);
}

}  // namespace portena
