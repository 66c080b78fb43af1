// The few things the two database backends do differently: the Qt driver, the session set-up
// after connecting, the register's schema, and how a broken uniqueness rule is recognised.
#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>

#include "database/database_target.h"
#include "app/portena_error.h"

namespace portena::sql_dialect {

QString driver(Backend backend);

// What a database failure means for the operator: a broken rule, a read-only database, a file
// that is no database; Other for the rest.
DatabaseError::Cause cause_of(Backend backend, const QSqlError &error);

// The driver's options for the target's bounded waits: the connect time-out, and on SQLite the
// wait for another connection's lock.
QString connect_options(const DatabaseTarget &target);

// Session settings every connection needs: register times are written and read as UTC, and no
// statement runs longer than the statement time-out. Throws DatabaseError.
void prepare_session(const DatabaseTarget &target, QSqlDatabase &db);

// Whether a failed statement lost the connection itself (the server restarted or ended the
// session): PostgreSQL's connection-failure and shutdown states, or a session that no longer
// answers a trivial query. A SQLite file has no connection to lose.
bool connection_lost(Backend backend, QSqlDatabase &db, const QSqlError &error);

// Starts the transaction of a change. SQLite takes the write lock at once (BEGIN IMMEDIATE): a
// transaction that read first and then waited for another desk's write lock could only fail.
// Throws DatabaseError.
void begin_change(Backend backend, QSqlDatabase &db);

// Makes the register's tables where the desk may (its own SQLite file), or checks that the site's
// schema has them (a desk's role on the server may not create tables). Throws DatabaseError.
void ensure_register(Backend backend, QSqlDatabase &db);

// The comparison that also takes two nulls as the same value, with blanks around it.
QString same_value(Backend backend);

// Whether the error says that a value broke a uniqueness rule (a room number taken).
bool unique_violation(Backend backend, const QSqlError &error);

// The statements of a schema file, split at the semicolons that end them.
QStringList statements(const QString &script);

}  // namespace portena::sql_dialect
