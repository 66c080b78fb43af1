/*
 * Builds each rooms statement as a list of lines. The table name enters only through
 * quoted_identifier, and every value is a named parameter. The seen variants append one line that
 * compares each column with its old value using the backend's same-value operator. An update or
 * delete then touches the row only if it still holds what the operator saw; otherwise it changes
 * zero rows.
 */
#include "rooms/room_statements.h"

#include "database/sql_dialect.h"

namespace portena {

QString quoted_identifier(const QString &name) {
  // Doubling each quote keeps the name one identifier: ab"c becomes "ab""c".
  QString inner = name;
  inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + inner + QLatin1Char('"');
}

namespace room_sql {

QStringList select_all(const QString &table) {
  return {QStringLiteral("SELECT * FROM ") + quoted_identifier(table)};
}

QStringList select_ordered(const QString &table) {
  return {QStringLiteral("SELECT * FROM ") + quoted_identifier(table) +
          QStringLiteral(" ORDER BY BrojSobe ASC")};
}

QStringList select_room(const QString &table) {
  // :condition is compared with BrojSobe, so this selects by room number, not by key.
  return {QStringLiteral("SELECT * FROM ") + quoted_identifier(table),
          QStringLiteral("WHERE BrojSobe =:condition")};
}

QStringList insert_room(const QString &table) {
  return {QStringLiteral("INSERT INTO ") + quoted_identifier(table),
          QStringLiteral("(BrojSobe,PrviCitac,ZadnjiCitac)"),
          QStringLiteral("VALUES(:soba,:citac1,:citac2)")};
}

QStringList update_room(const QString &table) {
  return {QStringLiteral("UPDATE ") + quoted_identifier(table),
          QStringLiteral("SET BrojSobe=:soba,PrviCitac=:citac1,ZadnjiCitac=:citac2"),
          QStringLiteral("WHERE IDPrava=:id")};
}

QStringList delete_room(const QString &table) {
  return {QStringLiteral("DELETE FROM ") + quoted_identifier(table), QStringLiteral("WHERE IDPrava =:ID")};
}

QStringList select_id(const QString &table) {
  return {QStringLiteral("SELECT * FROM ") + quoted_identifier(table), QStringLiteral("WHERE IDPrava =:id")};
}

namespace {

QString still_as_seen(Backend backend) {
  // The operator comes from sql_dialect for the given backend and is placed before each of the
  // three old-value parameters.
  const QString same = sql_dialect::same_value(backend);
  // The line starts with AND because it continues the WHERE IDPrava line of the update or delete
  // it is appended to.
  return QStringLiteral("AND BrojSobe%1:staraSoba AND PrviCitac%1:stariCitac1 AND ZadnjiCitac%1:stariCitac2")
      .arg(same);
}

}  // namespace

// The result is the plain update's three lines plus the old-value condition, and binds :soba,
// :citac1, :citac2, :id and the three old values.
QStringList update_seen_room(const QString &table, Backend backend) {
  QStringList lines = update_room(table);
  lines << still_as_seen(backend);
  return lines;
}

QStringList delete_seen_room(const QString &table, Backend backend) {
  // The result binds :ID and the three old values.
  QStringList lines = delete_room(table);
  lines << still_as_seen(backend);
  return lines;
}

}  // namespace room_sql
}  // namespace portena
