// The program's settings, read from settings.xml. Texts are held as read; numeric ones are converted
// where they are used.
#pragma once

#include <QString>
#include <QStringList>

#include "app/site_settings.h"

namespace portena {

struct Settings {
  QString appName;
  QString AdminCard;  // the operator card's number: never written to a log or shown
  QString NumberOfRights;
  QString StartHour;
  QString StartMinute;
  QString FinalHour;
  QString FinalMinute;
  QString DaysOfWeek;
  QString SqliteDbName;
  QString SqliteDbPath;
  QString SqlTableRoom;
  SiteDatabase Site;  // when present, <sqlitedbase> is not needed
  DatabaseWaits Waits;
};

inline constexpr char kSettingsFile[] = "settings.xml";

// Where settings.xml is looked for, in this order: the working directory (a desk set up in a folder of
// its own), the operator's configuration ($XDG_CONFIG_HOME/portena, ~/.config/portena when that is
// unset or not absolute), then the machine's (/etc/portena for a program installed under /usr).
QStringList SettingsPlaces();

// The folder for the desk's own files beside its settings (the register's spool): the folder of the
// settings file that was found, or, when that is the machine's configuration (which the operator may
// not write), the operator's state folder ($XDG_STATE_HOME/portena, ~/.local/state/portena when that
// is unset or not absolute). An empty `settings_file` (none was found) gives the working directory.
QString DeskFilesFolder(const QString &settings_file);

// The first of `places` that is a file. Throws PortenaError with "Ne postoji konfiguracioni fajl za
// ovaj program !" followed by the places looked in, one per line, when none is.
QString FindSettingsFile(const QStringList &places);

// Fills `settings` element by element in the file's documented order. Throws PortenaError with
// "Ne postoji konfiguracioni fajl za ovaj program !" when the file is missing; with the file name
// and line for a document that is not well-formed. Every element is read on its own: after all of
// them, one PortenaError names each element that is missing or holds no text (and a <sitedatabase>
// that is refused), one per line, and every other setting is filled. This holds alike for a desk
// on its SQLite file and for a site desk. An empty appname is an empty caption, not an error.
void ReadingXMLFile(const QString &path, Settings &settings);

}  // namespace portena
