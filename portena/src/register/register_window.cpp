#include "register/register_window.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>
#include <optional>

#include "widgets/form_helpers.h"
#include "widgets/panel_status_bar.h"
#include "app/portena_error.h"

namespace portena {
namespace {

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

QString csv_field(const QString &text) {
  if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
      !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
    return text;
  QString inner = text;
  inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + inner + QLatin1Char('"');
}

TfrmRegister::TfrmRegister(ProgramGuard &guard, SqlConnection &connection,
                           std::function<std::optional<CardIdentity>()> card_on_reader, QWidget *parent)
    : QDialog(parent),
      txtCard(named<QLineEdit>("txtCard")),
      btnCardOnReader(named<QPushButton>("btnCardOnReader", QStringLiteral("KARTICA NA CITACU"))),
      txtRoom(named<QLineEdit>("txtRoom")),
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
  resize(980, 520);

  for (QDateEdit *date : {dtpFrom, dtpUntil}) {
    date->setCalendarPopup(true);
    date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    date->setDate(QDate::currentDate());
  }
  txtRoom->setMaximumWidth(80);

  auto *filters = new QGridLayout;
  filters->addWidget(new QLabel(QStringLiteral("KARTICA (UID)")), 0, 0);
  filters->addWidget(txtCard, 0, 1);
  filters->addWidget(btnCardOnReader, 0, 2);
  filters->addWidget(new QLabel(QStringLiteral("SOBA")), 0, 3);
  filters->addWidget(txtRoom, 0, 4);
  filters->addWidget(chkDates, 1, 0);
  filters->addWidget(dtpFrom, 1, 1);
  filters->addWidget(dtpUntil, 1, 2);
  filters->addWidget(btnShow, 1, 3);
  filters->addWidget(btnCsv, 1, 4);

  const QStringList headings = register_headings();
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

void TfrmRegister::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) guard_.guard([this] { RegisterRefresh(); });
}

RegisterFilter TfrmRegister::filter() const {
  RegisterFilter wanted;
  wanted.uid = txtCard->text().trimmed().toUpper();
  const QString room = txtRoom->text().trimmed();
  if (!room.isEmpty()) {
    bool ok = false;
    const int number = room.toInt(&ok);
    if (!ok) throw PortenaError(QStringLiteral("Soba mora biti broj"));
    wanted.room = number;
  }
  if (chkDates->isChecked()) {
    wanted.from = dtpFrom->date();
    wanted.until = dtpUntil->date();
  }
  return wanted;
}

void TfrmRegister::RegisterRefresh() {
  const RegisterFilter wanted = filter();
  bool cut_off = false;
  rows_ = card_register::select(connection_, wanted, &cut_off);
  stgRegister->setRowCount(static_cast<int>(rows_.size()));
  for (int r = 0; r < rows_.size(); ++r) {
    const QStringList cells = register_cells(rows_.at(r));
    for (int c = 0; c < cells.size(); ++c) stgRegister->setItem(r, c, new QTableWidgetItem(cells.at(c)));
  }
  stgRegister->resizeColumnsToContents();
  stbRegister->setPanelText(1, QString::number(rows_.size()));
  // The list stops at the limit; the operator learns that older rows are left out, and that rows of
  // this desk still wait to be delivered.
  QStringList notes;
  if (cut_off) notes << QStringLiteral("Prikazano prvih %1 zapisa; suzite filter").arg(wanted.limit);
  if (const int waiting = waiting_ ? waiting_() : 0; waiting > 0)
    notes << QStringLiteral("Na pultu ceka %1 zapisa za dnevnik").arg(waiting);
  stbRegister->setPanelText(2, notes.join(QStringLiteral("; ")));
}

void TfrmRegister::btnCardOnReaderClick() {
  const std::optional<CardIdentity> card = card_on_reader_();
  if (!card) return;
  if (card->uid.isEmpty()) {
    guard_.boxes().ask(this, {QStringLiteral("GRESKA !"), QStringLiteral("Nema kartice na citacu !"),
                              MessageBox::Icon::Error, MessageBox::Buttons::Ok});
    return;
  }
  txtCard->setText(card->uid);
  RegisterRefresh();
}

void TfrmRegister::SaveCsv(const QString &path) const {
  QString text;
  const auto line = [&text](const QStringList &fields) {
    QStringList quoted;
    for (const QString &field : fields) quoted << csv_field(field);
    text += quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
  };
  line(register_headings());
  for (const RegisterRow &row : rows_) line(register_cells(row));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0 ||
      !file.flush())
    throw PortenaError(QStringLiteral("CSV fajl nije upisan: %1 (%2)").arg(path, file.errorString()));
}

void TfrmRegister::btnCsvClick() {
  const QString path = QFileDialog::getSaveFileName(
      this, QStringLiteral("Dnevnik u CSV"), QStringLiteral("dnevnik.csv"), QStringLiteral("CSV (*.csv)"));
  if (path.isEmpty()) return;
  SaveCsv(path);
}

}  // namespace portena
