// The statements of the rooms table. The table's name comes from the settings and enters a
// statement only as a quoted identifier; every value is a named parameter.
#pragma once

#include <QString>
#include <QStringList>

#include "database/database_target.h"

namespace portena {

// "name" with embedded double quotes doubled, the SQL form of an identifier.
QString quoted_identifier(const QString &name);

namespace room_sql {

// Every room in the database's own order: the rooms window's first list.
QStringList select_all(const QString &table);
// Every room by ascending room number.
QStringList select_ordered(const QString &table);
// One room by number; parameter :condition.
QStringList select_room(const QString &table);
// Parameters :soba, :citac1, :citac2.
QStringList insert_room(const QString &table);
// Parameters :soba, :citac1, :citac2 and the row key :id.
QStringList update_room(const QString &table);
// Parameter :ID, the row key.
QStringList delete_room(const QString &table);
// One room by its row key; parameter :id.
QStringList select_id(const QString &table);
// The change of a room that still holds what the operator saw: :soba, :citac1, :citac2, the row
// key :id and the values seen, :staraSoba, :stariCitac1, :stariCitac2. Changes no row otherwise.
QStringList update_seen_room(const QString &table, Backend backend);
// The delete of a room that still holds what the operator saw: :ID and the values seen.
QStringList delete_seen_room(const QString &table, Backend backend);

}  // namespace room_sql
}  // namespace portena
