/*
 * Builds the register row of each card operation from the editors' current values and hands it to
 * the window's recorder when the handler ends. RegisterEntry records once, with the status the
 * window holds at that moment, and skips recording when an exception abandons the handler. The
 * same file maps the entered reader range to a room, reports register failures in panel 3 and in
 * boxes, and creates the register window on first use, whose reader question runs as an ordinary
 * card operation.
 */
#include "card_editors/register_entry.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTableWidget>
#include <exception>

#include "main_window/access_rights_window.h"
#include "card_editors/card_operation.h"
#include "database/data_module.h"
#include "widgets/message_boxes.h"
#include "widgets/panel_status_bar.h"
#include "app/program_guard.h"
#include "register/register_window.h"

namespace portena {
namespace {

// Text that is not a whole number, such as an empty field, gives a null value; " 12 " gives 12.
QVariant number_or_null(const QString &text) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok);
  return ok ? QVariant(value) : QVariant();
}

QString hours(const QComboBox *from_hour, const QComboBox *from_minute, const QComboBox *to_hour,
              const QComboBox *to_minute) {
  // The combo texts as shown, start then end: "08", "00", "16", "30" gives "08:00-16:30".
  return QStringLiteral("%1:%2-%3:%4")
      .arg(from_hour->currentText(), from_minute->currentText(), to_hour->currentText(),
           to_minute->currentText());
}

}  // namespace

// Keeps the count of exceptions already in flight, so the destructor can tell whether a newer one
// is unwinding the handler.
RegisterEntry::RegisterEntry(TfrmAccessRights &window, RegisterRow row, CardIdentity card)
    : window_(window), row_(std::move(row)), card_(std::move(card)), unwinding_(std::uncaught_exceptions()) {
  // The time of the attempt, whatever the operation's boxes hold up afterwards.
  row_.desk_time = card_register::now_utc();
}

RegisterEntry::~RegisterEntry() {
  // A handler abandoned by an error is reported by the error box; its status is not the operation's.
  if (std::uncaught_exceptions() > unwinding_) return;
  write();
}

void RegisterEntry::write() {
  // Records at most once: after an explicit write() before a box, the destructor's call does
  // nothing.
  if (written_) return;
  written_ = true;
  // The status is read now, so the handler must set it before this runs.
  window_.recorder().record(card_, row_, window_.LastStatus());
}

RegisterRow write_right_row(const TfrmAccessRights &window, int number, const std::array<uint8_t, 7> &days) {
  const RightsEditor &e = window.rights;
  RegisterRow row;
  row.operation = register_operation::kWriteRight;
  row.right = number;
  row.room = window.RoomOfReaders();
  row.first_reader = number_or_null(e.txtSetFirstReader->text());
  row.last_reader = number_or_null(e.txtSetLastReader->text());
  row.hours = hours(e.cboSetStartHour, e.cboSetStartMinute, e.cboSetEndHour, e.cboSetEndMinute);
  QString allowed;
  // One character per day, '1' only for a byte of exactly 1: {1,1,1,1,1,0,0} gives "1111100".
  for (uint8_t day : days) allowed += day == 1 ? QLatin1Char('1') : QLatin1Char('0');
  row.days = allowed;
  return row;
}

// The right as the preview grid shows it before it is erased.
RegisterRow erase_right_row(const TfrmAccessRights &window, int number) {
  RegisterRow row;
  row.operation = register_operation::kEraseRight;
  row.right = number;
  // The grid row is the right number; columns 1 and 2 hold the shown first and last reader, and an
  // empty cell gives null.
  row.first_reader = number_or_null(window.preview.stgPreview->item(number, 1)->text());
  row.last_reader = number_or_null(window.preview.stgPreview->item(number, 2)->text());
  return row;
}

RegisterRow erase_all_row() {
  RegisterRow row;
  row.operation = register_operation::kEraseAllRights;
  return row;
}

RegisterRow write_validity_row(const TfrmAccessRights &window) {
  const ValidityEditor &e = window.validity;
  RegisterRow row;
  row.operation = register_operation::kWriteValidity;
  // Start date (ISO), hour and minute, then the same for the end.
  row.period = QStringLiteral("%1 %2:%3 - %4 %5:%6")
                   .arg(e.SetStartDate->date().toString(Qt::ISODate), e.cboSetStartTimeHour->currentText(),
                        e.cboSetStartTimeMin->currentText(), e.SetEndDate->date().toString(Qt::ISODate),
                        e.cboSetEndTimeHour->currentText(), e.cboSetEndTimeMin->currentText());
  return row;
}

QVariant TfrmAccessRights::RoomOfReaders() const {
  bool ok_first = false;
  bool ok_last = false;
  const int first = rights.txtSetFirstReader->text().trimmed().toInt(&ok_first);
  const int last = rights.txtSetLastReader->text().trimmed().toInt(&ok_last);
  // Without two numeric readers or a data module there is no room to name.
  if (!ok_first || !ok_last || data_ == nullptr) return {};
  const QString selected = rights.cboRoom->currentText();
  QVariantList matching;
  for (const QVariantList &room : data_->quSobe->rows()) {
    // Rooms table rows are matched on columns 2 and 3; rows with fewer than four columns are
    // skipped.
    if (room.size() < 4 || room[2].toInt() != first || room[3].toInt() != last) continue;
    // The room selected in the list wins among several that share the range.
    if (room[1].toString() == selected) return room[1].toInt();
    matching << room[1].toInt();
  }
  // Otherwise the room must be unique: with readers 3 to 5 held by two unselected rooms, the
  // result is null.
  return matching.size() == 1 ? matching.front() : QVariant();
}

void TfrmAccessRights::ReportRegisterFailure(RegisterWriter::Outcome outcome, const QString &message) {
  const QString shown = stbStatBar->panelText(3);
  const auto note = [&](const QString &text) {
    // Appends to panel 3 after " - ", but not again when the text already ends with it, so
    // repeated failures do not pile up.
    if (!shown.endsWith(text)) SetStatusBarValue(*stbStatBar, 3, shown.isEmpty() ? text : shown + QStringLiteral(" - ") + text);
  };
  // A row that will never be recorded is reported in a box every time.
  if (outcome == RegisterWriter::Outcome::NotRecorded) {
    note(QStringLiteral("NIJE ZAPISANO U DNEVNIK !"));
    guard_.boxes().ask(this, {QStringLiteral("Greska !"),
                              QStringLiteral("Operacija sa karticom nije zapisana u dnevnik.\n") + message,
                              MessageBox::Icon::Error, MessageBox::Buttons::Ok});
    return;
  }
  note(QStringLiteral("BICE ZAPISANO U DNEVNIK"));
  if (outcome != RegisterWriter::Outcome::Refused || register_refusal_shown_) return;
  // The register answers and refuses: only its administrator can help. Said once, until rows go
  // through again.
  register_refusal_shown_ = true;
  guard_.boxes().ask(this, {QStringLiteral("Greska !"),
                            QStringLiteral("Dnevnik odbija zapis; zapisi cekaju na pultu.\n") + message,
                            MessageBox::Icon::Error, MessageBox::Buttons::Ok});
}

TfrmRegister &TfrmAccessRights::registerWindow() {
  // Made on first use and parented to this window, then reused.
  if (register_ == nullptr) {
    register_ = new TfrmRegister(
        guard_, *data_->SQLConn,
        [this](const TfrmRegister::CardAnswer &answer) {
          // Asking the reader is a card operation: it waits its turn like the others, and runs on
          // the reader thread.
          const auto ask = [this, answer] {
            CardOperation operation(*this);
            // The register window always gets an answer: none when another operation holds the
            // reader.
            if (!operation.started()) return answer(std::nullopt);
            operation.run([answer](ReaderCalls &calls) -> CardOutcome {
              const CardIdentity card = calls.identify();
              return [answer, card] { answer(card); };
            });
          };
          // CardButton refuses when a click is already queued; the question is then answered at
          // once with no card.
          if (!CardButton(ask)) answer(std::nullopt);
        },
        this);
    register_->setWaiting([this] { return recorder_.writer().waiting(); });
  }
  return *register_;
}

void TfrmAccessRights::btnRegisterClick() {
  registerWindow().exec();
}

}  // namespace portena
