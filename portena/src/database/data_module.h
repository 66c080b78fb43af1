// DataModule1: the rooms database's connection, transaction, queries and data sources.
#pragma once

#include <QObject>

#include "database/sql_components.h"

namespace portena {

class TDataModule1 : public QObject {
 public:
  TDataModule1();

  // Connects to the SQLite file at `path` and opens the rooms window's first list of `table`.
  // Throws DatabaseError.
  void OpenDatabase(const QString &path, const QString &table);
  // The same on either backend; the register's tables are made in a SQLite file that lacks them.
  void OpenDatabase(const DatabaseTarget &target);
  const QString &table() const { return table_; }

  SqlConnection *SQLConn;
  SqlTransaction *SQLTrans;
  SqlQuery *quSobe;
  SqlQuery *quListaSoba;
  SqlQuery *myKveri;
  DataSource *dsSobe;
  DataSource *dsListaSoba;

 private:
  QString table_;
};

}  // namespace portena
