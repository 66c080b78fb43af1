// The card's period of validity: written from the validity editor, read back onto the preview page.
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QLineEdit>
#include <QTime>
#include <array>
#include <optional>

#include "main_window/access_rights_window.h"
#include "card_editors/card_operation.h"
#include "app/decimal.h"
#include "app/locale_formats.h"
#include "app/portena_error.h"
#include "app/program_guard.h"
#include "card_editors/register_entry.h"

namespace portena {
namespace {

// The card holds a year as one byte, the year minus 2000.
constexpr int kFirstYear = 2000;
constexpr int kLastYear = 2255;

// The picker's date, or nothing when it shows "NULL" or a year the card cannot hold.
std::optional<QDate> card_date(const QDateEdit *picker) {
  const QDate date = picker->date();
  if (date == picker->minimumDate() || date.year() < kFirstYear || date.year() > kLastYear)
    return std::nullopt;
  return date;
}

int list_value(const QComboBox *list) {
  return to_decimal(list->currentText(), QStringLiteral("Vrednost liste %1").arg(list->objectName()));
}

QString two_digits(int value) {
  return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString shown_date(const QDate &date) {
  return QStringLiteral("%1%4%2%4%3")
      .arg(two_digits(date.day()), two_digits(date.month()), QString::number(date.year()), date_separator());
}

QString shown_time(const QTime &time) {
  return QStringLiteral("%1%3%2%3%4")
      .arg(two_digits(time.hour()), two_digits(time.minute()), time_separator(), two_digits(time.second()));
}

}  // namespace

void TfrmAccessRights::btnSetDateAndTimesClick() {
  CardOperation operation(*this);
  if (!operation.started()) return;

  const std::optional<QDate> begin = card_date(validity.SetStartDate);
  const std::optional<QDate> end = card_date(validity.SetEndDate);
  const int begin_hour = list_value(validity.cboSetStartTimeHour);
  const int begin_minute = list_value(validity.cboSetStartTimeMin);
  const int end_hour = list_value(validity.cboSetEndTimeHour);
  const int end_minute = list_value(validity.cboSetEndTimeMin);
  // Only the dates are compared: on one day the end time may lie before the begin time.
  if (!begin || !end || *begin > *end) {
    guard_.boxes().ask(
        this, {QStringLiteral("GRESKA !"), QStringLiteral("Morate uneti ispravne vrednosti za datum polja !"),
               MessageBox::Icon::Error, MessageBox::Buttons::Ok});
    return;
  }

  const auto byte = [](int value) { return static_cast<uint8_t>(value); };
  const std::array<uint8_t, 10> period = {
      byte(begin->year() - kFirstYear), byte(begin->month()), byte(begin->day()), byte(begin_hour),
      byte(begin_minute),  byte(end->year() - kFirstYear), byte(end->month()), byte(end->day()),
      byte(end_hour),      byte(end_minute)};
  operation.run([this, row = write_validity_row(*this), period](ReaderCalls &calls) -> CardOutcome {
    const CardIdentity card = calls.identify();
    const VEL_STATUS status = calls([&] {
      return tam_set_validate_record(period[0], period[1], period[2], period[3], period[4], period[5],
                                     period[6], period[7], period[8], period[9]);
    });
    calls.signal(status == VEL_OK);
    return [this, row, card, status] {
      const RegisterEntry entry(*this, row, card);
      FnStatus = status;
      ShowOutcome(status == VEL_OK, QStringLiteral("Upisana su vremena vazenja !"),
                  QStringLiteral("Nisu upisana vremena vazenja !"));
    };
  });
}

void TfrmAccessRights::btnGetDateTimeValidityClick() {
  GetDateTimeValidity();
}

// Reading the period changes nothing on the card, but it is a call to the reader all the same: it
// takes the busy flag, so that it never runs beside a polling step or another operation.
void TfrmAccessRights::GetDateTimeValidity() {
  CardOperation operation(*this);
  if (!operation.started()) return;
  operation.run([this](ReaderCalls &calls) -> CardOutcome {
    const QString uid = calls.identify().uid;
    std::array<uint8_t, 10> v{};
    const VEL_STATUS status = calls([&] {
      return tam_get_validate_record(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9]);
    });
    const QDate begin_date(kFirstYear + v[0], v[1], v[2]);
    const QDate end_date(kFirstYear + v[5], v[6], v[7]);
    const QTime begin_time(v[3], v[4]);
    const QTime end_time(v[8], v[9]);
    const bool valid = begin_date.isValid() && end_date.isValid() && begin_time.isValid() && end_time.isValid();
    // Values that form no date and time leave the reader's light alone: the error box tells.
    if (status != VEL_OK || valid) calls.signal(status == VEL_OK);
    return [=, this] {
      BeginCardData(uid);
      FnStatus = status;
      if (status != VEL_OK) {
        ShowOutcome(false, QString(), QStringLiteral("Period vazenja nije procitan !"));
        return;
      }
      if (!valid) throw PortenaError(QStringLiteral("Period vazenja sa kartice nije ispravan datum i vreme"));
      preview.txtGetStartDate->setText(shown_date(begin_date));
      preview.txtGetEndDate->setText(shown_date(end_date));
      preview.txtGetStartTime->setText(shown_time(begin_time));
      preview.txtGetEndTime->setText(shown_time(end_time));
      ShowOutcome(true, QStringLiteral("Procitan je period vazenja !"), QString());
    };
  });
}

}  // namespace portena
