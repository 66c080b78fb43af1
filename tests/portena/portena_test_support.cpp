/*
 * Implements the helpers Portena's tests share: scripted message boxes that record each box and
 * answer from a queue, a Workspace that moves the process into a temporary directory and writes
 * settings.xml and rooms.db there, an exclusive lock held from a second SQLite connection, waits
 * that pump events until the main window's flags clear, and a builder for the operator card. Each
 * database helper opens a named connection of its own and removes it afterwards, so it never
 * shares the program's connection.
 */
#include "portena_test_support.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

#include "readersim/card_memory.h"
#include "register/register_window.h"
#include "widgets/panel_status_bar.h"

namespace portena_test {

Answer ScriptedBoxes::ask(QWidget *, const MessageBox &box) {
  shown.append(box);
  if (on_ask) on_ask(box);
  // Scripted answers are used first, in order; once the queue is empty, Ok boxes get Ok,
  // ContinueOrEnd boxes get Continue, and YesNo falls through to Closed.
  if (!answers.isEmpty()) return answers.takeFirst();
  switch (box.buttons) {
    case MessageBox::Buttons::Ok:
      return Answer::Ok;
    case MessageBox::Buttons::ContinueOrEnd:
      return Answer::Continue;
    case MessageBox::Buttons::YesNo:
      break;
  }
  return Answer::Closed;
}

// The guard's end-of-program callback only appends the exit code to `ended`; boxes and ended are
// declared before guard, so both exist when it is built.
Guarded::Guarded() : guard(boxes, [this](int code) { ended.append(code); }) {}

// The old directory and XDG_CONFIG_HOME are captured before the body changes them, so the
// destructor can put both back.
Workspace::Workspace() : previous_(QDir::currentPath()), previous_config_(qgetenv("XDG_CONFIG_HOME")) {
  if (!dir_.isValid()) qFatal("no temporary directory");
  QDir::setCurrent(dir_.path());
  // The settings of whoever runs the tests stay out of them.
  qputenv("XDG_CONFIG_HOME", dir_.filePath(QStringLiteral("config")).toLocal8Bit());
}

Workspace::~Workspace() {
  QDir::setCurrent(previous_);
  qputenv("XDG_CONFIG_HOME", previous_config_);
}

void Workspace::writeSettings(const QMap<QString, QString> &changes, const QString &extra) {
  QMap<QString, QString> values = kDefaultSettings;
  for (auto it = changes.cbegin(); it != changes.cend(); ++it) values[it.key()] = it.value();
  auto element = [&](const QString &name) {
    // An empty value gives an empty string, so the element is left out; with admincard set to "",
    // that line holds only its indentation.
    return values.value(name).isEmpty() ? QString()
                                        : QStringLiteral("<%1>%2</%1>").arg(name, values.value(name));
  };
  QString xml = QStringLiteral("<?xml version=\"1.0\"?>\n<config>\n");
  for (const char *name : {"appname", "admincard", "numberofrights", "starthour", "startminute", "finalhour",
                           "finalminute", "daysofweek"})
    xml += QStringLiteral("  ") + element(QString::fromLatin1(name)) + QLatin1Char('\n');
  // The three database elements are nested inside <sqlitedbase>, and `extra` goes in verbatim just
  // before </config>.
  xml += QStringLiteral("  <sqlitedbase>%1%2%3</sqlitedbase>\n%4</config>\n")
             .arg(element("dbname"), element("dbpath"), element("tableroom"), extra);
  QFile file(path("settings.xml"));
  if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write settings.xml");
  file.write(xml.toUtf8());
}

namespace {

// Runs `work` on a connection of its own to rooms.db, apart from the program's.
template <class Work>
void with_database(const QString &path, Work work) {
  const QString name = QStringLiteral("test-side");
  {
    // The connection object lives in the inner block so it is gone before removeDatabase runs; Qt
    // warns when a connection still in use is removed.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    if (!db.open()) qFatal("cannot open the test database");
    work(db);
    db.close();
  }
  QSqlDatabase::removeDatabase(name);
}

}  // namespace

void Workspace::createRooms(const QList<std::array<int, 3>> &rooms, const QString &table) {
  QFile schema(QStringLiteral(PORTENA_ROOMS_SCHEMA));
  if (!schema.open(QIODevice::ReadOnly)) qFatal("cannot read the rooms schema");
  QString create = QString::fromUtf8(schema.readAll());
  // Only the literal "CREATE TABLE sobe" is renamed; double quotes in the name are doubled, so a"b
  // becomes "a""b".
  create.replace(QStringLiteral("CREATE TABLE sobe"),
                 QStringLiteral("CREATE TABLE \"%1\"").arg(QString(table).replace("\"", "\"\"")));
  with_database(path("rooms.db"), [&](QSqlDatabase &db) {
    QSqlQuery query(db);
    if (!query.exec(create)) qFatal("schema: %s", qPrintable(query.lastError().text()));
    for (const auto &room : rooms) {
      query.prepare(QStringLiteral("INSERT INTO \"%1\" (BrojSobe, PrviCitac, ZadnjiCitac) VALUES (?, ?, ?)")
                        .arg(QString(table).replace("\"", "\"\"")));
      // Binds room, first reader and last reader in that order, matching the column list.
      for (int value : room) query.addBindValue(value);
      if (!query.exec()) qFatal("insert: %s", qPrintable(query.lastError().text()));
    }
  });
}

QStringList Workspace::storedRooms(const QString &table) const {
  QStringList rooms;
  with_database(path("rooms.db"), [&](QSqlDatabase &db) {
    QSqlQuery query(db);
    query.exec(QStringLiteral("SELECT BrojSobe, PrviCitac, ZadnjiCitac FROM \"%1\"")
                   .arg(QString(table).replace("\"", "\"\"")));
    // If the SELECT fails, next() yields no rows and the list comes back empty.
    while (query.next())
      rooms << QStringLiteral("%1:%2:%3")
                   .arg(query.value(0).toString(), query.value(1).toString(), query.value(2).toString());
  });
  return rooms;
}

void Workspace::changeRooms(const QString &sql) {
  with_database(path("rooms.db"), [&](QSqlDatabase &db) {
    QSqlQuery query(db);
    if (!query.exec(sql)) qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
  });
}

bool finish_step(const portena::TfrmAccessRights &window) {
  return QTest::qWaitFor([&] { return !window.ReaderOn(); }, 30000);
}

bool tick(portena::TfrmAccessRights &window) {
  window.TimerTimer();
  return finish_step(window);
}

bool delivered(portena::TfrmAccessRights &window) {
  return QTest::qWaitFor([&] { return window.recorder().writer().waiting() == 0; }, 20000);
}

bool finish_operation(const portena::TfrmAccessRights &window) {
  return QTest::qWaitFor(
      [&] {
        // Done only when no card operation runs, no polling step runs, and panel 3 no longer shows
        // the busy text.
        return !window.FunctionOn() && !window.ReaderOn() &&
               window.statusBar().panelText(3) != portena::kCardBusyText;
      },
      30000);
}

namespace {
const QString kLockingDesk = QStringLiteral("locking-desk");
}  // namespace

LockedDatabase::LockedDatabase(const QString &path, const QString &change) {
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kLockingDesk);
  db.setDatabaseName(path);
  // If the open fails, made_ stays false.
  if (!db.open()) return;
  QSqlQuery query(db);
  // The lock is taken first so the change happens under it; the && skips the change when BEGIN
  // EXCLUSIVE fails.
  made_ = query.exec(QStringLiteral("BEGIN EXCLUSIVE")) && query.exec(change);
}

LockedDatabase::~LockedDatabase() {
  {
    QSqlDatabase db = QSqlDatabase::database(kLockingDesk, false);
    if (db.isOpen()) {
      // Undoes the change when commit() was never called.
      QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
      db.close();
    }
  }
  QSqlDatabase::removeDatabase(kLockingDesk);
}

bool LockedDatabase::commit() {
  // Passing false fetches the named connection without opening it.
  QSqlQuery query(QSqlDatabase::database(kLockingDesk, false));
  return query.exec(QStringLiteral("COMMIT"));
}

bool register_read(const portena::TfrmRegister &log) {
  return QTest::qWaitFor([&] { return log.btnShow->isEnabled(); }, 30000);
}

bool operate(QAbstractButton *button) {
  const auto *window = dynamic_cast<const portena::TfrmAccessRights *>(button->window());
  // Only a button whose top-level window is the main window is clicked.
  if (window == nullptr) return false;
  button->click();
  return finish_operation(*window);
}

readersim::Card operator_card(uint8_t high, uint8_t low) {
  readersim::Card card = readersim::new_card(0x22, {0x04, 0xA1, 0xB2, 0xC3});
  // Block 64 starts at byte 1024; operator_card(0x12, 0x34) gives A0 A1 12 34 A4 … AF. The
  // trailer, block 67, starts at 1072 and gets the key in its first six bytes.
  uint8_t *block = card.memory.data() + 64 * 16;
  for (int i = 0; i < 16; ++i) block[i] = static_cast<uint8_t>(0xA0 + i);
  block[2] = high;
  block[3] = low;
  uint8_t *trailer = card.memory.data() + 67 * 16;
  std::copy(kOperatorKey.begin(), kOperatorKey.end(), trailer);
  return card;
}

}  // namespace portena_test
