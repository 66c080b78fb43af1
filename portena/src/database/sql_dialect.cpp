#include "database/sql_dialect.h"

#include <QFile>
#include <QSqlQuery>

#include "app/portena_error.h"

namespace portena::sql_dialect {
namespace {

QString message_of(const QSqlError &error) {
  const QString text = error.text().trimmed();
  return text.isEmpty() ? QStringLiteral("unknown database error") : text;
}

void run(Backend backend, QSqlDatabase &db, const QString &statement) {
  QSqlQuery query(db);
  if (!query.exec(statement))
    throw DatabaseError(message_of(query.lastError()), cause_of(backend, query.lastError()));
}

}  // namespace

QString driver(Backend backend) {
  return backend == Backend::PostgreSQL ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
}

// The failures the operator can act on: SQLite's primary result codes (the low byte of an extended
// one), PostgreSQL's SQLSTATE classes.
DatabaseError::Cause cause_of(Backend backend, const QSqlError &error) {
  if (backend == Backend::PostgreSQL) {
    const QString state = error.nativeErrorCode();
    if (state.startsWith(QStringLiteral("23"))) return DatabaseError::Cause::Constraint;  // integrity
    if (state == QStringLiteral("25006")) return DatabaseError::Cause::ReadOnly;  // read-only transaction
    return DatabaseError::Cause::Other;
  }
  bool number = false;
  const int code = error.nativeErrorCode().toInt(&number) & 0xFF;
  if (!number) return DatabaseError::Cause::Other;
  switch (code) {
    case 8:  // SQLITE_READONLY
      return DatabaseError::Cause::ReadOnly;
    case 19:  // SQLITE_CONSTRAINT
      return DatabaseError::Cause::Constraint;
    case 26:  // SQLITE_NOTADB
      return DatabaseError::Cause::NotADatabase;
    default:
      return DatabaseError::Cause::Other;
  }
}

void prepare_session(Backend backend, QSqlDatabase &db) {
  if (backend == Backend::PostgreSQL) run(backend, db, QStringLiteral("SET TIME ZONE 'UTC'"));
}

void begin_change(Backend backend, QSqlDatabase &db) {
  if (backend == Backend::SQLite) {
    run(backend, db, QStringLiteral("BEGIN IMMEDIATE"));
    return;
  }
  if (!db.transaction()) throw DatabaseError(message_of(db.lastError()), cause_of(backend, db.lastError()));
}

void ensure_register(Backend backend, QSqlDatabase &db) {
  if (backend == Backend::PostgreSQL) {
    QSqlQuery probe(db);
    if (!probe.exec(QStringLiteral("SELECT id FROM dnevnik WHERE 1 = 0")))
      throw DatabaseError(
          QStringLiteral("Na serveru nema tabele dnevnik (ucitajte portena/schema/site-postgresql.sql): %1")
              .arg(message_of(probe.lastError())));
    return;
  }
  QFile file(QStringLiteral(":/schema/register-sqlite.sql"));
  if (!file.open(QIODevice::ReadOnly)) throw DatabaseError(QStringLiteral("register schema is missing"));
  // One transaction: the file gains every table and index of the register or none.
  if (!db.transaction()) throw DatabaseError(message_of(db.lastError()));
  try {
    for (const QString &statement : statements(QString::fromUtf8(file.readAll()))) run(backend, db, statement);
  } catch (const DatabaseError &) {
    db.rollback();
    throw;
  }
  if (!db.commit()) {
    const QString message = message_of(db.lastError());
    db.rollback();
    throw DatabaseError(message);
  }
}

QString same_value(Backend backend) {
  return backend == Backend::PostgreSQL ? QStringLiteral(" IS NOT DISTINCT FROM ") : QStringLiteral(" IS ");
}

bool unique_violation(Backend backend, const QSqlError &error) {
  if (backend == Backend::PostgreSQL) return error.nativeErrorCode() == QStringLiteral("23505");
  // SQLITE_CONSTRAINT_UNIQUE, or the plain constraint code with SQLite's own wording.
  const QString code = error.nativeErrorCode();
  return code == QStringLiteral("2067") ||
         (code == QStringLiteral("19") && error.databaseText().contains(QStringLiteral("UNIQUE")));
}

QStringList statements(const QString &script) {
  QStringList result;
  QString current;
  for (const QString &line : script.split(QLatin1Char('\n'))) {
    if (line.trimmed().startsWith(QStringLiteral("--"))) continue;
    current += line + QLatin1Char('\n');
    if (line.trimmed().endsWith(QLatin1Char(';'))) {
      result << current.trimmed().chopped(1);
      current.clear();
    }
  }
  if (!current.trimmed().isEmpty()) result << current.trimmed();
  return result;
}

}  // namespace portena::sql_dialect
