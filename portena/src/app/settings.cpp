#include "app/settings.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "app/portena_error.h"

namespace portena {
namespace {

// Reads the elements one by one; an element that is missing or holds no text is noted and the
// others are read all the same.
class ElementReader {
 public:
  explicit ElementReader(QString file) : file_(std::move(file)) {}

  // The text of the first direct child of `parent` with this name: the value of its first child.
  // The caption may be empty; every other setting must hold text.
  QString text(const QDomElement &parent, const QString &name, bool may_be_empty = false) {
    const QDomElement element = parent.firstChildElement(name);
    if (element.isNull()) {
      missing(name);
      return {};
    }
    const QDomNode content = element.firstChild();
    if (may_be_empty && (content.isNull() || (content.isText() && content.nodeValue().trimmed().isEmpty())))
      return {};
    if (!content.isText() || content.nodeValue().trimmed().isEmpty()) {
      problems_ << QStringLiteral("%1: element <%2> (red %3) nema tekst")
                       .arg(file_, name)
                       .arg(element.lineNumber());
      return {};
    }
    return content.nodeValue();
  }

  void missing(const QString &name) {
    problems_ << QStringLiteral("%1: nedostaje element <%2>").arg(file_, name);
  }

  void refused(const QString &text) { problems_ << text; }

  // One error for all the elements that could not be read.
  void finish() const {
    if (!problems_.isEmpty()) throw PortenaError(problems_.join(QLatin1Char('\n')));
  }

 private:
  QString file_;
  QStringList problems_;
};

}  // namespace

QStringList SettingsPlaces() {
  QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (!QDir::isAbsolutePath(config)) config = QDir::homePath() + QStringLiteral("/.config");
  const QString file = QString::fromLatin1(kSettingsFile);
  return {QDir::current().absoluteFilePath(file), QDir(config).filePath(QStringLiteral("portena/") + file),
          QDir(QStringLiteral(PORTENA_SYSCONFDIR)).filePath(QStringLiteral("portena/") + file)};
}

QString DeskFilesFolder(const QString &settings_file) {
  if (settings_file.isEmpty()) return QDir::currentPath();
  const QString folder = QFileInfo(settings_file).absolutePath();
  if (folder != QFileInfo(SettingsPlaces().last()).absolutePath()) return folder;
  QString state = qEnvironmentVariable("XDG_STATE_HOME");
  if (!QDir::isAbsolutePath(state)) state = QDir::homePath() + QStringLiteral("/.local/state");
  return QDir(state).filePath(QStringLiteral("portena"));
}

QString FindSettingsFile(const QStringList &places) {
  for (const QString &place : places)
    if (QFileInfo(place).isFile()) return place;
  throw PortenaError(QStringLiteral("Ne postoji konfiguracioni fajl za ovaj program !\n") +
                     places.join(QLatin1Char('\n')));
}

void ReadingXMLFile(const QString &path, Settings &settings) {
  QFile file(path);
  if (!QFileInfo(path).isFile())
    throw PortenaError(QStringLiteral("Ne postoji konfiguracioni fajl za ovaj program !"));
  const QString name = QFileInfo(path).fileName();
  if (!file.open(QIODevice::ReadOnly))
    throw PortenaError(QStringLiteral("%1: fajl ne moze da se procita (%2)").arg(name, file.errorString()));

  QDomDocument document;
  QString message;
  int line = 0;
  int column = 0;
  if (!document.setContent(&file, &message, &line, &column))
    throw PortenaError(QStringLiteral("%1: neispravan XML dokument, red %2, kolona %3: %4")
                           .arg(name)
                           .arg(line)
                           .arg(column)
                           .arg(message));

  ElementReader read(name);
  const QDomElement root = document.documentElement();
  settings.appName = read.text(root, QStringLiteral("appname"), true);
  settings.AdminCard = read.text(root, QStringLiteral("admincard"));
  settings.NumberOfRights = read.text(root, QStringLiteral("numberofrights"));
  settings.StartHour = read.text(root, QStringLiteral("starthour"));
  settings.StartMinute = read.text(root, QStringLiteral("startminute"));
  settings.FinalHour = read.text(root, QStringLiteral("finalhour"));
  settings.FinalMinute = read.text(root, QStringLiteral("finalminute"));
  settings.DaysOfWeek = read.text(root, QStringLiteral("daysofweek"));

  // A site desk needs no <sqlitedbase>. A <sitedatabase> that is refused is named with the other
  // elements that failed: the elements above are checked alike on either kind of desk.
  if (!root.firstChildElement(QStringLiteral("sitedatabase")).isNull()) {
    try {
      settings.Site = ReadSiteDatabase(root, name);
    } catch (const PortenaError &error) {
      read.refused(error.text());
    }
  } else {
    const QDomElement database = root.firstChildElement(QStringLiteral("sqlitedbase"));
    if (database.isNull()) {
      read.missing(QStringLiteral("sqlitedbase"));
    } else {
      settings.SqliteDbName = read.text(database, QStringLiteral("dbname"));
      settings.SqliteDbPath = read.text(database, QStringLiteral("dbpath"));
      settings.SqlTableRoom = read.text(database, QStringLiteral("tableroom"));
    }
  }
  try {
    ReadDatabaseWaits(root, name, settings.Waits);
  } catch (const PortenaError &error) {
    read.refused(error.text());
  }
  read.finish();
}

}  // namespace portena
