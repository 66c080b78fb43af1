// The optional site database of settings.xml. Without it the desk keeps its rooms table and its
// card register in the SQLite file of <sqlitedbase>, as always; with it, both live on the site's
// PostgreSQL server that every desk shares:
//   <sitedatabase driver="QPSQL" host="db.site" port="5432" name="portena" user="desk1"
//                 tableroom="sobe" desk="PULT-1"/>
// tableroom defaults to "sobe"; desk (the name the register keeps for this desk) to the host name.
// The password is never written here: libpq reads it from ~/.pgpass or the file in PGPASSFILE.
#pragma once

#include <QDomElement>
#include <QString>

#include "database/database_target.h"

namespace portena {

struct Settings;

// The bounded waits of the database, on either backend, in whole seconds (1 to 60), each an optional
// element of settings.xml:
//   <dbconnecttimeout>5</dbconnecttimeout>     for the server to accept a connection
//   <dbstatementtimeout>5</dbstatementtimeout> for one statement (SQLite: another desk's write lock)
struct DatabaseWaits {
  int connect = 5;
  int statement = 5;
};

struct SiteDatabase {
  bool present = false;
  QString host;
  QString port;
  QString name;
  QString user;
  QString table;
  QString desk;
};

// Reads <sitedatabase> among the root's direct children, if there is one. Throws PortenaError
// naming the file and the attribute for a driver other than QPSQL, a missing database name, a
// port that is not a number, or a password attribute.
SiteDatabase ReadSiteDatabase(const QDomElement &root, const QString &file);

// Reads the optional wait elements. Throws PortenaError naming the file and the element for a
// value that is not a whole number from 1 to 60.
void ReadDatabaseWaits(const QDomElement &root, const QString &file, DatabaseWaits &waits);

// The database the desk works with: the site's server when the settings name one, otherwise the
// SQLite file.
DatabaseTarget database_target(const SiteDatabase &site, const QString &sqlite_path,
                               const QString &sqlite_table);
// The same, with the settings' waits.
DatabaseTarget database_target(const Settings &settings);

// The name the register keeps for this desk: the setting, or the machine's host name.
QString desk_name(const SiteDatabase &site);

}  // namespace portena
