/*
 * Reads the program's XML configuration into a Settings record and fails with a PortenaError whose
 * message names the file and the missing or faulty element. The eight schedule and identity values
 * must each be a text element directly under the root. When the site database reports itself
 * present, the read ends there. Otherwise the sqlitedbase element and its three entries become
 * required. Each check throws as soon as it fails, so fields read before the failing element stay
 * filled in the caller's settings.
 */
#include "settings.h"

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>

#include "portena_error.h"

namespace portena {
namespace {

// The text of the first direct child of `parent` with this name: the value of its first child.
QString element_text(const QDomElement &parent, const QString &name, const QString &file) {
  // firstChildElement looks only at direct children, so an element nested one level deeper counts
  // as missing.
  const QDomElement element = parent.firstChildElement(name);
  if (element.isNull()) throw PortenaError(QStringLiteral("%1: nedostaje element <%2>").arg(file, name));
  const QDomNode content = element.firstChild();
  // The element's first child must be text: <a/>, <a>  </a> or <a><!-- c -->x</a> all fail. The
  // returned value is not trimmed, so any spaces around the text reach the caller.
  if (!content.isText() || content.nodeValue().trimmed().isEmpty())
    throw PortenaError(
        QStringLiteral("%1: element <%2> (red %3) nema tekst").arg(file, name).arg(element.lineNumber()));
  return content.nodeValue();
}

}  // namespace

void ReadingXMLFile(const QString &path, Settings &settings) {
  QFile file(path);
  // This check comes before the open so that a missing file gets its own message. A directory with
  // this name also fails here.
  if (!QFileInfo(path).isFile())
    throw PortenaError(QStringLiteral("Ne postoji konfiguracioni fajl za ovaj program !"));
  const QString name = QFileInfo(path).fileName();
  if (!file.open(QIODevice::ReadOnly))
    throw PortenaError(QStringLiteral("%1: fajl ne moze da se procita (%2)").arg(name, file.errorString()));

  QDomDocument document;
  QString message;
  int line = 0;
  int column = 0;
  // setContent fills message, line and column only on failure, and the error message quotes all
  // three.
  if (!document.setContent(&file, &message, &line, &column))
    throw PortenaError(QStringLiteral("%1: neispravan XML dokument, red %2, kolona %3: %4")
                           .arg(name)
                           .arg(line)
                           .arg(column)
                           .arg(message));

  const QDomElement root = document.documentElement();
  settings.appName = element_text(root, QStringLiteral("appname"), name);
  settings.AdminCard = element_text(root, QStringLiteral("admincard"), name);
  settings.NumberOfRights = element_text(root, QStringLiteral("numberofrights"), name);
  settings.StartHour = element_text(root, QStringLiteral("starthour"), name);
  settings.StartMinute = element_text(root, QStringLiteral("startminute"), name);
  settings.FinalHour = element_text(root, QStringLiteral("finalhour"), name);
  settings.FinalMinute = element_text(root, QStringLiteral("finalminute"), name);
  settings.DaysOfWeek = element_text(root, QStringLiteral("daysofweek"), name);

  settings.Site = ReadSiteDatabase(root, name);
  // With a present site database, SqliteDbName, SqliteDbPath and SqlTableRoom are neither read nor
  // required, and they keep whatever they held before.
  if (settings.Site.present) return;
  const QDomElement database = root.firstChildElement(QStringLiteral("sqlitedbase"));
  if (database.isNull()) throw PortenaError(QStringLiteral("%1: nedostaje element <sqlitedbase>").arg(name));
  settings.SqliteDbName = element_text(database, QStringLiteral("dbname"), name);
  settings.SqliteDbPath = element_text(database, QStringLiteral("dbpath"), name);
  settings.SqlTableRoom = element_text(database, QStringLiteral("tableroom"), name);
}

}  // namespace portena
