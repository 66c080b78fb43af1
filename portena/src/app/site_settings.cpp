/*
 * Reads the optional <sitedatabase> element and the database wait elements from the settings
 * document, and turns the settings into a DatabaseTarget for either SQLite or PostgreSQL.
 * ReadSiteDatabase throws on the first problem it finds, while ReadDatabaseWaits gathers every
 * refused wait into one error. database_target fills the target from the site element when it is
 * present, and otherwise from the SQLite path and table, then adds the waits.
 */
#include "app/site_settings.h"

#include <QStringList>
#include <QSysInfo>

#include "app/portena_error.h"
#include "app/settings.h"

namespace portena {

SiteDatabase ReadSiteDatabase(const QDomElement &root, const QString &file) {
  SiteDatabase site;
  const QDomElement element = root.firstChildElement(QStringLiteral("sitedatabase"));
  // Without the element the returned site is default-built and never marked present.
  if (element.isNull()) return site;
  const auto refuse = [&](const QString &what) {
    return PortenaError(
        QStringLiteral("%1: <sitedatabase> (red %2): %3").arg(file).arg(element.lineNumber()).arg(what));
  };
  // A missing driver attribute counts as QPSQL; only that value passes, after trimming.
  const QString driver = element.attribute(QStringLiteral("driver"), QStringLiteral("QPSQL")).trimmed();
  if (driver != QStringLiteral("QPSQL")) throw refuse(QStringLiteral("drajver mora biti QPSQL"));
  if (element.hasAttribute(QStringLiteral("password")))
    throw refuse(QStringLiteral("lozinka se ne pise u settings.xml, vec u ~/.pgpass ili PGPASSFILE"));
  // present is set before the remaining checks, but a throw below discards the site, so callers
  // never get a half-checked one.
  site.present = true;
  site.host = element.attribute(QStringLiteral("host")).trimmed();
  site.port = element.attribute(QStringLiteral("port")).trimmed();
  site.name = element.attribute(QStringLiteral("name")).trimmed();
  site.user = element.attribute(QStringLiteral("user")).trimmed();
  site.table = element.attribute(QStringLiteral("tableroom"), QStringLiteral("sobe")).trimmed();
  site.desk = element.attribute(QStringLiteral("desk")).trimmed();
  if (site.name.isEmpty()) throw refuse(QStringLiteral("nedostaje ime baze (name)"));
  if (site.table.isEmpty()) throw refuse(QStringLiteral("prazno ime tabele soba (tableroom)"));
  bool ok = true;
  // An empty port stands for 5432 only in this check; site.port itself stays empty. A port of
  // "70000" or "abc" is refused.
  const int port = site.port.isEmpty() ? 5432 : site.port.toInt(&ok);
  if (!ok || port < 1 || port > 65535) throw refuse(QStringLiteral("port nije broj od 1 do 65535"));
  return site;
}

void ReadDatabaseWaits(const QDomElement &root, const QString &file, DatabaseWaits &waits) {
  QStringList refused;
  const auto read = [&](const QString &name, int &value) {
    const QDomElement element = root.firstChildElement(name);
    // A missing element leaves the wait's existing value in place.
    if (element.isNull()) return;
    bool ok = false;
    const int seconds = element.text().trimmed().toInt(&ok);
    // Each element is checked on its own, so when both waits are bad, both are named in the single
    // throw.
    if (!ok || seconds < 1 || seconds > 60) {
      refused << QStringLiteral("%1: <%2> (red %3): sekunde, ceo broj od 1 do 60")
                     .arg(file, name)
                     .arg(element.lineNumber());
      return;
    }
    value = seconds;
  };
  read(QStringLiteral("dbconnecttimeout"), waits.connect);
  read(QStringLiteral("dbstatementtimeout"), waits.statement);
  if (!refused.isEmpty()) throw PortenaError(refused.join(QLatin1Char('\n')));
}

DatabaseTarget database_target(const Settings &settings) {
  DatabaseTarget target = database_target(settings.Site, settings.SqliteDbPath, settings.SqlTableRoom);
  target.connect_timeout = settings.Waits.connect;
  target.statement_timeout = settings.Waits.statement;
  return target;
}

DatabaseTarget database_target(const SiteDatabase &site, const QString &sqlite_path,
                               const QString &sqlite_table) {
  DatabaseTarget target;
  if (!site.present) {
    target.path = sqlite_path;
    target.table = sqlite_table;
    return target;
  }
  target.backend = Backend::PostgreSQL;
  target.host = site.host;
  target.port = site.port;
  target.name = site.name;
  target.user = site.user;
  target.table = site.table;
  return target;
}

QString desk_name(const SiteDatabase &site) {
  // An empty desk attribute falls back to the machine's host name.
  return site.desk.isEmpty() ? QSysInfo::machineHostName() : site.desk;
}

}  // namespace portena
