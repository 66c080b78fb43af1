/*
 * Helpers that let a test reach the shared site database outside the desks. They read the
 * PostgreSQL test cluster's settings from environment variables, open side connections of their
 * own, and reset, pause or reload the cluster between cases. SideConnection registers a uniquely
 * named Qt connection and removes it when destroyed. reset_site on PostgreSQL, restore_desk_rights
 * and end_desk_sessions each open one as the owner for the length of the call. For SQLite,
 * reset_site only recreates the rooms in the workspace file.
 */
#include "site_test_support.h"

#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <atomic>

#include "database/sql_dialect.h"

namespace portena_test {
namespace {

QString env(const char *name) {
  return qEnvironmentVariable(name);
}

}  // namespace

// Stops at the first of the six variables that is empty and names it in `why`. An unset variable
// also reads as empty, so a variable set to an empty value counts as missing.
bool site_cluster_available(QString *why) {
  for (const char *name : {"PORTENA_PG_HOST", "PORTENA_PG_PORT", "PORTENA_PG_DATABASE", "PORTENA_PG_SOCKET",
                           "PORTENA_PG_OWNER", "PGPASSFILE"})
    if (env(name).isEmpty()) {
      if (why != nullptr)
        *why = QStringLiteral(
                   "no PostgreSQL test cluster: %1 is not set (scripts/test.sh starts one with "
                   "scripts/pg-test-cluster.sh)")
                   .arg(QLatin1String(name));
      return false;
    }
  return true;
}

bool site_cluster_required() {
  // Only the exact value "1" requires the cluster; any other value, or none, leads to a skip.
  return env("PORTENA_PG_REQUIRED") == QStringLiteral("1");
}

QString site_element(const QString &role, const QString &desk) {
  return QStringLiteral(
             "<sitedatabase driver=\"QPSQL\" host=\"%1\" port=\"%2\" name=\"%3\" user=\"%4\" "
             "desk=\"%5\"/>\n")
      .arg(env("PORTENA_PG_HOST"), env("PORTENA_PG_PORT"), env("PORTENA_PG_DATABASE"), role, desk);
}

QString settings_for(portena::Backend backend, const QString &role, const QString &desk) {
  return backend == portena::Backend::PostgreSQL ? site_element(role, desk) : QString();
}

SideConnection::SideConnection(portena::Backend backend, const QString &sqlite_path, const QString &role) {
  // The counter makes every connection name unique in the process, so two SideConnections open at
  // once never replace each other's registration.
  static std::atomic<int> count{0};
  name_ = QStringLiteral("side-%1").arg(count++);
  if (backend == portena::Backend::SQLite) {
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
    db_.setDatabaseName(sqlite_path);
  } else {
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
    db_.setDatabaseName(env("PORTENA_PG_DATABASE"));
    // With no role, the connection goes in as the owner, using PORTENA_PG_SOCKET as the host name.
    // With a role, it goes over PORTENA_PG_HOST as that role. An empty port variable converts to
    // 0.
    if (role.isEmpty()) {
      db_.setHostName(env("PORTENA_PG_SOCKET"));
      db_.setUserName(env("PORTENA_PG_OWNER"));
    } else {
      db_.setHostName(env("PORTENA_PG_HOST"));
      db_.setUserName(role);
    }
    db_.setPort(env("PORTENA_PG_PORT").toInt());
  }
  // qFatal aborts the whole test run, not only the current case.
  if (!db_.open()) qFatal("side connection: %s", qPrintable(db_.lastError().text()));
  // Timestamps read through this connection then do not depend on the cluster's default time zone.
  if (backend == portena::Backend::PostgreSQL) exec(QStringLiteral("SET TIME ZONE 'UTC'"));
}

// The handle is dropped before removeDatabase, because Qt warns about a connection still in use
// while a QSqlDatabase copy of it is alive.
SideConnection::~SideConnection() {
  db_.close();
  db_ = QSqlDatabase();
  QSqlDatabase::removeDatabase(name_);
}

bool SideConnection::exec(const QString &statement, const QVariantList &values, QString *error) {
  QSqlQuery query(db_);
  // PostgreSQL prepares only reads and row changes: anything else runs as it is.
  bool done = false;
  if (values.isEmpty()) {
    done = query.exec(statement);
  } else {
    // Values bind by position to the ? placeholders, in list order. For example, the room {12, 1,
    // 4} fills BrojSobe, PrviCitac and ZadnjiCitac in that order.
    query.prepare(statement);
    for (const QVariant &value : values) query.addBindValue(value);
    done = query.exec();
  }
  if (done) return true;
  if (error != nullptr) *error = query.lastError().text();
  return false;
}

QStringList SideConnection::rows(const QString &select) {
  QStringList result;
  QSqlQuery query(db_);
  if (!query.exec(select)) qFatal("%s: %s", qPrintable(select), qPrintable(query.lastError().text()));
  while (query.next()) {
    QStringList values;
    // Each row becomes one string: a row of 12, 1 and 4 gives "12:1:4".
    for (int i = 0; i < query.record().count(); ++i) values << query.value(i).toString();
    result << values.join(QLatin1Char(':'));
  }
  return result;
}

void add_backends() {
  QTest::addColumn<portena::Backend>("backend");
  QTest::newRow("sqlite") << portena::Backend::SQLite;
  QTest::newRow("postgres") << portena::Backend::PostgreSQL;
}

void restore_desk_rights() {
  QFile file(QStringLiteral(PORTENA_SITE_SCHEMA));
  if (!file.open(QIODevice::ReadOnly)) qFatal("no site schema");
  SideConnection owner(portena::Backend::PostgreSQL, QString());
  QString error;
  owner.exec(QStringLiteral("SET client_min_messages = warning"));  // "already exists, skipping"
  // sql_dialect splits the file into single statements. Any failing statement aborts the run, so
  // the schema must load again over itself without error.
  for (const QString &statement : portena::sql_dialect::statements(QString::fromUtf8(file.readAll())))
    if (!owner.exec(statement, {}, &error)) qFatal("site schema: %s", qPrintable(error));
}

void set_server_running(bool running) {
  QProcess script;
  script.start(QStringLiteral(PORTENA_PG_CLUSTER_SCRIPT),
               {running ? QStringLiteral("resume") : QStringLiteral("pause"), env("PORTENA_PG_CLUSTER")});
  // Waits up to 60 seconds. A timeout or a non-zero exit aborts the run and prints the script's
  // stderr.
  if (!script.waitForFinished(60000) || script.exitCode() != 0)
    qFatal("pg-test-cluster.sh: %s", script.readAllStandardError().constData());
}

void end_desk_sessions() {
  SideConnection owner(portena::Backend::PostgreSQL, QString());
  // Each terminated backend yields one row, so an empty result means neither desk role had a
  // session, which is treated as fatal.
  const QStringList ended = owner.rows(QStringLiteral(
      "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename IN ('desk1', 'desk2')"));
  if (ended.isEmpty()) qFatal("no desk session to end");
}

void reset_site(portena::Backend backend, Workspace &work, const QList<std::array<int, 3>> &rooms) {
  if (backend == portena::Backend::SQLite) {
    work.createRooms(rooms);
    return;
  }
  SideConnection owner(backend, QString());
  // RESTART IDENTITY also resets the tables' sequences, so the rows a case adds get ids counted
  // from the start again.
  if (!owner.exec(QStringLiteral("TRUNCATE sobe, dnevnik RESTART IDENTITY"))) qFatal("cannot empty the site");
  // A case that took a right from the desks gives it back here, even when it failed half-way.
  restore_desk_rights();
  for (const auto &room : rooms)
    if (!owner.exec(QStringLiteral("INSERT INTO sobe (BrojSobe, PrviCitac, ZadnjiCitac) VALUES (?, ?, ?)"),
                    {room[0], room[1], room[2]}))
      qFatal("cannot add a room");
}

}  // namespace portena_test
