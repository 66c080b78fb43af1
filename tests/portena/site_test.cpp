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
#include <QTableView>
#include <QTimeZone>
#include <QTimer>
#include <future>
#include <memory>
#include <thread>

#include "register/card_register.h"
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
  if (!owner.exec(backend == Backend::SQLite ? QStringLiteral("DROP TRIGGER dnevnik_zakljucan")
                                             : QStringLiteral("GRANT INSERT ON dnevnik TO portena_desk")))
    qFatal("cannot unlock the register");
}

const QString kNotRecorded = QStringLiteral("Operacija sa karticom nije zapisana u dnevnik.\n");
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
  void init() { work = std::make_unique<Workspace>(); }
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

    TfrmRegister &log = w.registerWindow();
    log.show();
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
    QCOMPARE(log.listed().size(), 3);
    log.txtRoom->clear();
    log.chkDates->setChecked(true);
    log.dtpFrom->setDate(QDate(2020, 1, 1));
    log.dtpUntil->setDate(QDate(2020, 12, 31));
    log.btnShow->click();
    QCOMPARE(log.listed().size(), 0);
    log.dtpUntil->setDate(QDateTime::currentDateTimeUtc().date());
    log.btnShow->click();
    QCOMPARE(log.listed().size(), 7);
    log.chkDates->setChecked(false);

    // The card on the reader in one click: only its rows.
    desk.device.reader()->lay_card(readersim::parse_card("21:0A0B0C0D"));
    log.btnCardOnReader->click();
    QCOMPARE(log.txtCard->text(), QStringLiteral("0A0B0C0D"));
    QCOMPARE(log.listed().size(), 0);
    log.txtCard->setText(QStringLiteral("04a1b2c3"));
    log.btnShow->click();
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
  // ends; one that cannot be written is shown at the attempt.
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
      QCOMPARE(g.boxes.shown.size(), 1);
      QCOMPARE(g.boxes.shown[0].title, QStringLiteral("Greska !"));
      QVERIFY2(g.boxes.shown[0].text.startsWith(kNotRecorded), qPrintable(g.boxes.shown[0].text));
      unlock_register(backend, work->path("rooms.db"));
      forms.frmLogin.btnLogin->click();
      QVERIFY(finish_operation(forms.frmAccessRights));
      QCOMPARE(g.boxes.shown.size(), 1);
    }
    ReaderClose();
    SideConnection side(backend, work->path("rooms.db"));
    QCOMPARE(side.rows(QStringLiteral("SELECT operacija, ishod, operater, uid, status FROM dnevnik")),
             (QStringList{"PRIJAVA:ODBIJENO:4661:04A1B2C3:0"}));
  }

  // A row that cannot be written is shown (panel 3 and a box); the card keeps what was written.
  void failureToRecordIsShown_data() { add_backends(); }
  void failureToRecordIsShown() {
    QFETCH(Backend, backend);
    NEEDS_CLUSTER(backend);
    if (backend == Backend::PostgreSQL) reset_site(backend, *work, {{12, 1, 4}, {14, 5, 6}});
    Desk desk(settings_for(backend));
    lock_register(backend, desk.work.path("rooms.db"));
    QVERIFY(operate(desk.window().rights.btnSetRights));
    QCOMPARE(desk.panel3(), QStringLiteral("Upisana su prava vazenja ! - NIJE ZAPISANO U DNEVNIK !"));
    QCOMPARE(desk.g.boxes.shown.size(), 1);
    QCOMPARE(desk.g.boxes.shown[0].title, QStringLiteral("Greska !"));
    QVERIFY(desk.g.boxes.shown[0].text.startsWith(kNotRecorded));
    QVERIFY2(desk.g.boxes.shown[0].text.mid(kNotRecorded.size()).contains(QStringLiteral("dnevnik")),
             qPrintable(desk.g.boxes.shown[0].text));
    QCOMPARE(desk.card().rights[2][0], uint8_t{1 + 15});
    QVERIFY(!desk.window().FunctionOn());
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
    QCOMPARE(log.listed().size(), 1000);
    QCOMPARE(log.stbRegister->panelText(2), QString());

    add_rows(1001, 1001);
    log.btnShow->click();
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
    QCOMPARE(desk.rows(QStringLiteral("SELECT pult, uid FROM dnevnik")), (QStringList{"PULT-1:04A1B2C3"}));
    for (const char *statement : {"UPDATE dnevnik SET uid = 'FFFFFFFF'", "DELETE FROM dnevnik",
                                  "TRUNCATE dnevnik", "DROP TABLE dnevnik"}) {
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
      QVERIFY(error.text().startsWith(QStringLiteral("settings.xml: <sitedatabase> (red 1)")));
      return;
    }
    const DatabaseTarget target =
        database_target(settings.Site, settings.SqliteDbPath, settings.SqlTableRoom);
    QVERIFY(target.backend == Backend::PostgreSQL);
    QCOMPARE((QStringList{target.host, target.port, target.name, target.user, target.table}),
             (QStringList{"db", "5433", "p", "d", "sobe"}));
    QCOMPARE(desk_name(settings.Site), QSysInfo::machineHostName());
  }
};

PORTENA_TEST_MAIN(SiteTest)
#include "site_test.moc"
