/*
 * Keeps register rows in a local SQLite table until the register has them. add stores a row as
 * compact JSON under an increasing place, waiting returns every row oldest first with its place,
 * and remove drops one once it has been delivered. Each call opens the file lazily through open,
 * and each spool uses a connection name of its own.
 */
#include "register/register_spool.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>

#include "app/portena_error.h"

namespace portena {
namespace {

DatabaseError spool_error(const QSqlError &error) {
  return DatabaseError(QStringLiteral("Pult ne moze da sacuva zapis za dnevnik: %1").arg(error.text().trimmed()));
}

// These keys must match the ones from_json reads; the status is stored as a 64-bit integer.
QJsonObject to_json(const RegisterRow &row) {
  return QJsonObject::fromVariantMap({
      {QStringLiteral("ref"), row.ref},
      {QStringLiteral("desk_time"), row.desk_time},
      {QStringLiteral("desk"), row.desk},
      {QStringLiteral("operator_card"), row.operator_card},
      {QStringLiteral("uid"), row.uid},
      {QStringLiteral("card_number"), row.card_number},
      {QStringLiteral("operation"), row.operation},
      {QStringLiteral("right"), row.right},
      {QStringLiteral("room"), row.room},
      {QStringLiteral("first_reader"), row.first_reader},
      {QStringLiteral("last_reader"), row.last_reader},
      {QStringLiteral("hours"), row.hours},
      {QStringLiteral("days"), row.days},
      {QStringLiteral("period"), row.period},
      {QStringLiteral("outcome"), row.outcome},
      {QStringLiteral("status"), static_cast<qlonglong>(row.status)},
  });
}

// JSON keeps numbers as doubles: whole numbers come back as integers, a missing value as null.
QVariant whole(const QJsonValue &value) {
  if (value.isNull() || value.isUndefined()) return {};
  // A stored 3 comes back as 3 rather than 3.0, and any fraction is truncated.
  if (value.isDouble()) return static_cast<qlonglong>(value.toDouble());
  return value.toVariant();
}

// A missing key gives an empty string, a null value, or a status of 0.
RegisterRow from_json(const QJsonObject &o) {
  RegisterRow row;
  row.ref = o.value(QStringLiteral("ref")).toString();
  row.desk_time = o.value(QStringLiteral("desk_time")).toString();
  row.desk = o.value(QStringLiteral("desk")).toString();
  row.operator_card = whole(o.value(QStringLiteral("operator_card")));
  row.uid = o.value(QStringLiteral("uid")).toString();
  row.card_number = whole(o.value(QStringLiteral("card_number")));
  row.operation = o.value(QStringLiteral("operation")).toString();
  row.right = whole(o.value(QStringLiteral("right")));
  row.room = whole(o.value(QStringLiteral("room")));
  row.first_reader = whole(o.value(QStringLiteral("first_reader")));
  row.last_reader = whole(o.value(QStringLiteral("last_reader")));
  row.hours = whole(o.value(QStringLiteral("hours")));
  row.days = whole(o.value(QStringLiteral("days")));
  row.period = whole(o.value(QStringLiteral("period")));
  row.outcome = o.value(QStringLiteral("outcome")).toString();
  row.status = static_cast<uint32_t>(o.value(QStringLiteral("status")).toDouble());
  return row;
}

}  // namespace

// QSqlDatabase keys connections by name, so each spool takes the next of spool-0, spool-1 and so
// on. The counter is atomic, so spools made on different threads still get distinct names.
RegisterSpool::RegisterSpool(QString path) : path_(std::move(path)) {
  static std::atomic<int> count{0};
  connection_ = QStringLiteral("spool-%1").arg(count++);
}

RegisterSpool::~RegisterSpool() {
  {
    // The handle lives only in this block, so no QSqlDatabase copy remains when the connection is
    // removed.
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    if (db.isOpen()) db.close();
  }
  QSqlDatabase::removeDatabase(connection_);
}

void RegisterSpool::open() {
  if (QSqlDatabase::database(connection_, false).isOpen()) return;
  // After an earlier failed open, the connection is already registered, so it is reused rather
  // than added again.
  QSqlDatabase db = QSqlDatabase::contains(connection_) ? QSqlDatabase::database(connection_, false)
                                                        : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
  db.setDatabaseName(path_);
  // The operator's state folder may not exist yet on a desk set up from the machine's settings.
  QDir().mkpath(QFileInfo(path_).absolutePath());
  if (!db.open()) throw spool_error(db.lastError());
  QSqlQuery query(db);
  // The AUTOINCREMENT place records the order in which rows were added, and places are not reused
  // after removal.
  if (!query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ceka (mesto INTEGER PRIMARY KEY AUTOINCREMENT, "
                                 "zapis TEXT NOT NULL)"))) {
    const DatabaseError error = spool_error(query.lastError());
    // Closing before throwing makes the next call retry the whole open, because the check at the
    // top looks only at whether the file is open.
    db.close();
    throw error;
  }
}

qint64 RegisterSpool::add(const RegisterRow &row) {
  open();
  QSqlQuery query(QSqlDatabase::database(connection_, false));
  query.prepare(QStringLiteral("INSERT INTO ceka (zapis) VALUES (?)"));
  query.addBindValue(QString::fromUtf8(QJsonDocument(to_json(row)).toJson(QJsonDocument::Compact)));
  if (!query.exec()) throw spool_error(query.lastError());
  return query.lastInsertId().toLongLong();
}

QList<std::pair<qint64, RegisterRow>> RegisterSpool::waiting() {
  open();
  QSqlQuery query(QSqlDatabase::database(connection_, false));
  query.setForwardOnly(true);
  if (!query.exec(QStringLiteral("SELECT mesto, zapis FROM ceka ORDER BY mesto"))) throw spool_error(query.lastError());
  QList<std::pair<qint64, RegisterRow>> rows;
  while (query.next())
    rows.append({query.value(0).toLongLong(),
                 from_json(QJsonDocument::fromJson(query.value(1).toString().toUtf8()).object())});
  return rows;
}

void RegisterSpool::remove(qint64 place) {
  open();
  QSqlQuery query(QSqlDatabase::database(connection_, false));
  query.prepare(QStringLiteral("DELETE FROM ceka WHERE mesto = ?"));
  // A place that is no longer in the table deletes nothing and raises no error.
  query.addBindValue(place);
  if (!query.exec()) throw spool_error(query.lastError());
}

int RegisterSpool::count() {
  // Failures here become -1 instead of an exception.
  try {
    open();
  } catch (const DatabaseError &) {
    return -1;
  }
  QSqlQuery query(QSqlDatabase::database(connection_, false));
  if (!query.exec(QStringLiteral("SELECT count(*) FROM ceka")) || !query.next()) return -1;
  return query.value(0).toInt();
}

}  // namespace portena
