// The database a test's desks share, on either backend: the workspace's SQLite file, or the
// throwaway PostgreSQL cluster that scripts/pg-test-cluster.sh starts. scripts/test.sh starts it,
// exports its settings and PORTENA_PG_REQUIRED=1: there a PostgreSQL case without the cluster
// fails. Elsewhere (a developer's plain ctest) it skips and says what is missing.
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <array>

#include "database/database_target.h"
#include "portena_test_support.h"

namespace portena_test {

// Whether the cluster's settings are in the environment; `why` tells what is missing.
bool site_cluster_available(QString *why = nullptr);
// Whether the test command asks for the PostgreSQL cases to run (PORTENA_PG_REQUIRED=1).
bool site_cluster_required();

// The <sitedatabase> element for a desk logging in with the cluster's desk role `role`.
QString site_element(const QString &role = QStringLiteral("desk1"),
                     const QString &desk = QStringLiteral("PULT-1"));

// A connection of the test's own to the database of `backend`: the SQLite file rooms.db of the
// path, or the cluster as its owner (or, with `role`, as that desk role with its password
// from PGPASSFILE). Closed and removed when it goes.
class SideConnection {
 public:
  SideConnection(portena::Backend backend, const QString &sqlite_path, const QString &role = {});
  ~SideConnection();
  SideConnection(const SideConnection &) = delete;
  SideConnection &operator=(const SideConnection &) = delete;

  // Runs a statement; false with the error in `error` when the database refuses it.
  bool exec(const QString &statement, const QVariantList &values = {}, QString *error = nullptr);
  // The rows of a select, each as its values joined by ':'.
  QStringList rows(const QString &select);
  QSqlDatabase &db() { return db_; }

 private:
  QString name_;
  QSqlDatabase db_;
};

// The column "backend" with the rows "sqlite" and "postgres", for a case that runs on both.
void add_backends();

// Puts the rooms table and the register of `backend` into a known state: these rooms (room,
// first, last) in this order, no register rows, and the desk roles' rights of the site schema.
// The SQLite file is made in the workspace.
void reset_site(portena::Backend backend, Workspace &work, const QList<std::array<int, 3>> &rooms);

// Gives the desk roles their rights of the site schema back, by loading the schema file again as
// its owner (as an administrator upgrading a site does).
void restore_desk_rights();

// Stops (false) or starts again (true) the test cluster's server, as a server restart does.
void set_server_running(bool running);

// Ends every session of the desk roles on the server, as an administrator's pg_terminate_backend.
void end_desk_sessions();

// The settings element that points a desk at `backend`: nothing for SQLite, <sitedatabase> else.
QString settings_for(portena::Backend backend, const QString &role = QStringLiteral("desk1"),
                     const QString &desk = QStringLiteral("PULT-1"));

}  // namespace portena_test

// A PostgreSQL case without the cluster: a failure where the test command requires the cluster,
// a skip elsewhere; either way naming what is missing.
#define NEEDS_CLUSTER(backend)                                                                      \
  do {                                                                                              \
    QString why;                                                                                    \
    if ((backend) == portena::Backend::PostgreSQL && !portena_test::site_cluster_available(&why)) { \
      if (portena_test::site_cluster_required()) QFAIL(qPrintable(why));                            \
      QSKIP(qPrintable(why));                                                                       \
    }                                                                                               \
  } while (false)
