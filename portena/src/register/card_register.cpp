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
const QString kColumns = QStringLiteral(
    "vreme, pult, operater, uid, broj_kartice, operacija, broj_prava, soba, prvi_citac, zadnji_citac, "
    "sati, dani, period, ishod, status");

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

QSqlQuery prepared(SqlConnection &connection, const QString &text) {
  QSqlDatabase db = connection.database();
  if (!db.isOpen()) throw DatabaseError(QStringLiteral("Baza podataka nije otvorena"));
  QSqlQuery query(db);
  query.setForwardOnly(true);
  if (!query.prepare(text)) throw DatabaseError(message_of(query.lastError()));
  return query;
}

}  // namespace

QString now_utc() {
  return QDateTime::currentDateTimeUtc().toString(kTimeFormat);
}

void prepare(SqlConnection &connection) {
  QSqlDatabase db = connection.database();
  sql_dialect::ensure_register(connection.backend(), db);
}

void insert(SqlConnection &connection, const RegisterRow &row) {
  QSqlQuery query = prepared(connection, QStringLiteral("INSERT INTO dnevnik (%1) VALUES "
                                                        "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                                             .arg(kColumns));
  const QVariant values[] = {row.time,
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
  if (!query.exec()) throw DatabaseError(message_of(query.lastError()));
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
  if (!query.exec()) throw DatabaseError(message_of(query.lastError()));

  QList<RegisterRow> rows;
  bool more = false;
  while (query.next()) {
    if (rows.size() == filter.limit) {
      more = true;
      break;
    }
    RegisterRow row;
    row.time = time_text(query.value(0));
    row.desk = query.value(1).toString();
    row.operator_card = query.value(2);
    row.uid = query.value(3).toString();
    row.card_number = query.value(4);
    row.operation = query.value(5).toString();
    row.right = query.value(6);
    row.room = query.value(7);
    row.first_reader = query.value(8);
    row.last_reader = query.value(9);
    row.hours = query.value(10);
    row.days = query.value(11);
    row.period = query.value(12);
    row.outcome = query.value(13).toString();
    row.status = static_cast<uint32_t>(query.value(14).toLongLong());
    rows << row;
  }
  if (query.lastError().isValid()) throw DatabaseError(message_of(query.lastError()));
  if (cut_off != nullptr) *cut_off = more;
  return rows;
}

}  // namespace portena::card_register
