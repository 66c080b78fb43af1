#include "register/card_register.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>

#include "app/portena_error.h"
#include "database/sql_components.h"
#include "database/sql_dialect.h"

namespace portena::card_register {
namespace {

const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
// What a desk writes: everything but the time the register received the row and the database login
// that wrote it, which the register sets itself.
const QString kDeskColumns = QStringLiteral(
    "oznaka, vreme_pulta, pult, operater, uid, broj_kartice, operacija, broj_prava, soba, prvi_citac, "
    "zadnji_citac, sati, dani, period, ishod, status");
const QString kColumns = QStringLiteral("vreme, prijava, ") + kDeskColumns;

QString message_of(const QSqlError &error) {
  const QString text = error.text().trimmed();
  return text.isEmpty() ? QStringLiteral("unknown database error") : text;
}

// PostgreSQL hands a timestamp back as a date-time, SQLite as the text written.
QString time_text(const QVariant &value) {
  if (value.metaType().id() == QMetaType::QDateTime)
    return value.toDateTime().toTimeZone(QTimeZone::utc()).toString(kTimeFormat);
  return value.toString().left(kTimeFormat.size());
}

// A null text would be stored as NULL; the register keeps an empty text where nothing was known.
QString not_null(const QString &text) {
  return text.isNull() ? QStringLiteral("") : text;
}

// A connection lost since the last statement is opened again, and the statement prepared once more:
// one that only reached a dead session has not run.
QSqlQuery prepared(SqlConnection &connection, const QString &text) {
  QSqlQuery query(connection.usable());
  query.setForwardOnly(true);
  if (query.prepare(text)) return query;
  const QSqlError error = query.lastError();
  if (!connection.lostAfter(error)) throw DatabaseError(message_of(error));
  query = QSqlQuery(connection.usable());
  query.setForwardOnly(true);
  if (!query.prepare(text)) throw DatabaseError(message_of(query.lastError()));
  return query;
}

void run(SqlConnection &connection, QSqlQuery &query) {
  if (query.exec()) return;
  const QSqlError error = query.lastError();
  connection.lostAfter(error);
  throw DatabaseError(message_of(error));
}

}  // namespace

QString now_utc() {
  return QDateTime::currentDateTimeUtc().toString(kTimeFormat);
}

void prepare(SqlConnection &connection) {
  QSqlDatabase db = connection.usable();
  sql_dialect::ensure_register(connection.backend(), db);
}

void insert(SqlConnection &connection, const RegisterRow &row) {
  // A row the register has already (a resend after a lost answer) is left as it is.
  QSqlQuery query = prepared(connection, QStringLiteral("INSERT INTO dnevnik (%1) VALUES "
                                                        "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                                                        "ON CONFLICT (oznaka) DO NOTHING")
                                             .arg(kDeskColumns));
  const QVariant values[] = {row.ref.isEmpty() ? QVariant() : QVariant(row.ref),
                             row.desk_time.isEmpty() ? QVariant() : QVariant(row.desk_time),
                             not_null(row.desk),
                             row.operator_card,
                             not_null(row.uid),
                             row.card_number,
                             not_null(row.operation),
                             row.right,
                             row.room,
                             row.first_reader,
                             row.last_reader,
                             row.hours,
                             row.days,
                             row.period,
                             not_null(row.outcome),
                             static_cast<qlonglong>(row.status)};
  for (const QVariant &value : values) query.addBindValue(value);
  // A single insert commits on its own: no transaction is left open.
  run(connection, query);
}

QList<RegisterRow> select(SqlConnection &connection, const RegisterFilter &filter, bool *cut_off) {
  QStringList where;
  QVariantList values;
  if (!filter.uid.isEmpty()) {
    where << QStringLiteral("uid = ?");
    values << filter.uid;
  }
  if (filter.room.isValid()) {
    where << QStringLiteral("soba = ?");
    values << filter.room;
  }
  if (filter.from.isValid()) {
    where << QStringLiteral("vreme >= ?");
    values << filter.from.toString(QStringLiteral("yyyy-MM-dd 00:00:00.000"));
  }
  if (filter.until.isValid()) {
    where << QStringLiteral("vreme < ?");
    values << filter.until.addDays(1).toString(QStringLiteral("yyyy-MM-dd 00:00:00.000"));
  }
  QString text = QStringLiteral("SELECT %1 FROM dnevnik").arg(kColumns);
  if (!where.isEmpty()) text += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
  // One row beyond the limit tells whether the list is cut off.
  text += QStringLiteral(" ORDER BY vreme DESC, id DESC LIMIT %1").arg(filter.limit + 1);
  QSqlQuery query = prepared(connection, text);
  for (const QVariant &value : values) query.addBindValue(value);
  run(connection, query);

  QList<RegisterRow> rows;
  bool more = false;
  while (query.next()) {
    if (rows.size() == filter.limit) {
      more = true;
      break;
    }
    RegisterRow row;
    row.time = time_text(query.value(0));
    row.login = query.value(1).toString();
    row.ref = query.value(2).toString();
    row.desk_time = query.value(3).isNull() ? QString() : time_text(query.value(3));
    row.desk = query.value(4).toString();
    row.operator_card = query.value(5);
    row.uid = query.value(6).toString();
    row.card_number = query.value(7);
    row.operation = query.value(8).toString();
    row.right = query.value(9);
    row.room = query.value(10);
    row.first_reader = query.value(11);
    row.last_reader = query.value(12);
    row.hours = query.value(13);
    row.days = query.value(14);
    row.period = query.value(15);
    row.outcome = query.value(16).toString();
    row.status = static_cast<uint32_t>(query.value(17).toLongLong());
    rows << row;
  }
  if (query.lastError().isValid()) throw DatabaseError(message_of(query.lastError()));
  if (cut_off != nullptr) *cut_off = more;
  return rows;
}

}  // namespace portena::card_register
