/*
 * Hides the differences between the SQLite and PostgreSQL backends behind free functions chosen by
 * Backend: the driver name, the connect options and the session set-up used when connecting, the
 * sorting of a QSqlError into a DatabaseError cause, and the checks for a lost connection or a
 * duplicate value. Statements that must succeed go through the local run helper. It turns a failed
 * exec into a DatabaseError whose cause comes from cause_of. ensure_register checks the server's
 * register table, or builds the SQLite one from a bundled script split by statements. On SQLite
 * all of its steps run in one transaction, which is rolled back on the first failure.
 */
#include "database/sql_dialect.h"

#include <QFile>
#include <QSqlQuery>

#include "app/portena_error.h"

namespace portena::sql_dialect {
namespace {

// Gives every DatabaseError a readable message, even when the driver reports empty or
// whitespace-only text.
QString message_of(const QSqlError &error) {
  const QString text = error.text().trimmed();
  return text.isEmpty() ? QStringLiteral("unknown database error") : text;
}

// Callers can chain statements without checking each result. The thrown cause comes from the same
// error, so a SQLite constraint failure surfaces as Cause::Constraint.
void run(Backend backend, QSqlDatabase &db, const QString &statement) {
  QSqlQuery query(db);
  if (!query.exec(statement))
    throw DatabaseError(message_of(query.lastError()), cause_of(backend, query.lastError()));
}

}  // namespace

// Any backend other than PostgreSQL gets the SQLite driver.
QString driver(Backend backend) {
  return backend == Backend::PostgreSQL ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
}

// The failures the operator can act on: SQLite's primary result codes (the low byte of an extended
// one), PostgreSQL's SQLSTATE classes.
DatabaseError::Cause cause_of(Backend backend, const QSqlError &error) {
  if (backend == Backend::PostgreSQL) {
    // QPSQL reports the five-character SQLSTATE here, so a unique violation such as "23505" falls
    // in the "23" class.
    const QString state = error.nativeErrorCode();
    if (state.startsWith(QStringLiteral("23"))) return DatabaseError::Cause::Constraint;  // integrity
    if (state == QStringLiteral("25006")) return DatabaseError::Cause::ReadOnly;  // read-only transaction
    return DatabaseError::Cause::Other;
  }
  bool number = false;
  // toInt leaves number false on an empty or non-numeric code. The mask keeps the primary code, so
  // the extended code 2067 becomes 19 and maps to Constraint.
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

// PostgreSQL's connect_timeout is in whole seconds, with a floor of 1. SQLite's busy wait is in
// milliseconds and is derived from statement_timeout: 5 gives 5000, and a negative value gives 0.
QString connect_options(const DatabaseTarget &target) {
  if (target.backend == Backend::PostgreSQL)
    return QStringLiteral("connect_timeout=%1").arg(qMax(1, target.connect_timeout));
  return QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(qMax(0, target.statement_timeout) * 1000);
}

// SQLite needs no session statements. If setting the time zone throws, the timeout is never set;
// statement_timeout 30 gives "SET statement_timeout = 30000".
void prepare_session(const DatabaseTarget &target, QSqlDatabase &db) {
  if (target.backend != Backend::PostgreSQL) return;
  run(target.backend, db, QStringLiteral("SET TIME ZONE 'UTC'"));
  // A whole number of milliseconds, made here: no outside text reaches the statement.
  run(target.backend, db,
      QStringLiteral("SET statement_timeout = %1").arg(qMax(0, target.statement_timeout) * 1000));
}

bool connection_lost(Backend backend, QSqlDatabase &db, const QSqlError &error) {
  if (backend != Backend::PostgreSQL) return false;
  const QString state = error.nativeErrorCode();
  // 08: connection exception; 57P01-57P03: administrator shutdown, crash shutdown, cannot connect now.
  if (state.startsWith(QStringLiteral("08")) || state.startsWith(QStringLiteral("57P"))) return true;
  // A known SQLSTATE outside those classes means the server did answer. Only when the driver gave
  // no code is SELECT 1 sent, and a failed probe counts as a lost connection.
  if (!state.isEmpty()) return false;
  QSqlQuery probe(db);
  return !probe.exec(QStringLiteral("SELECT 1"));
}

void begin_change(Backend backend, QSqlDatabase &db) {
  if (backend == Backend::SQLite) {
    run(backend, db, QStringLiteral("BEGIN IMMEDIATE"));
    return;
  }
  // PostgreSQL uses the driver's own transaction start; a refusal throws with the connection's
  // last error.
  if (!db.transaction()) throw DatabaseError(message_of(db.lastError()), cause_of(backend, db.lastError()));
}

void ensure_register(Backend backend, QSqlDatabase &db) {
  if (backend == Backend::PostgreSQL) {
    QSqlQuery probe(db);
    // WHERE 1 = 0 returns no rows but still fails if the table or any of the four named columns is
    // missing, so nothing is read or changed.
    if (!probe.exec(QStringLiteral("SELECT id, oznaka, vreme_pulta, prijava FROM dnevnik WHERE 1 = 0")))
      throw DatabaseError(
          QStringLiteral("Na serveru nema tabele dnevnik kakvu pult ocekuje "
                         "(ucitajte portena/schema/site-postgresql.sql): %1")
              .arg(message_of(probe.lastError())));
    return;
  }
  // The SQLite schema script is compiled into the program's Qt resources rather than read from
  // disk.
  QFile file(QStringLiteral(":/schema/register-sqlite.sql"));
  if (!file.open(QIODevice::ReadOnly)) throw DatabaseError(QStringLiteral("register schema is missing"));
  // One transaction: the file gains every table and index of the register or none.
  if (!db.transaction()) throw DatabaseError(message_of(db.lastError()));
  try {
    // The script's statements run in file order inside the transaction opened above.
    for (const QString &statement : statements(QString::fromUtf8(file.readAll()))) run(backend, db, statement);
    // A register made before the desk-made identifier and the desk's own clock gains them.
    QSqlQuery columns(db);
    if (!columns.exec(QStringLiteral("SELECT name FROM pragma_table_info('dnevnik')")))
      throw DatabaseError(message_of(columns.lastError()), cause_of(backend, columns.lastError()));
    QStringList present;
    while (columns.next()) present << columns.value(0).toString();
    // Only the columns absent from the list are added, as TEXT, so running this again on an
    // up-to-date file adds nothing.
    for (const char *column : {"prijava", "oznaka", "vreme_pulta"})
      if (!present.contains(QLatin1String(column)))
        run(backend, db, QStringLiteral("ALTER TABLE dnevnik ADD COLUMN %1 TEXT").arg(QLatin1String(column)));
    // The index is made only after oznaka is sure to exist, and IF NOT EXISTS keeps a rerun
    // harmless.
    run(backend, db, QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS dnevnik_oznaka ON dnevnik (oznaka)"));
  } catch (const DatabaseError &) {
    // Every failure inside the block undoes the partial schema before the same error goes on to
    // the caller.
    db.rollback();
    throw;
  }
  if (!db.commit()) {
    // The commit's message is taken before the rollback, so the error reported is the commit's
    // own.
    const QString message = message_of(db.lastError());
    db.rollback();
    throw DatabaseError(message);
  }
}

QString same_value(Backend backend) {
  // Plain = yields null when either side is null. Both forms are padded with spaces, so a caller
  // can place them directly between a column and a placeholder.
  return backend == Backend::PostgreSQL ? QStringLiteral(" IS NOT DISTINCT FROM ") : QStringLiteral(" IS ");
}

bool unique_violation(Backend backend, const QSqlError &error) {
  // On SQLite the extended code 2067 is matched exactly. The bare 19 covers every constraint kind,
  // hence the extra test of the database text.
  if (backend == Backend::PostgreSQL) return error.nativeErrorCode() == QStringLiteral("23505");
  // SQLITE_CONSTRAINT_UNIQUE, or the plain constraint code with SQLite's own wording.
  const QString code = error.nativeErrorCode();
  return code == QStringLiteral("2067") ||
         (code == QStringLiteral("19") && error.databaseText().contains(QStringLiteral("UNIQUE")));
}

// Lines whose trimmed text starts with -- are dropped whole. Other lines gather until one ends
// with ';', and then the gathered text is trimmed and its last character removed. A semicolon in
// the middle of a line does not split. For example, "CREATE TABLE a (x);", then "-- note", then
// "CREATE INDEX i ON a (x);" give two statements, neither ending in a semicolon.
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
  // Trailing text with no closing semicolon still becomes a last statement, kept as it is.
  if (!current.trimmed().isEmpty()) result << current.trimmed();
  return result;
}

}  // namespace portena::sql_dialect
