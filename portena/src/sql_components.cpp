/*
 * Wraps Qt's SQLite driver in a connection, a transaction, a query and a table model.
 * SqlConnection registers one uniquely named driver connection, and the other classes reach it
 * through database(). SqlQuery holds statement text and named values and checks that they match
 * before preparing. Open reads the whole result into memory, and ExecSQL runs a change inside the
 * shared SqlTransaction. DataSource shows the buffered rows of one SqlQuery and resets itself
 * whenever that query emits changed. Driver failures become DatabaseError with a cause taken from
 * SQLite's result code.
 */
#include "sql_components.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "portena_error.h"

namespace portena {
namespace {

QString driver_message(const QSqlError &error) {
  const QString text = error.text().trimmed();
  // An empty driver text gets a fixed message, so the error never reaches the operator blank.
  return text.isEmpty() ? QStringLiteral("unknown database error") : text;
}

// SQLite's primary result codes (the low byte of an extended one) that the operator can act on.
DatabaseError::Cause cause_of(const QSqlError &error) {
  bool number = false;
  // The native code arrives as a string. Masking keeps the primary code of an extended one: 2067
  // (SQLITE_CONSTRAINT_UNIQUE) & 0xFF = 19, which is Constraint.
  const int code = error.nativeErrorCode().toInt(&number) & 0xFF;
  // An empty or non-numeric code gives Other.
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

DatabaseError database_error(const QSqlError &error) {
  return DatabaseError(driver_message(error), cause_of(error));
}

DatabaseError not_open() {
  return DatabaseError(QStringLiteral("Baza podataka nije otvorena"), DatabaseError::Cause::NotOpen);
}

}  // namespace

SqlConnection::SqlConnection(QObject *parent)
    : QObject(parent), connection_name_(QStringLiteral("SQLConn-%1").arg(reinterpret_cast<quintptr>(this))) {
  setObjectName(QStringLiteral("SQLConn"));
  QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_name_);
}

SqlConnection::~SqlConnection() {
  {
    // The handle lives in its own block so that it is destroyed before removeDatabase, which
    // expects no copies of the connection to remain.
    QSqlDatabase db = QSqlDatabase::database(connection_name_, false);
    if (db.isOpen()) db.close();
  }
  QSqlDatabase::removeDatabase(connection_name_);
}

void SqlConnection::Open() {
  // SQLite would make an empty database for a wrong path; the rooms table must exist already.
  if (!QFileInfo(path_).isFile())
    throw DatabaseError(QStringLiteral("Ne postoji fajl baze podataka: %1").arg(path_));
  QSqlDatabase db = database();
  // Closing first lets setDatabaseName take effect when Open is called again with a new path.
  if (db.isOpen()) db.close();
  db.setDatabaseName(path_);
  if (!db.open()) throw database_error(db.lastError());
}

bool SqlConnection::Connected() const {
  return database().isOpen();
}

QSqlDatabase SqlConnection::database() const {
  // Passing false means fetching the handle never opens it, so Connected reports the real state.
  return QSqlDatabase::database(connection_name_, false);
}

SqlTransaction::SqlTransaction(SqlConnection &connection, QObject *parent)
    : QObject(parent), connection_(connection) {
  setObjectName(QStringLiteral("SQLTrans"));
}

void SqlTransaction::StartTransaction() {
  QSqlDatabase db = connection_.database();
  if (!db.isOpen()) throw not_open();
  if (!db.transaction()) throw database_error(db.lastError());
  // active_ becomes true only after the driver has actually begun the transaction.
  active_ = true;
}

void SqlTransaction::Commit() {
  if (!active_) return;
  QSqlDatabase db = connection_.database();
  // active_ is cleared before the commit, so a failed commit leaves the transaction inactive. That
  // commit has already been rolled back and its error thrown. The error is captured before the
  // rollback, which could replace lastError.
  active_ = false;
  if (!db.commit()) {
    const DatabaseError error = database_error(db.lastError());
    db.rollback();
    throw error;
  }
}

void SqlTransaction::Rollback() {
  // Rollback with nothing active does nothing, and the driver's result is not checked.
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
  // A new statement drops the old values, so setParam calls must come after setSQL.
  params_.clear();
}

void SqlQuery::setParam(const QString &name, const QVariant &value) {
  params_.insert(name, value);
}

// A misspelt placeholder would silently bind NULL; every placeholder must have its value and
// every value its placeholder.
QSqlQuery SqlQuery::prepared() const {
  const QString text = SQL();
  // A placeholder is a colon followed by an identifier, and names are case-sensitive: :id and :ID
  // are different parameters.
  static const QRegularExpression kPlaceholder(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
  QSet<QString> named;
  // Placeholders are collected in a set, so a name used twice in the text needs only one value.
  for (const auto &match : kPlaceholder.globalMatch(text)) named.insert(match.captured(1));
  for (const QString &name : named)
    if (!params_.contains(name))
      throw PortenaError(QStringLiteral("%1: no value for :%2").arg(objectName(), name));
  for (auto it = params_.cbegin(); it != params_.cend(); ++it)
    if (!named.contains(it.key()))
      throw PortenaError(
          QStringLiteral("%1: the statement has no parameter :%2").arg(objectName(), it.key()));

  QSqlDatabase db = connection_.database();
  if (!db.isOpen()) throw not_open();
  QSqlQuery query(db);
  // Forward-only suits the single pass Open makes over the result.
  query.setForwardOnly(true);
  if (!query.prepare(text)) throw database_error(query.lastError());
  for (auto it = params_.cbegin(); it != params_.cend(); ++it)
    query.bindValue(QLatin1Char(':') + it.key(), it.value());
  return query;
}

void SqlQuery::Open() {
  // Clearing first means that a failure below leaves the query closed, and it emits changed if
  // rows had been shown.
  Close();
  QSqlQuery query = prepared();
  if (!query.exec()) throw database_error(query.lastError());
  // The whole result is copied out, so the driver query can end with this function while
  // DataSource keeps reading rows_.
  columns_ = query.record().count();
  while (query.next()) {
    QVariantList row;
    row.reserve(columns_);
    for (int column = 0; column < columns_; ++column) row.append(query.value(column));
    rows_.append(row);
  }
  // An error after next() stops means the result is only partly read. The partial rows are dropped
  // before throwing, so the query stays closed.
  if (query.lastError().isValid()) {
    rows_.clear();
    throw database_error(query.lastError());
  }
  // An empty result leaves no current row: current_ is -1, and Field then returns an invalid
  // QVariant.
  current_ = rows_.isEmpty() ? -1 : 0;
  active_ = true;
  Q_EMIT changed();
}

void SqlQuery::ExecSQL() {
  Close();
  QSqlQuery query = prepared();
  // A change joins the open transaction or starts one. It stays open until Commit or Rollback, so
  // several ExecSQL calls are committed together.
  if (!transaction_.Active()) transaction_.StartTransaction();
  if (!query.exec()) {
    const DatabaseError error = database_error(query.lastError());
    // The error is captured and the statement released before the rollback, which ends the whole
    // shared transaction.
    query.finish();
    transaction_.Rollback();
    throw error;
  }
}

void SqlQuery::Close() {
  // changed fires only when a result had been open, so an ExecSQL on an idle query does not reset
  // any view.
  const bool had_rows = active_;
  rows_.clear();
  columns_ = 0;
  current_ = -1;
  active_ = false;
  if (had_rows) Q_EMIT changed();
}

void SqlQuery::Last() {
  // On an empty result this gives -1, the same as having no current row.
  current_ = static_cast<int>(rows_.size()) - 1;
}

QVariant SqlQuery::Field(int position) const {
  if (current_ < 0) return {};
  // The message counts columns from 1: asking for position 3 when there are 3 columns reads
  // "column 4".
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
    // The model is reset rather than given row signals, because Open and Close replace the whole
    // result at once.
    beginResetModel();
    endResetModel();
  });
}

int DataSource::rowCount(const QModelIndex &parent) const {
  // The table is flat: an item under a valid parent has no children.
  return parent.isValid() ? 0 : query_.RecordCount();
}

int DataSource::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : query_.columnCount();
}

QVariant DataSource::data(const QModelIndex &index, int role) const {
  if (!index.isValid()) return {};
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
  if (role != Qt::DisplayRole) return {};
  // QList::value gives an invalid QVariant for a column beyond the row, so the cell shows empty.
  return query_.rows().at(index.row()).value(index.column());
}

QVariant DataSource::headerData(int section, Qt::Orientation orientation, int role) const {
  // Only horizontal display titles that were set are replaced. Any other header falls back to the
  // base class.
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && titles_.contains(section))
    return titles_.value(section);
  return QAbstractTableModel::headerData(section, orientation, role);
}

bool DataSource::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role) {
  // Display and Edit roles store the same title. Vertical headers and other roles are refused.
  if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::EditRole)) return false;
  titles_.insert(section, value);
  Q_EMIT headerDataChanged(orientation, section, section);
  return true;
}

}  // namespace portena
