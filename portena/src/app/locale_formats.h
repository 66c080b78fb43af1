// The system's date and time separators, which the date pickers and the period read from a card
// show. Qt 6.4 has no getter for them: each is the first character of the system's short date or
// time format that is neither a letter nor a blank.
#pragma once

#include <QChar>

namespace portena {

QChar date_separator();
QChar time_separator();

}  // namespace portena
