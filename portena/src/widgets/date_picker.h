// The validity editor's date picker: day, month and year with the system's date separator, a
// calendar to choose from, "NULL" when it holds no date, and a two-digit year typed by the
// operator read within the hundred years that start at 1941.
#pragma once

#include <QDateEdit>
#include <optional>

namespace portena {

class DatePicker : public QDateEdit {
 public:
  DatePicker();

  // Typed text whose year has two digits gets its four-digit year before it is read.
  void fixup(QString &input) const override;

 protected:
  // The year section takes four digits: two typed digits would be refused and the picker would go
  // back to its earlier date when Return, Tab or a click elsewhere ends the typing.
  void keyPressEvent(QKeyEvent *event) override;
  void focusOutEvent(QFocusEvent *event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  void takeTwoDigitYear();
};

// 00 to 40 are 2000 to 2040, 41 to 99 are 1941 to 1999.
int full_year(int two_digit_year);

// The date of day, month and two-digit year separated by any non-digit; nothing when the text is
// not of that form or forms no date.
std::optional<QDate> date_with_two_digit_year(const QString &text);

}  // namespace portena
