#include "database/data_module.h"

#include "register/card_register.h"
#include "rooms/room_statements.h"

namespace portena {

TDataModule1::TDataModule1()
    : SQLConn(new SqlConnection(this)),
      SQLTrans(new SqlTransaction(*SQLConn, this)),
      quSobe(new SqlQuery(QStringLiteral("quSobe"), *SQLConn, *SQLTrans, this)),
      quListaSoba(new SqlQuery(QStringLiteral("quListaSoba"), *SQLConn, *SQLTrans, this)),
      myKveri(new SqlQuery(QStringLiteral("myKveri"), *SQLConn, *SQLTrans, this)),
      dsSobe(new DataSource(QStringLiteral("dsSobe"), *quSobe, this)),
      dsListaSoba(new DataSource(QStringLiteral("dsListaSoba"), *quListaSoba, this)) {
  setObjectName(QStringLiteral("DataModule1"));
}

void TDataModule1::OpenDatabase(const QString &path, const QString &table) {
  DatabaseTarget target;
  target.path = path;
  target.table = table;
  OpenDatabase(target);
}

void TDataModule1::OpenDatabase(const DatabaseTarget &target) {
  table_ = target.table;
  SQLConn->setTarget(target);
  SQLConn->Open();
  card_register::prepare(*SQLConn);
  // The first list reads the configured table too, in the database's own order, until the first
  // change in the rooms window reloads it sorted.
  quListaSoba->setSQL(room_sql::select_all(table_));
  quListaSoba->Open();
}

}  // namespace portena
