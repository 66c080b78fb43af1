/*
 * Extends a date edit so the operator can type a two-digit year, and gives it a "NULL" state for
 * no date. The free functions turn text such as "5.3.24" into a date. fixup uses them when Qt asks
 * to repair unacceptable text. takeTwoDigitYear applies them when Return, Tab or loss of focus
 * ends the typing, before the base class handles the event. Its year is read with full_year.
 */
#include "widgets/date_picker.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>

#include "app/locale_formats.h"

namespace portena {

int full_year(int two_digit_year) {
  // 40 gives 2040 and 41 gives 1941.
  return two_digit_year < 41 ? 2000 + two_digit_year : 1900 + two_digit_year;
}

std::optional<QDate> date_with_two_digit_year(const QString &text) {
  static const QRegularExpression kTwoDigitYear(
      QStringLiteral("^\\s*(\\d{1,2})(\\D)(\\d{1,2})(\\D)(\\d{2})\\s*$"));
  const QRegularExpressionMatch typed = kTwoDigitYear.match(text);
  if (!typed.hasMatch()) return std::nullopt;
  // The captures are day, month and year. Text such as "31.02.24" matches the pattern but forms no
  // valid date, so it gives nothing.
  const QDate date(full_year(typed.captured(5).toInt()), typed.captured(3).toInt(), typed.captured(1).toInt());
  if (!date.isValid()) return std::nullopt;
  return date;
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
  if (const std::optional<QDate> date = date_with_two_digit_year(input)) {
    // The text is rewritten in the display format, so the base validator then reads a four-digit
    // year.
    input = locale().toString(*date, displayFormat());
    return;
  }
  QDateEdit::fixup(input);
}

void DatePicker::takeTwoDigitYear() {
  if (const std::optional<QDate> date = date_with_two_digit_year(lineEdit()->text())) setDate(*date);
}

void DatePicker::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) takeTwoDigitYear();
  QDateEdit::keyPressEvent(event);
}

// Tab reaches the picker here, not as a key press.
bool DatePicker::focusNextPrevChild(bool next) {
  takeTwoDigitYear();
  return QDateEdit::focusNextPrevChild(next);
}

void DatePicker::focusOutEvent(QFocusEvent *event) {
  takeTwoDigitYear();
  QDateEdit::focusOutEvent(event);
}

}  // namespace portena
