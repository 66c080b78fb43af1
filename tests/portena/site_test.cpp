// Several desks on one database: the rooms table shared by two desks on either backend (changes
// that cross are refused, never lost), the card register that every card operation writes, the
// register window, the desk role's rights on the site's server, and the site settings.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSignalSpy>
#include <QTableView>
#include <QTcpServer>
#include <QDir>
#include <QTimeZone>
#include <QTimer>
#include <future>
#include <memory>
#include <thread>

#include "register/card_register.h"
#include "register/register_spool.h"
#include "register/register_writer.h"
#include "database/sql_components.h"
#include "readersim/command_table.h"
#include "database/data_module.h"
#include "editor_desk.h"
#include "app/portena_error.h"
#include "app/portena_forms.h"
#include "register/register_window.h"
#include "app/site_settings.h"
#include "site_test_support.h"

using namespace portena;
using namespace portena_test;

namespace {

// One desk with its rooms window open on the shared database, as "SOBE" shows it.
struct RoomsDesk {
  Guarded g;
  PortenaForms forms{g.guard};

  RoomsDesk() {
    forms.frmAccessRights.findChild<QTimer *>(QStringLiteral("Timer"))->stop();
    const Settings &s = forms.frmAccessRights.settings();
    forms.DataModule1.OpenDatabase(database_target(s.Site, s.SqliteDbPath, s.SqlTableRoom));
    forms.frmAccessRights.RoomUpdate();
    forms.frmAccessRights.RoomChange();
    forms.frmRoomPreview.show();
  }
  TfrmRoomPreview &rooms() { return forms.frmRoomPreview; }
  // Clicks the listed row of this room number.
  void click(int room) {
    const auto &rows = forms.DataModule1.quListaSoba->rows();
    for (int r = 0; r < rows.size(); ++r)
      if (rows[r].value(1).toInt() == room) {
        rooms().dgrRoomCellClick(r);
        return;
      }
    qFatal("room %d is not listed", room);
  }
  void edit(int room, const QString &number, const QString &first, const QString &last) {
    click(room);
    rooms().txtUpdateRoomNr->setText(number);
    rooms().txtUpdateFirstReader->setText(first);
    rooms().txtUpdateLastReader->setText(last);
  }
  QStringList listed() {
    QStringList result;
    for (const auto &row : forms.DataModule1.quListaSoba->rows())
      result << QStringLiteral("%1:%2:%3").arg(row[1].toString(), row[2].toString(), row[3].toString());
    return result;
  }
  QString lastBox() { return g.boxes.shown.isEmpty() ? QString() : g.boxes.shown.last().text; }
};

// Another desk's transaction on its own connection and thread: it runs `statement`, holds its
// transaction (and the row locks) for a moment, then commits.
class OtherDesk {
 public:
  OtherDesk(Backend backend, const QString &sqlite_path, const QString &statement) {
    std::promise<void> begun;
    started_ = begun.get_future();
    thread_ = std::thread([=, begun = std::move(begun)]() mutable {
      SideConnection desk(backend, sqlite_path, QStringLiteral("desk2"));
      desk.exec(QStringLiteral("BEGIN"));
      if (!desk.exec(statement)) qFatal("the other desk's change failed");
      begun.set_value();
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      desk.exec(QStringLiteral("COMMIT"));
    });
    started_.wait();
  }
  ~OtherDesk() { thread_.join(); }

 private:
  std::future<void> started_;
  std::thread thread_;
};

// Takes from the desks the right to add register rows: on the desk's SQLite file (given its
// register as a first start would) a trigger that refuses every insert, on the site's server the
// desk roles' INSERT (reset_site gives it back).
void lock_register(Backend backend, const QString &sqlite_path) {
  if (backend == Backend::SQLite) {
    TDataModule1 data;
    data.OpenDatabase(sqlite_path, QStringLiteral("sobe"));
  }
  SideConnection owner(backend, sqlite_path);
  QString error;
  if (!owner.exec(backend == Backend::SQLite
                      ? QStringLiteral("CREATE TRIGGER dnevnik_zakljucan BEFORE INSERT ON dnevnik "
                                       "BEGIN SELECT RAISE(ABORT, 'dnevnik je zakljucan'); END")
                      : QStringLiteral("REVOKE INSERT ON dnevnik FROM portena_desk"),
                  {}, &error))
    qFatal("cannot lock the register: %s", qPrintable(error));
}

void unlock_register(Backend backend, const QString &sqlite_path) {
  SideConnection owner(backend, sqlite_path);
  if (backend == Backend::PostgreSQL) {
    restore_desk_rights();
    return;
  }
  if (!owner.exec(QStringLiteral("DROP TRIGGER dnevnik_zakljucan"))) qFatal("cannot unlock the register");
}

// The register's rows as operation/outcome, oldest first, and how many distinct identifiers they carry.
QStringList register_rows(Backend backend, const QString &sqlite_path) {
  SideConnection owner(backend, sqlite_path);
  return owner.rows(QStringLiteral("SELECT operacija, ishod, pult, prijava FROM dnevnik ORDER BY id"));
}
int distinct_refs(Backend backend, const QString &sqlite_path) {
  SideConnection owner(backend, sqlite_path);
  return owner.rows(QStringLiteral("SELECT count(DISTINCT oznaka) FROM dnevnik")).value(0).toInt();
}

const QString kNotRecorded = QStringLiteral("Operacija sa karticom nije zapisana u dnevnik.\n");
const QString kRefused = QStringLiteral("Dnevnik odbija zapis; zapisi cekaju na pultu.\n");
const QString kWillBeRecorded = QStringLiteral(" - BICE ZAPISANO U DNEVNIK");
const QString kChanged = QStringLiteral("u medjuvremenu izmenio drugi pult");
const QString kDeleted = QStringLiteral("u medjuvremenu obrisao drugi pult");

}  // namespace

class SiteTest : public QObject {
  Q_OBJECT

  std::unique_ptr<Workspace> work;

  QStringList stored(Backend backend) {
    SideConnection side(backend, work->path("rooms.db"));
    return side.rows(QStringLiteral("SELECT BrojSobe, PrviCitac, ZadnjiCitac FROM sobe ORDER BY BrojSobe"));
  }

 private Q_SLOTS:
  void init() {
    // A case that stopped the server and failed half-way leaves it running for the next.
    if (site_cluster_available()) set_server_running(true);
    work = std::make_unique<Workspace>();
  }
  void cleanup() { work.reset(); }

  // Desk B changes and deletes rooms under desk A's open window; A's changes made from what it saw
  // before are refused with the reason, the list reloads, and B's changes stand.
  void twoDesksTakeTurns_data() { add_backends(); }
  void twoDesksTakeTurns() {
    QFETCH(Backend, backend);
    NEEDS_CLUSTER(backend);
    reset_site(backend, *work, {{12, 1, 4}, {5, 7, 9}, {101, 20, 22}});
    work->writeSettings({}, settings_for(backend));
    RoomsDesk a;
    RoomsDesk b;

    b.edit(101, "101", "20", "25");
    b.rooms().btnUpdate->click();
    QVERIFY2(b.g.boxes.shown.isEmpty(), qPrintable(b.lastBox()));
    a.edit(101, "101", "20", "30");
    a.rooms().btnUpdate->click();
    QCOMPARE(a.g.boxes.shown.size(), 1);
    QCOMPARE(a.g.boxes.shown[0].title, QStringLiteral("Greska !"));
    QVERIFY2(a.lastBox().contains(kChanged), qPrintable(a.lastBox()));
    QVERIFY(a.listed().contains("101:20:25"));

    a.click(5);  // A sees room 5; B deletes it
    b.click(5);
    b.g.boxes.answers = {Answer::Yes};
    b.rooms().btnDelete->click();
    a.rooms().txtUpdateLastReader->setText("10");
    a.rooms().btnUpdate->click();
    QVERIFY2(a.lastBox().contains(kDeleted), qPrintable(a.lastBox()));
    QVERIFY(!a.listed().contains("5:7:9"));

    // A's delete of a room B renamed meanwhile deletes nothing.
    a.click(12);
    b.edit(12, "13", "1", "4");
    b.rooms().btnUpdate->click();
    a.g.boxes.answers = {Answer::Yes};
    a.rooms().btnDelete->click();
    QVERIFY2(a.lastBox().contains(kChanged), qPrintable(a.lastBox()));

    // A number one desk took is refused at the other, with the number named.
    a.rooms().txtNewRoomNr->setText("7");
    a.rooms().txtNewFirstReader->setText("30");
    a.rooms().txtNewLastReader->setText("31");
    a.rooms().btnNewSave->click();
    b.rooms().txtNewRoomNr->setText("7");
    b.rooms().txtNewFirstReader->setText("40");
    b.rooms().txtNewLastReader->setText("41");
    b.rooms().btnNewSave->click();
    QVERIFY2(b.lastBox().startsWith("Broj sobe 7 vec postoji"), qPrintable(b.lastBox()));
    QCOMPARE(b.rooms().txtNewRoomNr->text(), QStringLiteral("7"));

    QCOMPARE(stored(backend), (QStringList{"7:30:31", "13:1:4", "101:20:25"}));
    // Opening the rooms window again shows the table as it is now.
    b.rooms().hide();
    b.rooms().show();
    QCOMPARE(b.listed(), (QStringList{"7:30:31", "13:1:4", "101:20:25"}));
  }

  // The other desk's change is in flight (its transaction holds the row) when this desk saves its
  // own from the same starting point: this desk waits for it, then refuses instead of overwriting.
  void crossingChanges_data() { add_backends(); }
  void crossingChanges() {
    QFETCH(Backend, backend);
    NEEDS_CLUSTER(backend);
    reset_site(backend, *work, {{12, 1, 4}, {101, 20, 22}});
    work->writeSettings({}, settings_for(backend));
    RoomsDesk a;
    const QString rooms = work->path("rooms.db");

    a.edit(101, "101", "20", "30");
    {
      OtherDesk b(backend, rooms, QStringLiteral("UPDATE sobe SET ZadnjiCitac = 99 WHERE BrojSobe = 101"));
      a.rooms().btnUpdate->click();
    }
    QVERIFY2(a.lastBox().contains(kChanged), qPrintable(a.lastBox()));

    a.click(12);
    {
      OtherDesk b(backend, rooms, QStringLiteral("DELETE FROM sobe WHERE BrojSobe = 12"));
      a.g.boxes.answers = {Answer::Yes};
      a.rooms().btnDelete->click();
    }
    QVERIFY2(a.lastBox().contains(kDeleted), qPrintable(a.lastBox()));

    a.rooms().txtNewRoomNr->setText("7");
    a.rooms().txtNewFirstReader->setText("1");
    a.rooms().txtNewLastReader->setText("2");
    {
      OtherDesk b(backend, rooms,
                  QStringLiteral("INSERT INTO sobe (BrojSobe, PrviCitac, ZadnjiCitac) VALUES (7, 50, 51)"));
      a.rooms().btnNewSave->click();
    }
    QVERIFY2(a.lastBox().startsWith("Broj sobe 7 vec postoji"), qPrintable(a.lastBox()));
    QCOMPARE(a.g.boxes.shown.size(), 4);  // three refusals and the delete's question
    QCOMPARE(stored(backend), (QStringList{"7:50:51", "101:20:99"}));
    QCOMPARE(a.listed(), (QStringList{"7:50:51", "101:20:99"}));
  }

  // Every card operation, and every login attempt, leaves its row: desk, operator, card, values
  // and outcome; the register window lists them newest first, filters and saves them as CSV.
  void everyCardOperationIsRegistered_data() { add_backends(); }
  void everyCardOperationIsRegistered() {
    QFETCH(Backend, backend);
    NEEDS_CLUSTER(backend);
    if (backend == Backend::PostgreSQL) reset_site(backend, *work, {{12, 1, 4}, {14, 5, 6}});
    Desk desk(settings_for(backend, QStringLiteral("desk1"), QStringLiteral("PULT-1")));
    TfrmAccessRights &w = desk.window();

    w.rights.cboRoom->setCurrentText(QStringLiteral("14"));
    QVERIFY(operate(w.rights.btnSetRights));
    QCOMPARE(desk.commands().front(), uint8_t{0x2C});  // the card is identified first
    desk.device.reader()->remove_card();
    QVERIFY(operate(w.rights.btnSetRights));
    desk.device.reader()->lay_card(readersim::parse_card("21:04A1B2C3"));
    QVERIFY(operate(w.rights.btnSetRights));
    QVERIFY(operate(w.preview.btnLoadDataFromCard));
    w.preview.stgPreview->setCurrentCell(3, 1);
    desk.g.boxes.answers = {Answer::Yes, Answer::Yes};
    QVERIFY(operate(w.preview.btnEraseRights));
    QVERIFY(operate(w.preview.btnEraseAllRights));
    QVERIFY(operate(w.validity.btnSetDateAndTimes));
    QCOMPARE(desk.g.boxes.shown.size(), 2);  // the two questions; nothing about the register
    QVERIFY(delivered(w));

    TfrmRegister &log = w.registerWindow();
    log.show();
    QVERIFY(register_read(log));
    const QList<RegisterRow> rows = log.listed();
    QStringList operations;
    for (const RegisterRow &row : rows) operations << row.operation + QLatin1Char('/') + row.outcome;
    QCOMPARE(operations,
             (QStringList{"UPIS PERIODA/USPEH", "BRISANJE SVIH PRAVA/USPEH", "BRISANJE PRAVA/USPEH",
                          "UPIS PRAVA/USPEH", "UPIS PRAVA/GRESKA", "UPIS PRAVA/USPEH", "PRIJAVA/USPEH"}));
    const QString desk_name =
        backend == Backend::PostgreSQL ? QStringLiteral("PULT-1") : QSysInfo::machineHostName();
    for (const RegisterRow &row : rows) {
      QCOMPARE(row.desk, desk_name);
      QCOMPARE(row.operator_card.toInt(), 4660);
      // The register's own clock and login beside the desk's clock and name.
      QCOMPARE(row.login, backend == Backend::PostgreSQL ? QStringLiteral("desk1") : QString());
      QVERIFY2(!row.ref.isEmpty() && !row.desk_time.isEmpty(), qPrintable(row.ref));
      QVERIFY2(qAbs(QDateTime::fromString(row.desk_time, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                        .secsTo(QDateTime::fromString(row.time, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")))) < 60,
               qPrintable(row.desk_time + QLatin1Char('/') + row.time));
      QVERIFY(row.time.startsWith(QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate)) ||
              row.time.startsWith(QDateTime::currentDateTimeUtc().addSecs(-60).date().toString(Qt::ISODate)));
    }
    QCOMPARE(rows[4].uid, QString());  // no card on the reader
    QCOMPARE(rows[4].status, uint32_t{VEL_NO_CARD});
    const RegisterRow &written = rows[3];
    QCOMPARE(written.uid, QStringLiteral("04A1B2C3"));
    QCOMPARE(written.card_number.toLongLong(), 0xC3B2A104LL);
    QCOMPARE(written.right.toInt(), 3);  // numberofrights 2 preselects "3"
    QCOMPARE(written.room.toInt(), 14);
    QCOMPARE((QList<int>{written.first_reader.toInt(), written.last_reader.toInt()}), (QList<int>{5, 6}));
    QCOMPARE(written.hours.toString(), QStringLiteral("08:30-16:45"));
    QCOMPARE(written.days.toString(), QStringLiteral("1111100"));
    QCOMPARE(rows[2].right.toInt(), 3);
    QCOMPARE(rows[2].first_reader.toInt(), 5);
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    QVERIFY2(rows[0].period.toString().startsWith(today + QLatin1Char(' ')),
             qPrintable(rows[0].period.toString()));
    QCOMPARE(rows[6].uid, QStringLiteral("04A1B2C3"));  // the operator card lay on the reader at login

    log.txtRoom->setText(QStringLiteral("14"));
    log.btnShow->click();
    QVERIFY(register_read(log));
    QCOMPARE(log.listed().size(), 3);
    log.txtRoom->clear();
    log.chkDates->setChecked(true);
    log.dtpFrom->setDate(QDate(2020, 1, 1));
    log.dtpUntil->setDate(QDate(2020, 12, 31));
    log.btnShow->click();
    QVERIFY(register_read(log));
    QCOMPARE(log.listed().size(), 0);
    log.dtpUntil->setDate(QDateTime::currentDateTimeUtc().date());
    log.btnShow->click();
    QVERIFY(register_read(log));
    QCOMPARE(log.listed().size(), 7);
    log.chkDates->setChecked(false);

    // The card on the reader in one click: only its rows.
    desk.device.reader()->lay_card(readersim::parse_card("21:0A0B0C0D"));
    log.btnCardOnReader->click();
    QVERIFY(QTest::qWaitFor([&] { return log.btnCardOnReader->isEnabled(); }, 10000));
    QVERIFY(register_read(log));
    QCOMPARE(log.txtCard->text(), QStringLiteral("0A0B0C0D"));
    QCOMPARE(log.listed().size(), 0);
    log.txtCard->setText(QStringLiteral("04a1b2c3"));
    log.btnShow->click();
    QVERIFY(register_read(log));
    QCOMPARE(log.listed().size(), 6);

    log.SaveCsv(work->path("dnevnik.csv"));
    QFile csv(work->path("dnevnik.csv"));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QStringList lines =
        QString::fromUtf8(csv.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 7);
    QVERIFY(lines[0].startsWith(QStringLiteral("VREME (UTC),PULT,OPERATER,UID,BROJ KARTICE,OPERACIJA")));
    QVERIFY2(lines[1].contains(QStringLiteral(",04A1B2C3,3283263748,UPIS PERIODA,")), qPrintable(lines[1]));
  }

  // A refused login names the card that was tried; the attempts are written before the start
  // opens the desk's database, and nothing about them is shown.
  void loginAttemptsAreRegistered_data() { add_backends(); }
  void loginAttemptsAreRegistered() {
    QFETCH(Backend, backend);
    NEEDS_CLUSTER(backend);
    if (backend == Backend::PostgreSQL) reset_site(backend, *work, {{12, 1, 4}});
    work->createRooms({{12, 1, 4}});
    work->writeSettings({}, settings_for(backend));
    readersim::VirtualReader device;
    device.reader()->state().stored_keys.keys[5] = kOperatorKey;
    device.reader()->lay_card(operator_card(0x12, 0x35));
    Guarded g;
    {
      PortenaForms forms(g.guard);
      forms.frmAccessRights.findChild<QTimer *>(QStringLiteral("Timer"))->stop();
      QVERIFY(tick(forms.frmAccessRights));  // the tick that opens the reader, run to its end
      QTimer::singleShot(0, &forms.frmLogin, [&] {
        forms.frmLogin.btnLogin->click();
        QVERIFY(finish_operation(forms.frmAccessRights));
        device.reader()->lay_card(operator_card(0x12, 0x34));
        forms.frmLogin.btnLogin->click();
      });
      forms.frmAccessRights.show();
      QVERIFY(g.boxes.shown.isEmpty());
      QVERIFY(delivered(forms.frmAccessRights));
      RegisterFilter all;
      const QList<RegisterRow> rows = card_register::select(*forms.DataModule1.SQLConn, all);
      QCOMPARE(rows.size(), 2);
      QCOMPARE(rows[0].outcome, QStringLiteral("USPEH"));
      QCOMPARE(rows[0].operator_card.toInt(), 4660);
      QCOMPARE(rows[1].outcome, QStringLiteral("ODBIJENO"));
      QCOMPARE(rows[1].operator_card.toInt(), 0x1235);
    }
    ReaderClose();
  }

  // A refused login attempt reaches the register at once, though no login follows and the program
  // ends. One the register refuses waits on the desk, said once in a box, and goes with the next
  // attempt once the register takes rows again: in order, each once.
  void refusedLoginIsWrittenAtOnce_data() { add_backends(); }
  void refusedLoginIsWrittenAtOnce() {
    QFETCH(Backend, backend);
    NEEDS_CLUSTER(backend);
    reset_site(backend, *work, {{12, 1, 4}});
    work->writeSettings({}, settings_for(backend));
    lock_register(backend, work->path("rooms.db"));
    readersim::VirtualReader device;
    device.reader()->state().stored_keys.keys[5] = kOperatorKey;
    device.reader()->lay_card(operator_card(0x12, 0x35));
    Guarded g;
    {
      PortenaForms forms(g.guard);
      forms.frmAccessRights.findChild<QTimer *>(QStringLiteral("Timer"))->stop();
      QVERIFY(tick(forms.frmAccessRights));
      forms.frmLogin.btnLogin->click();
      QVERIFY(finish_operation(forms.frmAccessRights));
      QCOMPARE(forms.frmLogin.pnlLoginInfo->text(), QStringLiteral("LOGOVANJE NIJE USPELO !"));
      QTRY_COMPARE(g.boxes.shown.size(), 1);
      QCOMPARE(g.boxes.shown[0].title, QStringLiteral("Greska !"));
      QVERIFY2(g.boxes.shown[0].text.startsWith(kRefused), qPrintable(g.boxes.shown[0].text));
      forms.frmLogin.btnLogin->click();  // still refused: no second box
      QTRY_COMPARE(forms.frmAccessRights.recorder().writer().waiting(), 2);
      unlock_register(backend, work->path("rooms.db"));
      forms.frmLogin.btnLogin->click();
      QVERIFY(finish_operation(forms.frmAccessRights));
      QVERIFY(delivered(forms.frmAccessRights));
      QCOMPARE(g.boxes.shown.size(), 1);
    }
    ReaderClose();
    SideConnection side(backend, work->path("rooms.db"));
    QCOMPARE(side.rows(QStringLiteral("SELECT operacija, ishod, operater, uid, status FROM dnevnik")),
             QStringList(3, QStringLiteral("PRIJAVA:ODBIJENO:4661:04A1B2C3:0")));
    QCOMPARE(distinct_refs(backend, work->path("rooms.db")), 3);
  }

  // A row the register refuses is kept on the desk: panel 3 says it will be recorded, the status bar
  // counts it, a box says once why; it goes when the register takes rows again. A row that neither
  // the register nor the desk's spool can take is shown as not recorded. The card keeps what was
  // written either way.
  void failureToRecordIsShown_data() { add_backends(); }
  void failureToRecordIsShown() {
    QFETCH(Backend, backend);
    NEEDS_CLUSTER(backend);
    if (backend == Backend::PostgreSQL) reset_site(backend, *work, {{12, 1, 4}, {14, 5, 6}});
    Desk desk(settings_for(backend));
    QVERIFY(delivered(desk.window()));
    lock_register(backend, desk.work.path("rooms.db"));
    QVERIFY(operate(desk.window().rights.btnSetRights));
    QTRY_COMPARE(desk.panel3(), QStringLiteral("Upisana su prava vazenja !") + kWillBeRecorded);
    QTRY_COMPARE(desk.window().statusBar().panelText(2), QStringLiteral("CEKA: 1"));
    QCOMPARE(desk.g.boxes.shown.size(), 1);
    QCOMPARE(desk.g.boxes.shown[0].title, QStringLiteral("Greska !"));
    QVERIFY(desk.g.boxes.shown[0].text.startsWith(kRefused));
    QVERIFY2(desk.g.boxes.shown[0].text.mid(kRefused.size()).contains(QStringLiteral("dnevnik")),
             qPrintable(desk.g.boxes.shown[0].text));
    QCOMPARE(desk.card().rights[2][0], uint8_t{1 + 15});
    QVERIFY(!desk.window().FunctionOn());

    // DNEVNIK says that rows of this desk wait.
    TfrmRegister &log = desk.window().registerWindow();
    log.show();
    QVERIFY(register_read(log));
    QCOMPARE(log.stbRegister->panelText(2), QStringLiteral("Na pultu ceka 1 zapisa za dnevnik"));
    log.hide();

    unlock_register(backend, desk.work.path("rooms.db"));
    desk.window().recorder().writer().deliverNow();
    QVERIFY(delivered(desk.window()));
    QTRY_COMPARE(desk.window().statusBar().panelText(2), QString());
    QCOMPARE(register_rows(backend, desk.work.path("rooms.db")).size(), 2);

    // The spool cannot be written either (its file is a directory): not recorded, and said so.
    lock_register(backend, desk.work.path("rooms.db"));
    {
      RegisterWriter writer;
      QDir().mkpath(desk.work.path("no-spool.db"));
      writer.setTarget(database_target(desk.window().settings()), desk.work.path("no-spool.db"));
      QSignalSpy told(&writer, &RegisterWriter::outcome);
      writer.enqueue(RegisterRow{});
      QVERIFY(told.wait(20000));
      QCOMPARE(told[0][1].value<RegisterWriter::Outcome>(), RegisterWriter::Outcome::NotRecorded);
    }
    desk.window().ReportRegisterFailure(RegisterWriter::Outcome::NotRecorded, QStringLiteral("x"));
    QVERIFY2(desk.panel3().endsWith(QStringLiteral(" - NIJE ZAPISANO U DNEVNIK !")), qPrintable(desk.panel3()));
    QVERIFY(desk.g.boxes.shown.last().text.startsWith(kNotRecorded));
  }

  // The server restarts mid-session, then ends the desk's sessions: no card operation is lost or
  // doubled, the operator is told the rows will be recorded, and the desk works on without a
  // restart (rooms and DNEVNIK too).
  void serverRestartLosesNoRow() {
    NEEDS_CLUSTER(Backend::PostgreSQL);
    reset_site(Backend::PostgreSQL, *work, {{12, 1, 4}, {14, 5, 6}});
    Desk desk(settings_for(Backend::PostgreSQL));
    TfrmAccessRights &w = desk.window();
    w.recorder().writer().setRetryInterval(200);
    QVERIFY(operate(w.rights.btnSetRights));
    QVERIFY(delivered(w));

    set_server_running(false);
    QVERIFY(operate(w.rights.btnSetRights));
    QVERIFY(operate(w.validity.btnSetDateAndTimes));
    QTRY_COMPARE(w.statusBar().panelText(2), QStringLiteral("CEKA: 2"));
    QTRY_COMPARE(desk.panel3(), QStringLiteral("Upisana su vremena vazenja !") + kWillBeRecorded);
    QVERIFY(desk.g.boxes.shown.isEmpty());
    set_server_running(true);
    QVERIFY(delivered(w));  // by the retry, with no operation needed
    QTRY_COMPARE(w.statusBar().panelText(2), QString());

    end_desk_sessions();
    QVERIFY(operate(w.rights.btnSetRights));
    QVERIFY(delivered(w));
    // The desk's own connection was ended too: rooms and DNEVNIK open it again.
    w.RoomReload();
    QCOMPARE(w.rights.cboRoom->count(), 2);
    TfrmRegister &log = w.registerWindow();
    log.show();
    QVERIFY(register_read(log));
    QCOMPARE(log.listed().size(), 5);
    QVERIFY(desk.g.boxes.shown.isEmpty());

    // A restart while the desk is idle: its next read opens the connection again.
    set_server_running(false);
    set_server_running(true);
    log.btnShow->click();
    QVERIFY(register_read(log));
    QCOMPARE(log.listed().size(), 5);
    QCOMPARE(register_rows(Backend::PostgreSQL, QString()),
             (QStringList{"PRIJAVA:USPEH:PULT-1:desk1", "UPIS PRAVA:USPEH:PULT-1:desk1", "UPIS PRAVA:USPEH:PULT-1:desk1",
                          "UPIS PERIODA:USPEH:PULT-1:desk1", "UPIS PRAVA:USPEH:PULT-1:desk1"}));
    QCOMPARE(distinct_refs(Backend::PostgreSQL, QString()), 5);
    QVERIFY(desk.g.boxes.shown.isEmpty());
  }

  // A desk started while the server is down logs in, writes cards and ends with its rows in the
  // spool; the next start delivers them, once, in order, and the rooms come when the server does.
  void deskStartedWhileServerIsDown() {
    NEEDS_CLUSTER(Backend::PostgreSQL);
    reset_site(Backend::PostgreSQL, *work, {{12, 1, 4}, {14, 5, 6}});
    work->writeSettings({}, settings_for(Backend::PostgreSQL));
    readersim::VirtualReader device;
    device.reader()->state().stored_keys.keys[5] = kOperatorKey;
    device.reader()->lay_card(operator_card(0x12, 0x34));
    set_server_running(false);
    const auto start = [&](Guarded &g, PortenaForms &forms) {
      TfrmAccessRights &w = forms.frmAccessRights;
      w.findChild<QTimer *>(QStringLiteral("Timer"))->stop();
      QVERIFY(tick(w));
      QTimer::singleShot(0, &forms.frmLogin, [&] { forms.frmLogin.btnLogin->click(); });
      w.show();
      QVERIFY(w.isVisible());
      Q_UNUSED(g);
    };
    {
      Guarded g;
      g.boxes.answers = {Answer::Continue};
      PortenaForms forms(g.guard);
      TfrmAccessRights &w = forms.frmAccessRights;
      w.recorder().writer().setRetryInterval(600000);  // the rows wait for the next start
      start(g, forms);
      QCOMPARE(g.boxes.shown.size(), 1);  // the database did not open; the desk goes on
      device.reader()->lay_card(readersim::parse_card("21:04A1B2C3"));
      QVERIFY(operate(w.validity.btnSetDateAndTimes));
      QTRY_COMPARE(w.statusBar().panelText(3), QStringLiteral("Upisana su vremena vazenja !") + kWillBeRecorded);
      QTRY_COMPARE(w.statusBar().panelText(2), QStringLiteral("CEKA: 2"));

      set_server_running(true);
      w.RoomReload();  // the next use opens the connection
      QCOMPARE(w.rights.cboRoom->count(), 2);
      set_server_running(false);
    }
    ReaderClose();
    set_server_running(true);
    QCOMPARE(register_rows(Backend::PostgreSQL, QString()), QStringList());
    QVERIFY(QFile::exists(work->path(RegisterSpool::fileName())));

    device.reader()->lay_card(operator_card(0x12, 0x34));
    {
      Guarded g;
      PortenaForms forms(g.guard);
      start(g, forms);
      QVERIFY(delivered(forms.frmAccessRights));
      QVERIFY(g.boxes.shown.isEmpty());
    }
    ReaderClose();
    QCOMPARE(register_rows(Backend::PostgreSQL, QString()),
             (QStringList{"PRIJAVA:USPEH:PULT-1:desk1", "UPIS PERIODA:USPEH:PULT-1:desk1",
                          "PRIJAVA:USPEH:PULT-1:desk1"}));
    QCOMPARE(distinct_refs(Backend::PostgreSQL, QString()), 3);
  }

  // A row sent again (the answer to the first send was lost, or the program ended before the spool
  // forgot it) is kept once.
  void resentRowIsKeptOnce_data() { add_backends(); }
  void resentRowIsKeptOnce() {
    QFETCH(Backend, backend);
    NEEDS_CLUSTER(backend);
    reset_site(backend, *work, {{12, 1, 4}});
    work->writeSettings({}, settings_for(backend));
    Settings settings;
    ReadingXMLFile(work->path("settings.xml"), settings);
    RegisterRow row;
    row.ref = QStringLiteral("6f1c2a4e-0d3b-4b5e-9a7c-2e8f1d0c3b5a");
    row.desk = QStringLiteral("PULT-1");
    row.operation = register_operation::kWriteValidity;
    row.outcome = register_outcome::kDone;
    {
      SqlConnection connection(nullptr);
      connection.setTarget(database_target(settings));
      connection.Open();
      card_register::prepare(connection);
      card_register::insert(connection, row);
      card_register::insert(connection, row);
    }
    {
      RegisterSpool spool(work->path(RegisterSpool::fileName()));
      spool.add(row);
      row.ref = QStringLiteral("0a6b7c8d-1e2f-4a3b-8c4d-5e6f7a8b9c0d");
      spool.add(row);
    }
    {
      RegisterWriter writer;
      QSignalSpy waiting(&writer, &RegisterWriter::waitingChanged);
      writer.setTarget(database_target(settings), work->path(RegisterSpool::fileName()));
      QVERIFY(waiting.wait(20000));
      QCOMPARE(writer.waiting(), 0);
    }
    QCOMPARE(register_rows(backend, work->path("rooms.db")).size(), 2);
    QCOMPARE(distinct_refs(backend, work->path("rooms.db")), 2);
    QCOMPARE(RegisterSpool(work->path(RegisterSpool::fileName())).count(), 0);
  }

  // A server that accepts the connection and never answers costs a bounded wait: the connect
  // time-out of the settings. The register's rows meanwhile leave the event thread at once.
  void hungServerCostsAMessage() {
    QTcpServer silent;  // listens, and never accepts: the kernel takes the connection, nobody answers
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    silent.pauseAccepting();
    DatabaseTarget target;
    target.backend = Backend::PostgreSQL;
    target.host = QStringLiteral("127.0.0.1");
    target.port = QString::number(silent.serverPort());
    target.name = QStringLiteral("portena");
    target.user = QStringLiteral("desk1");
    target.connect_timeout = 1;
    {
      SqlConnection connection(nullptr);
      connection.setTarget(target);
      QVERIFY_THROWS_EXCEPTION(DatabaseError, connection.Open());
    }
    RegisterWriter writer;
    writer.setTarget(target, work->path(RegisterSpool::fileName()));
    QSignalSpy told(&writer, &RegisterWriter::outcome);
    bool event_thread_free = false;
    writer.enqueue(RegisterRow{});
    QTimer::singleShot(0, [&] { event_thread_free = told.isEmpty(); });
    QVERIFY(told.wait(30000));
    QVERIFY(event_thread_free);
    QCOMPARE(told[0][1].value<RegisterWriter::Outcome>(), RegisterWriter::Outcome::Waiting);
    QCOMPARE(writer.waiting(), 1);
  }

  // The row's room is the room whose readers were written: after the editor took a right's readers
  // from the card the selector still shows the earlier room, and the row does not name it.
  void rowNamesTheRoomOfItsReaders_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QVariant>("room");
    QTest::newRow("selected room") << "1" << "4" << QVariant(12);
    QTest::newRow("another room") << "5" << "6" << QVariant(14);
    QTest::newRow("no room") << "30" << "31" << QVariant();
  }
  void rowNamesTheRoomOfItsReaders() {
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QVariant, room);
    Desk desk;
    TfrmAccessRights &w = desk.window();
    w.rights.cboRoom->setCurrentText(QStringLiteral("12"));
    w.rights.txtSetFirstReader->setText(first);
    w.rights.txtSetLastReader->setText(last);
    QVERIFY(operate(w.rights.btnSetRights));
    QVERIFY(delivered(w));
    SideConnection side(Backend::SQLite, desk.work.path("rooms.db"));
    QCOMPARE(side.rows(QStringLiteral("SELECT soba, prvi_citac, zadnji_citac FROM dnevnik WHERE operacija = 'UPIS PRAVA'")),
             (QStringList{QStringLiteral("%1:%2:%3").arg(room.toString(), first, last)}));
  }

  // A failed erase-all carries the time it was tried, not the time its error box was closed; the
  // register receives it before the box closes.
  void failedEraseAllIsStampedAtTheAttempt() {
    Desk desk;
    TfrmAccessRights &w = desk.window();
    QVERIFY(delivered(w));
    desk.device.reader()->commands().add(0x50, [](const readersim::Request &request, readersim::ReaderState &state) {
      if (request.command.p0 == 4) return readersim::Reply::failure(readersim::error_code::kNoCard);
      return readersim::standard_commands().find(0x50)->execute(request, state);
    });
    QString tried;
    QStringList in_register_while_box_up;
    desk.g.boxes.answers = {Answer::Yes};
    desk.g.boxes.on_ask = [&](const MessageBox &box) {
      if (box.icon != MessageBox::Icon::Error) {
        tried = card_register::now_utc();
        return;
      }
      QTest::qWait(1500);  // the operator reads the box
      QVERIFY(delivered(w));
      SideConnection side(Backend::SQLite, desk.work.path("rooms.db"));
      in_register_while_box_up = side.rows(QStringLiteral("SELECT ishod FROM dnevnik WHERE operacija = 'BRISANJE SVIH PRAVA'"));
    };
    QVERIFY(operate(w.preview.btnEraseAllRights));
    const QString closed = card_register::now_utc();
    QVERIFY(delivered(w));
    QCOMPARE(in_register_while_box_up, QStringList{QStringLiteral("GRESKA")});
    SideConnection side(Backend::SQLite, desk.work.path("rooms.db"));
    const QStringList times =
        side.rows(QStringLiteral("SELECT vreme_pulta || '/' || vreme FROM dnevnik WHERE operacija = 'BRISANJE SVIH PRAVA'"));
    QCOMPARE(times.size(), 1);
    const QString desk_time = times[0].section(QLatin1Char('/'), 0, 0);
    const QString register_time = times[0].section(QLatin1Char('/'), 1, 1);
    QVERIFY2(desk_time >= tried && desk_time < closed, qPrintable(tried + " " + desk_time + " " + closed));
    // The register's own clock: it received the row before the box closed (same machine, same clock).
    QVERIFY2(register_time.left(19) < closed.left(19) || register_time < closed, qPrintable(register_time + " " + closed));
  }

  // The register window lists at most 1000 rows, newest first, and says so when more match.
  void registerListSaysWhenItIsCutOff_data() { add_backends(); }
  void registerListSaysWhenItIsCutOff() {
    QFETCH(Backend, backend);
    NEEDS_CLUSTER(backend);
    reset_site(backend, *work, {});
    work->writeSettings({}, settings_for(backend));
    RoomsDesk desk;
    // Rows number `from` to `to`, one second apart from 2024-01-01 00:00:00 UTC.
    const auto add_rows = [&](int from, int to) {
      SideConnection owner(backend, work->path("rooms.db"));
      QVERIFY(owner.db().transaction());
      QSqlQuery insert(owner.db());
      QVERIFY(
          insert.prepare(QStringLiteral("INSERT INTO dnevnik (vreme, pult, uid, operacija, ishod, status) "
                                        "VALUES (?, 'PULT-1', '', 'PRIJAVA', 'USPEH', 0)")));
      const QDateTime start(QDate(2024, 1, 1), QTime(0, 0), QTimeZone::utc());
      for (int i = from; i <= to; ++i) {
        insert.addBindValue(start.addSecs(i).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
        QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
      }
      QVERIFY(owner.db().commit());
    };
    add_rows(1, 1000);
    TfrmRegister &log = desk.forms.frmAccessRights.registerWindow();
    log.show();
    QVERIFY(register_read(log));
    QCOMPARE(log.listed().size(), 1000);
    QCOMPARE(log.stbRegister->panelText(2), QString());

    add_rows(1001, 1001);
    log.btnShow->click();
    QVERIFY(register_read(log));
    QCOMPARE(log.listed().size(), 1000);
    QCOMPARE(log.stbRegister->panelText(1), QStringLiteral("1000"));
    QCOMPARE(log.stbRegister->panelText(2), QStringLiteral("Prikazano prvih 1000 zapisa; suzite filter"));
    // The newest rows are the ones shown; the oldest is left out.
    QCOMPARE(log.listed().first().time, QStringLiteral("2024-01-01 00:16:41.000"));
    QCOMPARE(log.listed().last().time, QStringLiteral("2024-01-01 00:00:02.000"));
    QVERIFY(desk.g.boxes.shown.isEmpty());
  }

  // An existing rooms file gains the register on first start; its rooms table is left as it was.
  void sqliteFileGainsTheRegister() {
    work->createRooms({{12, 1, 4}});
    QStringList before;
    {
      SideConnection side(Backend::SQLite, work->path("rooms.db"));
      before = side.rows(QStringLiteral("SELECT name, sql FROM sqlite_master ORDER BY name"));
    }
    // A register made before the desk-made identifier and the desk's clock: it gains them and keeps its rows.
    {
      SideConnection side(Backend::SQLite, work->path("rooms.db"));
      QVERIFY(side.exec(QStringLiteral(
          "CREATE TABLE dnevnik (id INTEGER PRIMARY KEY, vreme TEXT NOT NULL, pult TEXT NOT NULL, operater INTEGER, "
          "uid TEXT NOT NULL, broj_kartice INTEGER, operacija TEXT NOT NULL, broj_prava INTEGER, soba INTEGER, "
          "prvi_citac INTEGER, zadnji_citac INTEGER, sati TEXT, dani TEXT, period TEXT, ishod TEXT NOT NULL, "
          "status INTEGER NOT NULL)")));
      QVERIFY(side.exec(QStringLiteral("INSERT INTO dnevnik (vreme, pult, uid, operacija, ishod, status) "
                                       "VALUES ('2024-01-01 00:00:00.000', 'PULT-1', '', 'PRIJAVA', 'USPEH', 0)")));
    }
    for (int start = 0; start < 2; ++start) {
      TDataModule1 data;
      data.OpenDatabase(work->path("rooms.db"), QStringLiteral("sobe"));
    }
    SideConnection side(Backend::SQLite, work->path("rooms.db"));
    const QStringList after = side.rows(QStringLiteral("SELECT name, sql FROM sqlite_master ORDER BY name"));
    QStringList rooms_part = after;
    rooms_part.removeIf([](const QString &entry) { return entry.startsWith(QStringLiteral("dnevnik")); });
    QCOMPARE(rooms_part, before);
    QCOMPARE(after.filter(QRegularExpression(QStringLiteral("^dnevnik:CREATE TABLE"))).size(), 1);
    QCOMPARE(side.rows(QStringLiteral("SELECT pult, oznaka IS NULL, vreme_pulta IS NULL FROM dnevnik")),
             (QStringList{"PULT-1:1:1"}));
    QCOMPARE(after.filter(QStringLiteral("dnevnik_oznaka:CREATE UNIQUE INDEX")).size(), 1);
    QCOMPARE(side.rows(QStringLiteral("SELECT * FROM sobe")), (QStringList{"1:12:1:4"}));
  }

  // The desk role adds to the register and reads it, and can neither change nor remove a row.
  void deskRoleCannotRewriteTheRegister() {
    NEEDS_CLUSTER(Backend::PostgreSQL);
    reset_site(Backend::PostgreSQL, *work, {});
    SideConnection desk(Backend::PostgreSQL, QString(), QStringLiteral("desk1"));
    QString error;
    QVERIFY2(desk.exec(QStringLiteral("INSERT INTO dnevnik (pult, uid, operacija, ishod, status) "
                                      "VALUES ('PULT-1', '04A1B2C3', 'PRIJAVA', 'USPEH', 0)"),
                       {}, &error),
             qPrintable(error));
    QCOMPARE(desk.rows(QStringLiteral("SELECT pult, uid, prijava FROM dnevnik")),
             (QStringList{"PULT-1:04A1B2C3:desk1"}));
    for (const char *statement :
         {"UPDATE dnevnik SET uid = 'FFFFFFFF'", "DELETE FROM dnevnik", "TRUNCATE dnevnik", "DROP TABLE dnevnik",
          // a backdated row, or one under another login
          "INSERT INTO dnevnik (vreme, pult, uid, operacija, ishod, status) "
          "VALUES ('2020-01-01', 'PULT-2', '', 'PRIJAVA', 'USPEH', 0)",
          "INSERT INTO dnevnik (prijava, pult, uid, operacija, ishod, status) "
          "VALUES ('desk2', 'PULT-2', '', 'PRIJAVA', 'USPEH', 0)"}) {
      QVERIFY2(!desk.exec(QString::fromLatin1(statement), {}, &error), statement);
      QVERIFY2(error.contains(QStringLiteral("permission denied")) ||
                   error.contains(QStringLiteral("must be owner")),
               qPrintable(error));
    }
    QCOMPARE(desk.rows(QStringLiteral("SELECT pult, uid FROM dnevnik")), (QStringList{"PULT-1:04A1B2C3"}));
  }

  // The site element of settings.xml, and what it refuses.
  void siteSettings_data() {
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("plain") << R"(<sitedatabase driver="QPSQL" host="db" port="5433" name="p" user="d"/>)"
                           << "";
    QTest::newRow("password") << R"(<sitedatabase name="p" password="x"/>)"
                              << "lozinka se ne pise";
    QTest::newRow("driver") << R"(<sitedatabase driver="QMYSQL" name="p"/>)"
                            << "drajver mora biti QPSQL";
    QTest::newRow("no name") << R"(<sitedatabase host="db"/>)"
                             << "nedostaje ime baze";
    QTest::newRow("port") << R"(<sitedatabase name="p" port="54x"/>)"
                          << "port nije broj";
    QTest::newRow("waits") << R"(<sitedatabase driver="QPSQL" host="db" port="5433" name="p" user="d"/>)"
                              R"(<dbconnecttimeout>3</dbconnecttimeout>)"
                              R"(<dbstatementtimeout>7</dbstatementtimeout>)"
                           << "";
    QTest::newRow("wait too long") << R"(<sitedatabase name="p"/><dbstatementtimeout>600</dbstatementtimeout>)"
                                   << "<dbstatementtimeout> (red 1): sekunde, ceo broj od 1 do 60";
  }
  void siteSettings() {
    QFETCH(QString, element);
    QFETCH(QString, refusal);
    // Without <sqlitedbase>: a site desk needs no SQLite file.
    QFile file(work->path("settings.xml"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(
        QStringLiteral("<c><appname>a</appname><admincard>1</admincard><numberofrights>0</numberofrights>"
                       "<starthour>0</starthour><startminute>0</startminute><finalhour>0</finalhour>"
                       "<finalminute>0</finalminute><daysofweek>0</daysofweek>%1</c>")
            .arg(element)
            .toUtf8());
    file.close();
    Settings settings;
    try {
      ReadingXMLFile(work->path("settings.xml"), settings);
      QVERIFY2(refusal.isEmpty(), "accepted");
    } catch (const PortenaError &error) {
      QVERIFY2(!refusal.isEmpty() && error.text().contains(refusal), qPrintable(error.text()));
      QVERIFY(error.text().startsWith(QStringLiteral("settings.xml: <")));
      return;
    }
    const DatabaseTarget target =
        database_target(settings.Site, settings.SqliteDbPath, settings.SqlTableRoom);
    QVERIFY(target.backend == Backend::PostgreSQL);
    QCOMPARE((QStringList{target.host, target.port, target.name, target.user, target.table}),
             (QStringList{"db", "5433", "p", "d", "sobe"}));
    QCOMPARE(desk_name(settings.Site), QSysInfo::machineHostName());
    const DatabaseTarget waits = database_target(settings);
    const bool set = element.contains(QStringLiteral("dbconnecttimeout"));
    const QList<int> expected = set ? QList<int>{3, 7} : QList<int>{5, 5};
    QCOMPARE((QList<int>{waits.connect_timeout, waits.statement_timeout}), expected);
  }
};

PORTENA_TEST_MAIN(SiteTest)
#include "site_test.moc"
