// What Portena's tests share: scripted message boxes, a working directory with settings.xml and a
// rooms database, the operator card, and the test main that runs under PortenaApplication.
#pragma once

#include <functional>

#include <QList>
#include <QMap>
#include <QAbstractButton>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <array>

#include "main_window/access_rights_window.h"
#include "widgets/message_boxes.h"
#include "app/portena_application.h"
#include "app/program_guard.h"
#include "readersim/card.h"

namespace portena_test {

using portena::Answer;
using portena::MessageBox;

// Records every box; answers with the scripted answers in order, then Ok / Continue, and Closed
// for a question nobody scripted.
class ScriptedBoxes : public portena::MessageBoxes {
 public:
  Answer ask(QWidget *parent, const MessageBox &box) override;
  QList<MessageBox> shown;
  QList<Answer> answers;
  // Runs while a box is up, as an operator who takes a while to close it.
  std::function<void(const MessageBox &)> on_ask;
};

// The boxes and the top-level error box; an end of the program is recorded, not carried out.
struct Guarded {
  Guarded();
  ScriptedBoxes boxes;
  QList<int> ended;
  portena::ProgramGuard guard;
};

inline const QMap<QString, QString> kDefaultSettings = {{"appname", "Portena - test desk"},
                                                        {"admincard", "4660"},
                                                        {"numberofrights", "2"},
                                                        {"starthour", "8"},
                                                        {"startminute", "30"},
                                                        {"finalhour", "16"},
                                                        {"finalminute", "45"},
                                                        {"daysofweek", "5"},
                                                        {"dbname", "rooms.db"},
                                                        {"dbpath", "rooms.db"},
                                                        {"tableroom", "sobe"}};

// Another desk holding a SQLite database locked (BEGIN EXCLUSIVE) with `change` made in it: the
// desk's own connections wait until commit() lets them through. made() says whether the lock and
// the change were taken.
class LockedDatabase {
 public:
  LockedDatabase(const QString &path, const QString &change);
  ~LockedDatabase();
  LockedDatabase(const LockedDatabase &) = delete;
  LockedDatabase &operator=(const LockedDatabase &) = delete;

  bool made() const { return made_; }
  bool commit();

 private:
  bool made_ = false;
};

// A temporary working directory, made current; settings.xml and rooms.db are written on demand.
class Workspace {
 public:
  Workspace();
  ~Workspace();
  // settings.xml from the default settings with these changed; an empty value leaves the element out.
  // `extra` is put into the root as it is (a <sitedatabase> element).
  void writeSettings(const QMap<QString, QString> &changes = {}, const QString &extra = {});
  // The database from the shipped schema, with the table renamed when asked, and these rooms
  // (room, first reader, last reader) inserted in this order.
  void createRooms(const QList<std::array<int, 3>> &rooms, const QString &table = QStringLiteral("sobe"));
  // Rooms as stored: "room:first:last" in the database's own order.
  QStringList storedRooms(const QString &table = QStringLiteral("sobe")) const;
  QString path(const QString &name) const { return dir_.filePath(name); }
  // Runs one statement on the rooms database behind the desk's back, as another desk would.
  void changeRooms(const QString &sql);

 private:
  QTemporaryDir dir_;
  QString previous_;
  QByteArray previous_config_;
};

// The key A of the operator card's sector 16 (blocks 64 to 67), also stored in the reader's key slot 5.
inline constexpr std::array<uint8_t, 6> kOperatorKey = {0x4F, 0x50, 0x45, 0x52, 0x41, 0x54};

// A MIFARE Classic 4K card (block 64 exists from 2K up) whose block 64 carries the card number in
// bytes 2 (high) and 3 (low); the other bytes are filler that must not matter. Sector 16 is locked
// with kOperatorKey.
readersim::Card operator_card(uint8_t high, uint8_t low);

// Waits, handling events, until the polling step under way (one that opens the reader ends on the
// event loop) has shown its outcome. Returns whether it did within 30 s.
bool finish_step(const portena::TfrmAccessRights &window);
// One timer tick run to its end.
bool tick(portena::TfrmAccessRights &window);
// Clicks a card button of the main window and waits, handling events, until the operation it
// started (at once, or when the polling step under way ended) has shown its outcome. Returns
// whether it did within 30 s.
bool operate(QAbstractButton *button);
// Waits likewise for the card operation under way.
bool finish_operation(const portena::TfrmAccessRights &window);
// Waits until every register row the desk handed over is in the register (20 s at most).
bool delivered(portena::TfrmAccessRights &window);
// Waits until DNEVNIK's read of the register, started by showing it or by PRIKAZI, has ended.
bool register_read(const portena::TfrmRegister &log);

}  // namespace portena_test

#define PORTENA_TEST_MAIN(TestClass)             \
  int main(int argc, char **argv) {              \
    portena::PortenaApplication app(argc, argv); \
    TestClass test;                              \
    return QTest::qExec(&test, argc, argv);      \
  }
