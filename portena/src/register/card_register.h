// The card register: one row for every card operation of every desk (time in UTC, desk, operator,
// the card, the operation with its values, and its outcome). The program only adds rows and reads
// them back; it never changes or removes one.
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <cstdint>

namespace portena {

class SqlConnection;

// The operations that leave a row, as the register names them.
namespace register_operation {
inline const QString kLogin = QStringLiteral("PRIJAVA");
inline const QString kWriteRight = QStringLiteral("UPIS PRAVA");
inline const QString kEraseRight = QStringLiteral("BRISANJE PRAVA");
inline const QString kEraseAllRights = QStringLiteral("BRISANJE SVIH PRAVA");
inline const QString kWriteValidity = QStringLiteral("UPIS PERIODA");
}  // namespace register_operation

// The outcome of an operation, as the register names it.
namespace register_outcome {
inline const QString kDone = QStringLiteral("USPEH");
inline const QString kRefused = QStringLiteral("ODBIJENO");  // a login with a card that is not the operator's
inline const QString kFailed = QStringLiteral("GRESKA");     // the reader or card refused; status says why
}  // namespace register_outcome

struct RegisterRow {
  QString time;       // UTC, "yyyy-MM-dd HH:mm:ss.zzz": when the register received the row, its own clock
  QString login;      // the database login that wrote the row, as the register knows it
  QString ref;        // made on the desk, one per row: a row sent twice is kept once
  QString desk_time;  // UTC, as time: the desk's own clock when the operation was tried
  QString desk;       // the name the desk gives itself
  QVariant operator_card;  // the operator card's number used at login; null before a login
  QString uid;             // the card's UID in hex, empty when the reader could not tell
  QVariant card_number;    // the card's serial number, null when unknown
  QString operation;
  QVariant right;  // right number
  QVariant room;
  QVariant first_reader;
  QVariant last_reader;
  QVariant hours;   // "HH:mm-HH:mm"
  QVariant days;    // seven digits, 1 for an allowed day
  QVariant period;  // "yyyy-MM-dd HH:mm - yyyy-MM-dd HH:mm"
  QString outcome;
  uint32_t status = 0;  // the library's status of the operation
};

// What the register window asks for; empty parts do not filter.
struct RegisterFilter {
  QString uid;
  QVariant room;
  QDate from;   // first UTC day
  QDate until;  // last UTC day, included
  int limit = 1000;
};

namespace card_register {

// The desk's clock now, as the register keeps a time.
QString now_utc();
// Makes the register's tables in the desk's SQLite file when it lacks them (the rooms table is
// left as it is), or checks that the site's schema has them. Throws DatabaseError.
void prepare(SqlConnection &connection);
// Adds one row in a transaction of its own, unless the register has a row with its ref already.
// The register stamps the time and the login itself. Throws DatabaseError.
void insert(SqlConnection &connection, const RegisterRow &row);
// The rows that match, newest first, at most filter.limit of them; `cut_off`, when given, tells
// whether more rows matched than were returned. Throws DatabaseError.
QList<RegisterRow> select(SqlConnection &connection, const RegisterFilter &filter, bool *cut_off = nullptr);

}  // namespace card_register
}  // namespace portena
