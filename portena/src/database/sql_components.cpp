/*
 * Wraps Qt's SQL classes for the data module: SqlConnection owns one named Qt connection and
 * reopens it after a loss, SqlTransaction brackets changes on that connection, SqlQuery prepares
 * statement lines with checked named values and copies every result row into memory, and
 * DataSource shows those rows in a view. Queries take their database from the connection, through
 * usable() outside a transaction and database() inside one, so a lost session is replaced only
 * where no begun change would be lost. Each Open or Close that alters a query's rows emits
 * changed, which resets every DataSource built on it.
 */
#include "database/sql_components.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "app/portena_error.h"
#include "database/sql_dialect.h"

namespace portena {
namespace {

// Trimmed so that a driver text of only whitespace also falls back to the fixed message.
QString driver_message(const QSqlError &error) {
  const QString text = error.text().trimmed();
  return text.isEmpty() ? QStringLiteral("unknown database error") : text;
}

DatabaseError database_error(Backend backend, const QSqlError &error) {
  return DatabaseError(driver_message(error), sql_dialect::cause_of(backend, error));
}

DatabaseError not_open() {
  return DatabaseError(QStringLiteral("Baza podataka nije otvorena"), DatabaseError::Cause::NotOpen);
}

}  // namespace

SqlConnection::SqlConnection(QObject *parent)
    : QObject(parent), connection_name_(QStringLiteral("SQLConn-%1").arg(reinterpret_cast<quintptr>(this))) {
  setObjectName(QStringLiteral("SQLConn"));
}

SqlConnection::~SqlConnection() {
  {
    QSqlDatabase db = QSqlDatabase::database(connection_name_, false);
    if (db.isOpen()) db.close();
  }
  QSqlDatabase::removeDatabase(connection_name_);
}

void SqlConnection::setDatabaseName(const QString &path) {
  // Resets every other field to its default, so the backend becomes SQLite again and the table is
  // emptied.
  target_ = DatabaseTarget{};
  target_.path = path;
}

QString SqlConnection::describe() const {
  if (target_.backend == Backend::SQLite) return target_.path;
  // An empty host is shown as localhost, e.g. name "rooms", port "5432" gives
  // rooms@localhost:5432.
  QString server = target_.host.isEmpty() ? QStringLiteral("localhost") : target_.host;
  if (!target_.port.isEmpty()) server += QLatin1Char(':') + target_.port;
  return target_.name + QLatin1Char('@') + server;
}

void SqlConnection::Open() {
  // Set before any check, so even a failed Open lets usable() try again later.
  wanted_ = true;
  const bool site = target_.backend == Backend::PostgreSQL;
  // SQLite would make an empty database for a wrong path; the rooms table must exist already.
  if (!site && !QFileInfo(target_.path).isFile())
    throw DatabaseError(QStringLiteral("Ne postoji fajl baze podataka: %1").arg(target_.path));
  {
    QSqlDatabase old = database();
    if (old.isOpen()) old.close();
  }
  // Registering anew each time lets a changed target switch the driver between SQLite and
  // PostgreSQL.
  if (QSqlDatabase::contains(connection_name_)) QSqlDatabase::removeDatabase(connection_name_);
  QSqlDatabase db = QSqlDatabase::addDatabase(sql_dialect::driver(target_.backend), connection_name_);
  if (!db.isValid())
    throw DatabaseError(QStringLiteral("Nema Qt drajvera %1").arg(sql_dialect::driver(target_.backend)));
  if (site) {
    db.setHostName(target_.host);
    if (!target_.port.isEmpty()) db.setPort(target_.port.toInt());
    db.setDatabaseName(target_.name);
    db.setUserName(target_.user);
  } else {
    db.setDatabaseName(target_.path);
  }
  db.setConnectOptions(sql_dialect::connect_options(target_));
  if (!db.open()) throw database_error(target_.backend, db.lastError());
  try {
    sql_dialect::prepare_session(target_, db);
  } catch (const DatabaseError &) {
    // A session whose setup failed is closed, so usable() will open and set it up again rather
    // than use it half prepared.
    db.close();
    throw;
  }
}

void SqlConnection::Close() {
  QSqlDatabase db = database();
  if (db.isOpen()) db.close();
}

QSqlDatabase SqlConnection::usable() {
  QSqlDatabase db = database();
  if (db.isOpen()) return db;
  // Only a connection the program has asked for is opened again.
  if (!wanted_) throw not_open();
  Open();
  return database();
}

bool SqlConnection::lostAfter(const QSqlError &error) {
  QSqlDatabase db = database();
  // A connection already closed counts as lost, so the caller reopens it.
  if (!db.isOpen()) return true;
  if (!sql_dialect::connection_lost(target_.backend, db, error)) return false;
  db.close();
  return true;
}

bool SqlConnection::Connected() const {
  return database().isOpen();
}

QSqlDatabase SqlConnection::database() const {
  return QSqlDatabase::database(connection_name_, false);
}

SqlTransaction::SqlTransaction(SqlConnection &connection, QObject *parent)
    : QObject(parent), connection_(connection) {
  setObjectName(QStringLiteral("SQLTrans"));
}

void SqlTransaction::StartTransaction() {
  QSqlDatabase db = connection_.usable();
  try {
    // active_ is set only after a successful begin, so a failed start leaves no transaction to
    // commit or roll back.
    sql_dialect::begin_change(connection_.backend(), db);
  } catch (const DatabaseError &) {
    // A session lost before the change began: the change starts again on a new one.
    if (!connection_.lostAfter(db.lastError())) throw;
    db = connection_.usable();
    // Retried only once: a second failure on the fresh session propagates.
    sql_dialect::begin_change(connection_.backend(), db);
  }
  active_ = true;
}

void SqlTransaction::Commit() {
  if (!active_) return;
  QSqlDatabase db = connection_.database();
  // Cleared before committing, so a failed commit is not attempted twice and a later Rollback does
  // nothing.
  active_ = false;
  if (!db.commit()) {
    // Taken before rollback, which could replace the connection's last error.
    const DatabaseError error = database_error(connection_.backend(), db.lastError());
    db.rollback();
    throw error;
  }
}

void SqlTransaction::Rollback() {
  if (!active_) return;
  active_ = false;
  connection_.database().rollback();
}

SqlQuery::SqlQuery(const QString &name, SqlConnection &connection, SqlTransaction &transaction,
                   QObject *parent)
    : QObject(parent), connection_(connection), transaction_(transaction) {
  setObjectName(name);
}

void SqlQuery::setSQL(const QStringList &lines) {
  lines_ = lines;
  params_.clear();
}

void SqlQuery::setParam(const QString &name, const QVariant &value) {
  params_.insert(name, value);
}

// A misspelt placeholder would silently bind NULL; every placeholder must have its value and
// every value its placeholder.
QSqlQuery SqlQuery::prepared() const {
  const QString text = SQL();
  static const QRegularExpression kPlaceholder(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
  QSet<QString> named;
  for (const auto &match : kPlaceholder.globalMatch(text)) named.insert(match.captured(1));
  for (const QString &name : named)
    if (!params_.contains(name))
      throw PortenaError(QStringLiteral("%1: no value for :%2").arg(objectName(), name));
  for (auto it = params_.cbegin(); it != params_.cend(); ++it)
    if (!named.contains(it.key()))
      throw PortenaError(
          QStringLiteral("%1: the statement has no parameter :%2").arg(objectName(), it.key()));

  // Outside a change a lost connection is opened again and the statement prepared once more: a
  // statement that only reached a dead session has not run.
  QSqlDatabase db = transaction_.Active() ? connection_.database() : connection_.usable();
  if (!db.isOpen()) throw not_open();
  QSqlQuery query(db);
  query.setForwardOnly(true);
  if (!query.prepare(text)) {
    const QSqlError error = query.lastError();
    // Only outside a transaction and only when the connection was lost is the statement prepared
    // once more on a reopened session.
    if (transaction_.Active() || !connection_.lostAfter(error)) throw database_error(connection_.backend(), error);
    query = QSqlQuery(connection_.usable());
    query.setForwardOnly(true);
    if (!query.prepare(text)) throw database_error(connection_.backend(), query.lastError());
  }
  for (auto it = params_.cbegin(); it != params_.cend(); ++it)
    query.bindValue(QLatin1Char(':') + it.key(), it.value());
  return query;
}

void SqlQuery::Open() {
  Close();
  QSqlQuery query = prepared();
  if (!query.exec()) {
    const QSqlError error = query.lastError();
    // Closes a lost connection so the next statement reopens it; this statement is not repeated.
    connection_.lostAfter(error);
    throw database_error(connection_.backend(), error);
  }
  columns_ = query.record().count();
  while (query.next()) {
    QVariantList row;
    row.reserve(columns_);
    for (int column = 0; column < columns_; ++column) row.append(query.value(column));
    rows_.append(row);
  }
  if (query.lastError().isValid()) {
    // A fetch that broke midway leaves no partial rows, and active_ stays false.
    rows_.clear();
    throw database_error(connection_.backend(), query.lastError());
  }
  current_ = rows_.isEmpty() ? -1 : 0;
  active_ = true;
  Q_EMIT changed();
}

int SqlQuery::ExecSQL() {
  Close();
  QSqlQuery query = prepared();
  // The transaction is left open on success; the caller ends it with Commit.
  if (!transaction_.Active()) transaction_.StartTransaction();
  if (!query.exec()) {
    const QSqlError error = query.lastError();
    // The statement is finished before rolling back, so it no longer holds the transaction.
    query.finish();
    transaction_.Rollback();
    connection_.lostAfter(error);
    // Checked after rollback and lostAfter, so a duplicate still ends the change and keeps the
    // connection state current.
    if (sql_dialect::unique_violation(connection_.backend(), error))
      throw DuplicateValueError(driver_message(error), DatabaseError::Cause::Constraint);
    throw database_error(connection_.backend(), error);
  }
  return query.numRowsAffected();
}

void SqlQuery::Close() {
  const bool had_rows = active_;
  rows_.clear();
  columns_ = 0;
  current_ = -1;
  active_ = false;
  // Emitting only when rows were held spares the views a reset for a query already closed.
  if (had_rows) Q_EMIT changed();
}

void SqlQuery::Last() {
  // On no rows this gives -1, so Field then returns null.
  current_ = static_cast<int>(rows_.size()) - 1;
}

QVariant SqlQuery::Field(int position) const {
  if (current_ < 0) return {};
  if (position >= columns_)
    throw PortenaError(QStringLiteral("%1: the result has %2 columns, column %3 was asked for")
                           .arg(objectName())
                           .arg(columns_)
                           .arg(position + 1));
  return rows_.at(current_).at(position);
}

DataSource::DataSource(const QString &name, SqlQuery &query, QObject *parent)
    : QAbstractTableModel(parent), query_(query) {
  setObjectName(name);
  connect(&query, &SqlQuery::changed, this, [this] {
    // Every change of the query's rows resets the whole model, so views reread counts and cells.
    beginResetModel();
    endResetModel();
  });
}

int DataSource::rowCount(const QModelIndex &parent) const {
  // A flat table: only the invisible root has rows.
  return parent.isValid() ? 0 : query_.RecordCount();
}

int DataSource::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : query_.columnCount();
}

QVariant DataSource::data(const QModelIndex &index, int role) const {
  if (!index.isValid()) return {};
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
  if (role != Qt::DisplayRole) return {};
  // QList::value gives a null QVariant for a column beyond the row rather than failing.
  return query_.rows().at(index.row()).value(index.column());
}

QVariant DataSource::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && titles_.contains(section))
    return titles_.value(section);
  return QAbstractTableModel::headerData(section, orientation, role);
}

bool DataSource::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role) {
  if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::EditRole)) return false;
  // The title is stored for display whichever of the two roles was given.
  titles_.insert(section, value);
  Q_EMIT headerDataChanged(orientation, section, section);
  return true;
}

}  // namespace portena
