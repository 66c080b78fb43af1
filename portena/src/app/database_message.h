// What the operator is told when the database fails: the program's own words for what went wrong,
// with the database server's or SQLite's text kept as the message's detail.
#pragma once

#include <QString>

#include "app/portena_error.h"

namespace portena {

// The first line of every database failure the operator sees.
QString database_failed();

// The cause in the operator's words, naming `where` (the file, or database@host:port) when given;
// empty when the cause says nothing more than the first line.
QString database_cause(DatabaseError::Cause cause, const QString &where = {}, bool site = false);

// The first line and, when known, the cause on the next.
QString database_summary(const DatabaseError &error);

}  // namespace portena
