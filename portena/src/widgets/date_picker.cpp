#include "widgets/date_picker.h"

#include <QRegularExpression>

#include "app/locale_formats.h"

namespace portena {

int full_year(int two_digit_year) {
  return two_digit_year < 41 ? 2000 + two_digit_year : 1900 + two_digit_year;
}

DatePicker::DatePicker() {
  setCalendarPopup(true);
  setDisplayFormat(QStringLiteral("dd%1MM%1yyyy").arg(date_separator()));
  // A picker with no date shows "NULL": its null state is its minimum date.
  setMinimumDate(QDate(100, 1, 1));
  setSpecialValueText(QStringLiteral("NULL"));
  setDate(minimumDate());
}

void DatePicker::fixup(QString &input) const {
  static const QRegularExpression kTwoDigitYear(
      QStringLiteral("^\\s*(\\d{1,2})(\\D)(\\d{1,2})(\\D)(\\d{2})\\s*$"));
  const QRegularExpressionMatch typed = kTwoDigitYear.match(input);
  if (typed.hasMatch()) {
    const QDate date(full_year(typed.captured(5).toInt()), typed.captured(3).toInt(),
                     typed.captured(1).toInt());
    if (date.isValid()) {
      input = locale().toString(date, displayFormat());
      return;
    }
  }
  QDateEdit::fixup(input);
}

}  // namespace portena
