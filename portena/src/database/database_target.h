// Where the rooms table and the card register live: the desk's own SQLite file, as always, or a
// site's PostgreSQL server shared by every desk. What differs between the two backends is kept in
// sql_dialect.*; every statement is written once for both.
#pragma once

#include <QString>

namespace portena {

enum class Backend { SQLite, PostgreSQL };

struct DatabaseTarget {
  Backend backend = Backend::SQLite;
  QString path;  // SQLite: the database file
  // PostgreSQL: the server and the desk's role. The password is never held here: libpq takes it
  // from ~/.pgpass or the file named by PGPASSFILE.
  QString host;
  QString port;
  QString name;
  QString user;
  QString table;  // the rooms table
  // Bounded waits, in seconds: for the server to accept a connection, and for one statement (on
  // SQLite: for another desk's write lock). A server that does not answer costs a message.
  int connect_timeout = 5;
  int statement_timeout = 5;
};

}  // namespace portena
