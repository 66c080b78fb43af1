// The validity editor's date picker: day, month and year with the system's date separator, a
// calendar to choose from, "NULL" when it holds no date, and a two-digit year typed by the
// operator read within the hundred years that start at 1941.
#pragma once

#include <QDateEdit>

namespace portena {

class DatePicker : public QDateEdit {
 public:
  DatePicker();

  // Typed text whose year has two digits gets its four-digit year before it is read.
  void fixup(QString &input) const override;
};

// 00 to 40 are 2000 to 2040, 41 to 99 are 1941 to 1999.
int full_year(int two_digit_year);

}  // namespace portena
