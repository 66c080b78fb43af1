/*
 * Builds the operator's text for a database failure: a fixed first line, then a second line naming
 * the cause when the cause is known. The database's own message is not part of this text and is
 * left to the caller to show as detail.
 */
#include "app/database_message.h"

namespace portena {

QString database_failed() {
  return QStringLiteral("Nastala je greska u radu sa bazom podataka.");
}

QString database_cause(DatabaseError::Cause cause, const QString &where, bool site) {
  // The place is added after a colon only when given; database_summary passes none, so its cause
  // line never names a place.
  const QString at = where.isEmpty() ? QString() : QStringLiteral(": ") + where;
  switch (cause) {
    case DatabaseError::Cause::Constraint:
      return QStringLiteral("Podatak vec postoji u bazi podataka") + at;
    case DatabaseError::Cause::ReadOnly:
      return (site ? QStringLiteral("Baza podataka je samo za citanje") : QStringLiteral("Fajl baze podataka je samo za citanje")) + at;
    case DatabaseError::Cause::NotADatabase:
      return QStringLiteral("Fajl nije SQLite baza podataka") + at;
    case DatabaseError::Cause::NotOpen:
      return QStringLiteral("Baza podataka nije otvorena") + at;
    case DatabaseError::Cause::Other:
      break;
  }
  return QString();
}

QString database_summary(const DatabaseError &error) {
  const QString cause = database_cause(error.cause());
  return cause.isEmpty() ? database_failed() : database_failed() + QLatin1Char('\n') + cause;
}

}  // namespace portena
