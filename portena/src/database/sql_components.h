// The database components of the data module: one connection (the desk's SQLite file or the site's
// PostgreSQL server), its transaction, queries that carry statement lines with named values, and
// data sources that show a query in a view.
#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>

#include "database/database_target.h"
#include "app/portena_error.h"

namespace portena {

// A change refused because a value must be unique and is taken already.
class DuplicateValueError : public DatabaseError {
 public:
  using DatabaseError::DatabaseError;
};

class SqlConnection : public QObject {
 public:
  explicit SqlConnection(QObject *parent);
  ~SqlConnection() override;

  // A SQLite file.
  void setDatabaseName(const QString &path);
  void setTarget(const DatabaseTarget &target) { target_ = target; }
  const DatabaseTarget &target() const { return target_; }
  Backend backend() const { return target_.backend; }
  // The SQLite file's path, or the site database as database@host:port, for the operator's messages.
  QString describe() const;
  // Connects to the target. A missing SQLite file is refused rather than created empty. Throws
  // DatabaseError.
  void Open();
  bool Connected() const;
  QSqlDatabase database() const;
  // The connection for the next statement: opened again when Open was asked for and failed, or the
  // connection was lost since (a restarted server, an ended session). Throws DatabaseError when it
  // cannot be opened.
  QSqlDatabase usable();
  // After a statement failed: whether the connection itself is gone. A lost connection is closed,
  // so that the next use opens it again.
  bool lostAfter(const QSqlError &error);
  void Close();

 private:
  QString connection_name_;
  DatabaseTarget target_;
  bool wanted_ = false;
};

// Every change runs inside a transaction that Commit ends at once; reads need none.
class SqlTransaction : public QObject {
 public:
  SqlTransaction(SqlConnection &connection, QObject *parent);

  void StartTransaction();
  void Commit();
  void Rollback();
  bool Active() const { return active_; }

 private:
  SqlConnection &connection_;
  bool active_ = false;
};

class SqlQuery : public QObject {
  Q_OBJECT

 public:
  SqlQuery(const QString &name, SqlConnection &connection, SqlTransaction &transaction, QObject *parent);

  // Replacing the statement forgets the values of the previous one.
  void setSQL(const QStringList &lines);
  QString SQL() const { return lines_.join(QLatin1Char('\n')); }
  // The value of the placeholder :name. Values reach the database only as bound parameters.
  void setParam(const QString &name, const QVariant &value);

  // Runs the select and fetches every row; the current row is the first. Throws DatabaseError.
  void Open();
  // Runs a change inside the transaction, started if needed; a failed change is rolled back.
  // Returns the number of rows it changed. Throws DuplicateValueError when it broke a uniqueness
  // rule, DatabaseError for any other failure.
  int ExecSQL();
  void Close();

  bool Active() const { return active_; }
  int RecordCount() const { return static_cast<int>(rows_.size()); }
  const QList<QVariantList> &rows() const { return rows_; }
  int columnCount() const { return columns_; }
  void Last();
  int currentRow() const { return current_; }
  // The value at this column position of the current row; null when there is no current row.
  // Throws PortenaError for a position beyond the table's columns.
  QVariant Field(int position) const;

 Q_SIGNALS:
  void changed();

 private:
  QSqlQuery prepared() const;

  SqlConnection &connection_;
  SqlTransaction &transaction_;
  QStringList lines_;
  QHash<QString, QVariant> params_;
  QList<QVariantList> rows_;
  int columns_ = 0;
  int current_ = -1;
  bool active_ = false;
};

// A read-only view model over a query's rows: every column by position, values centred.
class DataSource : public QAbstractTableModel {
 public:
  DataSource(const QString &name, SqlQuery &query, QObject *parent);

  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                     int role = Qt::EditRole) override;

 private:
  SqlQuery &query_;
  QHash<int, QVariant> titles_;
};

}  // namespace portena
