// The statements of the rooms table. The table's name comes from the settings and enters a
// statement only as a quoted identifier; every value is a named parameter.
#pragma once

#include <QString>
#include <QStringList>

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

}  // namespace room_sql
}  // namespace portena
