/*
 * Pulls the separators from the system locale's short date and time formats.
 */
#include "app/locale_formats.h"

#include <QLocale>
#include <QString>

namespace portena {
namespace {

// Takes the first character that is neither a letter nor a blank, e.g. '.' in "dd.MM.yyyy"; a
// format with no such character gives the fallback.
QChar first_separator(const QString &format, QChar fallback) {
  for (QChar c : format)
    if (!c.isLetter() && !c.isSpace()) return c;
  return fallback;
}

}  // namespace

QChar date_separator() {
  return first_separator(QLocale::system().dateFormat(QLocale::ShortFormat), QLatin1Char('.'));
}

QChar time_separator() {
  return first_separator(QLocale::system().timeFormat(QLocale::ShortFormat), QLatin1Char(':'));
}

}  // namespace portena
