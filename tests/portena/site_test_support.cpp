#include "site_test_support.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <atomic>

namespace portena_test {
namespace {

QString env(const char *name) {
  return qEnvironmentVariable(name);
}

}  // namespace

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
  static std::atomic<int> count{0};
  name_ = QStringLiteral("side-%1").arg(count++);
  if (backend == portena::Backend::SQLite) {
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
    db_.setDatabaseName(sqlite_path);
  } else {
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
    db_.setDatabaseName(env("PORTENA_PG_DATABASE"));
    if (role.isEmpty()) {
      db_.setHostName(env("PORTENA_PG_SOCKET"));
      db_.setUserName(env("PORTENA_PG_OWNER"));
    } else {
      db_.setHostName(env("PORTENA_PG_HOST"));
      db_.setUserName(role);
    }
    db_.setPort(env("PORTENA_PG_PORT").toInt());
  }
  if (!db_.open()) qFatal("side connection: %s", qPrintable(db_.lastError().text()));
  if (backend == portena::Backend::PostgreSQL) exec(QStringLiteral("SET TIME ZONE 'UTC'"));
}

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

void reset_site(portena::Backend backend, Workspace &work, const QList<std::array<int, 3>> &rooms) {
  if (backend == portena::Backend::SQLite) {
    work.createRooms(rooms);
    return;
  }
  SideConnection owner(backend, QString());
  if (!owner.exec(QStringLiteral("TRUNCATE sobe, dnevnik RESTART IDENTITY"))) qFatal("cannot empty the site");
  // A case that took a right from the desks gives it back here, even when it failed half-way.
  if (!owner.exec(QStringLiteral("GRANT SELECT, INSERT ON dnevnik TO portena_desk")))
    qFatal("cannot restore the desks' rights");
  for (const auto &room : rooms)
    if (!owner.exec(QStringLiteral("INSERT INTO sobe (BrojSobe, PrviCitac, ZadnjiCitac) VALUES (?, ?, ?)"),
                    {room[0], room[1], room[2]}))
      qFatal("cannot add a room");
}

}  // namespace portena_test
