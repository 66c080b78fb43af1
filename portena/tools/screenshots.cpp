// portena-screenshots DIR: pictures of every window for the README, made offscreen against the
// in-process simulated reader with the operator card on it. Writes login.png, main-rights.png,
// main-preview.png, rooms.png and register.png into DIR.
#include <QComboBox>
#include <QDateEdit>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <cstdio>

#include "widgets/message_boxes.h"
#include "orvex/orvex.h"
#include "widgets/panel_status_bar.h"
#include "app/portena_application.h"
#include "app/portena_forms.h"
#include "register/register_window.h"
#include "readersim/card_memory.h"
#include "readersim/virtual_reader.h"

namespace {

// The same six bytes go into the simulated reader's stored key slot 5 and into the card's block
// 67, so the reader and the card hold the same key.
constexpr std::array<uint8_t, 6> kKey = {0x4F, 0x50, 0x45, 0x52, 0x41, 0x54};

class NoBoxes : public portena::MessageBoxes {
 public:
  portena::Answer ask(QWidget *, const portena::MessageBox &box) override {
    // Every box is logged to stderr and answered Continue, so no dialog waits for a click in an
    // offscreen run.
    std::fprintf(stderr, "portena-screenshots: box %s: %s\n", qPrintable(box.title), qPrintable(box.text));
    return portena::Answer::Continue;
  }
};

bool prepare_workspace(const QString &dir) {
  QFile settings(dir + "/settings.xml");
  if (!settings.open(QIODevice::WriteOnly)) return false;
  // The settings point the SQLite entries at rooms.db in the same temporary directory, and they
  // have no site database section.
  QTextStream(&settings)
      << "<settings><appname>Portena - prijemni pult</appname><admincard>4660</admincard>"
         "<numberofrights>0</numberofrights><starthour>8</starthour><startminute>0</startminute>"
         "<finalhour>16</finalhour><finalminute>30</finalminute><daysofweek>5</daysofweek>"
         "<sqlitedbase><dbname>rooms.db</dbname><dbpath>"
      << dir << "/rooms.db</dbpath><tableroom>sobe</tableroom></sqlitedbase></settings>\n";
  QFile schema(QStringLiteral(PORTENA_ROOMS_SCHEMA));
  if (!schema.open(QIODevice::ReadOnly)) return false;
  bool ok = true;
  {
    // The separate "setup" connection is removed after the block, once the db handle inside it has
    // been destroyed.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("setup"));
    db.setDatabaseName(dir + "/rooms.db");
    ok = db.open();
    QSqlQuery query(db);
    // The && chain skips every later statement once one fails, and the function then reports
    // false.
    ok = ok && query.exec(QString::fromUtf8(schema.readAll()));
    for (const char *room : {"(12, 1, 4)", "(14, 5, 6)", "(101, 20, 22)", "(102, 23, 24)", "(201, 30, 35)"})
      ok = ok &&
           query.exec(QStringLiteral("INSERT INTO sobe (BrojSobe, PrviCitac, ZadnjiCitac) VALUES ") + room);
    db.close();
  }
  QSqlDatabase::removeDatabase(QStringLiteral("setup"));
  return ok;
}

// Card operations and the register's rows finish off the event thread: a picture waits for them.
void settle(portena::TfrmAccessRights &main) {
  // Each wait is capped at 30 seconds, so a stuck operation cannot hang the tool; the picture is
  // taken anyway.
  QDeadlineTimer deadline(30000);
  while ((main.FunctionOn() || main.ReaderOn() || main.recorder().writer().waiting() > 0) &&
         !deadline.hasExpired()) {
    QCoreApplication::processEvents();
    QThread::msleep(10);
  }
  QCoreApplication::processEvents();
}

bool save(QWidget *window, const QString &path) {
  const bool ok = window->grab().save(path);
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
  return ok;
}

}  // namespace

int main(int argc, char **argv) {
  // The platform must be chosen before the application object is constructed, because the platform
  // plugin is loaded then.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  portena::PortenaApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: portena-screenshots DIR\n");
    return 2;
  }
  const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
  QDir().mkpath(out);
  // QTemporaryDir removes the workspace when main returns.
  QTemporaryDir work;
  if (!work.isValid() || !prepare_workspace(work.path())) {
    std::fprintf(stderr, "portena-screenshots: cannot prepare a working directory\n");
    return 1;
  }
  QDir::setCurrent(work.path());

  readersim::VirtualReader device;
  {
    auto reader = device.reader();
    reader->state().stored_keys.keys[5] = kKey;
    readersim::Card card = readersim::new_card(0x22, {0x04, 0xA1, 0xB2, 0xC3});
    card.memory[64 * 16 + 2] = 0x12;
    card.memory[64 * 16 + 3] = 0x34;
    std::copy(kKey.begin(), kKey.end(), card.memory.begin() + 67 * 16);
    reader->lay_card(card);
  }

  NoBoxes boxes;
  // The guard's error box goes through NoBoxes, and the callback it is given ignores its int
  // argument.
  portena::ProgramGuard guard(boxes, [](int) {});
  app.setGuard(&guard);
  portena::PortenaForms forms(guard);
  auto &main = forms.frmAccessRights;
  // The step that opens the reader ends on the event loop.
  main.ReaderLoop();
  while (main.ReaderOn()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

  bool ok = true;
  forms.frmLogin.show();
  // ok &= records a failure but keeps taking the remaining pictures.
  ok &= save(&forms.frmLogin, out + "/login.png");
  forms.frmLogin.hide();

  // The click is queued with a zero delay, so it runs once settle processes events after the main
  // window is shown.
  QTimer::singleShot(0, &forms.frmLogin, [&] { forms.frmLogin.btnLogin->click(); });
  main.show();
  settle(main);
  main.SetStatusBarValue(main.statusBar(), 3, QString());
  ok &= save(&main, out + "/main-rights.png");
  // The preview page with what the editors wrote: right 1 for room 12 and a period of validity.
  main.rights.btnSetRights->click();
  settle(main);
  main.validity.SetStartDate->setDate(QDate(2025, 1, 1));
  main.validity.SetEndDate->setDate(QDate(2025, 12, 31));
  main.validity.cboSetStartTimeHour->setCurrentIndex(8);
  main.validity.cboSetStartTimeMin->setCurrentIndex(0);
  main.validity.cboSetEndTimeHour->setCurrentIndex(17);
  main.validity.cboSetEndTimeMin->setCurrentIndex(30);
  main.validity.btnSetDateAndTimes->click();
  settle(main);
  // The preview page is erased before loading, so it shows only what is read back from the card.
  main.findChild<QPushButton *>(QStringLiteral("btnPreviewErase"))->click();
  main.preview.btnLoadDataFromCard->click();
  settle(main);
  main.preview.btnGetDateTimeValidity->click();
  settle(main);
  ok &= save(&main, out + "/main-preview.png");
  main.findChild<QPushButton *>(QStringLiteral("btnSetRightTimeSee"))->click();

  auto &rooms = forms.frmRoomPreview;
  rooms.show();
  // The new-room fields are filled but never saved, so the picture shows an entry in progress.
  rooms.btnNew->click();
  rooms.txtNewRoomNr->setText(QStringLiteral("202"));
  rooms.txtNewFirstReader->setText(QStringLiteral("36"));
  rooms.txtNewLastReader->setText(QStringLiteral("40"));
  // The row that EDIT and DELETE act on is the highlighted one.
  rooms.dgrRoom->selectRow(1);
  rooms.btnEdit->click();
  ok &= save(&rooms, out + "/rooms.png");
  rooms.hide();

  auto &dnevnik = main.registerWindow();
  dnevnik.show();
  // The register is read off the event thread; PRIKAZI waits until its rows are listed.
  QDeadlineTimer listed(30000);
  // The button is enabled only once the rows are listed. The wait stops there or after 30 seconds.
  while (!dnevnik.btnShow->isEnabled() && !listed.hasExpired()) {
    QCoreApplication::processEvents();
    QThread::msleep(10);
  }
  QCoreApplication::processEvents();
  ok &= save(&dnevnik, out + "/register.png");
  dnevnik.hide();
  // The reader is closed while the simulated device is still alive; the device is destroyed only
  // when main returns.
  ReaderClose();
  // The exit code is 0 when every picture was written and 1 when any failed; wrong arguments give
  // 2.
  return ok ? 0 : 1;
}
