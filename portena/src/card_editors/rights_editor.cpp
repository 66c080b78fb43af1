// The rights editor: composes one right (number, reader range, daily window, weekdays), writes it
// to the card on the reader, and loads a right from the card back for changing.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QStackedLayout>
#include <array>
#include <optional>

#include "main_window/access_rights_window.h"
#include "card_editors/card_operation.h"
#include "app/decimal.h"
#include "widgets/panel_status_bar.h"
#include "app/portena_error.h"
#include "app/program_guard.h"
#include "card_editors/register_entry.h"
#include "card_editors/right_record.h"
#include "database/data_module.h"
#include "database/sql_components.h"

namespace portena {
namespace {

std::optional<int> field_value(const QString &text) {
  try {
    return to_decimal(text, QString());
  } catch (const PortenaError &) {
    return std::nullopt;
  }
}

// A reader number as the card holds it: the shown number plus 15, which must fit 16 bits.
std::optional<uint16_t> card_reader(std::optional<int> shown) {
  if (!shown) return std::nullopt;
  const long long on_card = static_cast<long long>(*shown) + kReaderOffset;
  if (on_card < 0 || on_card > 0xFFFF) return std::nullopt;
  return static_cast<uint16_t>(on_card);
}

// Selects the entry that shows `value`; a value that no entry shows selects nothing.
void select_value(QComboBox *list, int value) {
  list->setCurrentIndex(value < list->count() ? value : -1);
}

}  // namespace

void TfrmAccessRights::btnSetRightsClick() {
  CardOperation operation(*this);
  if (!operation.started()) return;

  const std::optional<int> number = field_value(rights.cboSetRightsNr->currentText());
  const std::optional<uint16_t> first = card_reader(field_value(rights.txtSetFirstReader->text()));
  const std::optional<uint16_t> last = card_reader(field_value(rights.txtSetLastReader->text()));
  const std::optional<int> start_hour = field_value(rights.cboSetStartHour->currentText());
  const std::optional<int> end_hour = field_value(rights.cboSetEndHour->currentText());
  const std::optional<int> start_minute = field_value(rights.cboSetStartMinute->currentText());
  const std::optional<int> end_minute = field_value(rights.cboSetEndMinute->currentText());
  if (!number || !first || !last || !start_hour || !end_hour || !start_minute || !end_minute) {
    guard_.boxes().ask(this, {QStringLiteral("GRESKA !"),
                              QStringLiteral("Morate popuniti polja odgovarajucim vrednostima !"),
                              MessageBox::Icon::Error, MessageBox::Buttons::Ok});
    return;
  }
  // A room's range shown here may be stale: another desk may have given the room other readers.
  // It is looked up again with the card calls, off the event thread, so that a database that
  // hangs holds the operation and not the window.
  const std::optional<RoomRange> recheck = RoomRangeToCheck();
  const DatabaseTarget database = recheck ? data_->SQLConn->target() : DatabaseTarget{};
  const QString table = recheck ? data_->table() : QString();

  std::array<uint8_t, 7> days{};
  for (std::size_t day = 0; day < days.size(); ++day)
    days[day] = rights.chkWeekDays[day]->isChecked() ? 1 : 0;

  RegisterRow row = write_right_row(*this, *number, days);
  const auto byte = [](int value) { return static_cast<uint8_t>(value); };
  operation.run([this, row = std::move(row), number = byte(*number), first = *first, last = *last,
                 start_hour = byte(*start_hour), start_minute = byte(*start_minute), end_hour = byte(*end_hour),
                 end_minute = byte(*end_minute), days, recheck, database,
                 table](ReaderCalls &calls) mutable -> CardOutcome {
    if (recheck && RoomRangeChanged(database, table, *recheck)) return [this] { ShowRoomChanged(); };
    const CardIdentity card = calls.identify();
    const VEL_STATUS status = calls([&] {
      return tam_set_right_record(number, first, last, start_hour, start_minute, end_hour, end_minute,
                                  days.data());
    });
    calls.signal(status == VEL_OK);
    return [this, row = std::move(row), card, status] {
      const RegisterEntry entry(*this, row, card);
      FnStatus = status;
      ShowOutcome(status == VEL_OK, QStringLiteral("Upisana su prava vazenja !"),
                  QStringLiteral("Nisu upisana prava vazenja !"));
    };
  });
}

// A row read from the card loads into the editor; an erased right loads as an empty editor for
// its number.
void TfrmAccessRights::btnEditRightsClick() {
  if (RowNr < 1 || RowNr >= row_read_.size() || !row_read_[RowNr]) return;
  GetRightRecord(RowNr);
  pages_->setCurrentWidget(pnlSetRigthsDateTime);
}

void TfrmAccessRights::GetRightRecord(uint8_t number) {
  CardOperation operation(*this);
  if (!operation.started()) return;

  const auto select_number = [this, number] {
    rights.cboSetRightsNr->setCurrentIndex(rights.cboSetRightsNr->findText(QString::number(number)));
  };
  select_number();
  operation.run([this, number, select_number](ReaderCalls &calls) -> CardOutcome {
    RightRecord right;
    const VEL_STATUS status = calls([&] { return read_right(number, right); });
    if (status != VEL_OK) calls.signal(false);
    return [this, right, status, select_number] {
      FnStatus = status;
      if (status != VEL_OK) {
        ShowOutcome(false, QString(), QStringLiteral("Pravo nije procitano sa kartice !"));
        return;
      }
      SetStatusBarValue(*stbStatBar, 3, QString());
      if (right.erased()) {
        ClearAllSetEdit();
        select_number();
        return;
      }
      rights.txtSetFirstReader->setText(QString::number(shown_reader(right.first_reader)));
      rights.txtSetLastReader->setText(QString::number(shown_reader(right.last_reader)));
      select_value(rights.cboSetStartHour, right.start_hour);
      select_value(rights.cboSetStartMinute, right.start_minute);
      select_value(rights.cboSetEndHour, right.end_hour);
      select_value(rights.cboSetEndMinute, right.end_minute);
      for (std::size_t day = 0; day < right.days.size(); ++day)
        rights.chkWeekDays[day]->setChecked(right.days[day] == 1);
    };
  });
}

void TfrmAccessRights::ClearAllSetEdit() {
  rights.txtSetFirstReader->clear();
  rights.txtSetLastReader->clear();
  for (QComboBox *list : {rights.cboSetRightsNr, rights.cboSetStartHour, rights.cboSetStartMinute,
                          rights.cboSetEndHour, rights.cboSetEndMinute})
    list->setCurrentIndex(-1);
  for (QCheckBox *day : rights.chkWeekDays) day->setChecked(false);
}

}  // namespace portena
