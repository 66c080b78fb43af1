// The rooms window and the room selector against a real database: the cases of the data module
// run on the desk's SQLite file and on the site's PostgreSQL server.
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <memory>

#include "widgets/panel_status_bar.h"
#include "app/portena_forms.h"
#include "portena_test_support.h"
#include "app/site_settings.h"
#include "site_test_support.h"

using namespace portena;
using namespace portena_test;

const QList<std::array<int, 3>> kRooms = {{12, 1, 4}, {5, 7, 9}, {101, 20, 22}};

class RoomsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<Workspace> work;
  std::unique_ptr<Guarded> g;
  std::unique_ptr<PortenaForms> forms;
  Backend backend_ = Backend::SQLite;

  TfrmRoomPreview &rooms() { return forms->frmRoomPreview; }
  TfrmAccessRights &main() { return forms->frmAccessRights; }
  QString count() { return rooms().stbRoom->panelText(1); }
  // The rooms window's list as shown: "room:first:last" row by row.
  QStringList listed() {
    QStringList rows;
    for (const auto &row : forms->DataModule1.quListaSoba->rows())
      rows << QStringLiteral("%1:%2:%3").arg(row[1].toString(), row[2].toString(), row[3].toString());
    return rows;
  }
  QStringList selector() {
    QStringList items;
    for (int i = 0; i < main().rights.cboRoom->count(); ++i) items << main().rights.cboRoom->itemText(i);
    return items;
  }
  void clickRow(int row) {
    QTableView *grid = rooms().dgrRoom;
    const QRect cell = grid->visualRect(grid->model()->index(row, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
  }
  // Row of the list that is highlighted, -1 for none.
  int highlighted() {
    const QModelIndexList rows = rooms().dgrRoom->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
  }
  void typeNew(const QString &room, const QString &first, const QString &last) {
    rooms().txtNewRoomNr->setText(room);
    rooms().txtNewFirstReader->setText(first);
    rooms().txtNewLastReader->setText(last);
  }

  // Rooms as stored, "room:first:last" in the order they were added.
  QStringList stored() {
    if (backend_ == Backend::SQLite) return work->storedRooms();
    SideConnection side(backend_, QString());
    return side.rows(QStringLiteral("SELECT BrojSobe, PrviCitac, ZadnjiCitac FROM sobe ORDER BY IDPrava"));
  }

  // The start's database step, then the rooms window shown as "SOBE" shows it (without its
  // modal loop, so the test can press its buttons). On PostgreSQL the site holds the same rooms as
  // the SQLite file of init().
  void open(Backend on = Backend::SQLite) {
    backend_ = on;
    if (on == Backend::PostgreSQL) {
      reset_site(on, *work, kRooms);
      work->writeSettings({}, settings_for(on));
    }
    forms = std::make_unique<PortenaForms>(g->guard);
    main().findChild<QTimer *>(QStringLiteral("Timer"))->stop();
    const Settings &settings = main().settings();
    forms->DataModule1.OpenDatabase(
        database_target(settings.Site, settings.SqliteDbPath, settings.SqlTableRoom));
    main().RoomUpdate();
    main().RoomChange();
    rooms().show();
  }

 private Q_SLOTS:
  void init() {
    work = std::make_unique<Workspace>();
    work->writeSettings();
    work->createRooms(kRooms);
    g = std::make_unique<Guarded>();
  }
  void cleanup() {
    forms.reset();
    g.reset();
    work.reset();
  }

  void firstListAndSelector_data() { add_backends(); }
  void firstListAndSelector() {
    QFETCH(Backend, backend);
    NEEDS_CLUSTER(backend);
    open(backend);
    // Opening the window reads the list again, by room number.
    QCOMPARE(listed(), (QStringList{"5:7:9", "12:1:4", "101:20:22"}));
    QCOMPARE(count(), QStringLiteral("3"));
    QCOMPARE(rooms().stbRoom->panelText(0), QStringLiteral("UNETO :"));
    QCOMPARE(selector(), (QStringList{"5", "12", "101"}));
    QCOMPARE(main().rights.cboRoom->currentText(), QStringLiteral("5"));
    QCOMPARE(main().rights.txtSetFirstReader->text(), QStringLiteral("7"));
    main().rights.cboRoom->setCurrentText(QStringLiteral("12"));
    QCOMPARE(main().rights.txtSetFirstReader->text(), QStringLiteral("1"));
    QCOMPARE(main().rights.txtSetLastReader->text(), QStringLiteral("4"));
    QVERIFY(!rooms().pnlNew->isVisible());
    QVERIFY(!rooms().pnlEditRoom->isVisible());
    QVERIFY(!rooms().btnDelete->isEnabled());
  }

  void addRoom_data() { add_backends(); }
  void addRoom() {
    QFETCH(Backend, backend);
    NEEDS_CLUSTER(backend);
    open(backend);
    main().rights.cboRoom->setCurrentText(QStringLiteral("12"));
    rooms().btnNew->click();
    QVERIFY(rooms().pnlNew->isVisible());
    typeNew("7", "30", "33");
    rooms().btnNewSave->click();
    QVERIFY(g->boxes.shown.isEmpty());
    QCOMPARE(stored(), (QStringList{"12:1:4", "5:7:9", "101:20:22", "7:30:33"}));
    QCOMPARE(listed(), (QStringList{"5:7:9", "7:30:33", "12:1:4", "101:20:22"}));
    QCOMPARE(count(), QStringLiteral("4"));
    QCOMPARE(rooms().txtNewRoomNr->text(), QString());
    QVERIFY(rooms().pnlNew->isVisible());
    // The new room is the highlighted row, the one that EDIT and DELETE act on.
    QCOMPARE(highlighted(), 1);
    QCOMPARE(rooms().txtUpdateRoomNr->text(), QStringLiteral("7"));
    QVERIFY(rooms().btnDelete->isEnabled());
    // The selector has the new room and still shows the room chosen before, with its readers.
    QCOMPARE(selector(), (QStringList{"5", "7", "12", "101"}));
    QCOMPARE(main().rights.cboRoom->currentText(), QStringLiteral("12"));
    QCOMPARE(main().rights.txtSetFirstReader->text(), QStringLiteral("1"));
  }

  // The database refuses a room whose number exists (perhaps just added at another desk): the box
  // says so in the program's words and keeps the database's own message as detail.
  void duplicateRoom_data() { add_backends(); }
  void duplicateRoom() {
    QFETCH(Backend, backend);
    NEEDS_CLUSTER(backend);
    open(backend);
    typeNew("12", "40", "41");
    rooms().btnNewSave->click();
    QCOMPARE(g->boxes.shown.size(), 1);
    const MessageBox &box = g->boxes.shown[0];
    QCOMPARE(box.title, QStringLiteral("Greska !"));
    QVERIFY(box.icon == MessageBox::Icon::Error && box.buttons == MessageBox::Buttons::Ok);
    QCOMPARE(box.text, QStringLiteral("Broj sobe 12 vec postoji (mozda ga je upravo uneo drugi pult).\n"
                                      "Lista soba je osvezena."));
    QVERIFY2(box.detail.contains("constraint"), qPrintable(box.detail));
    QCOMPARE(stored(), (QStringList{"12:1:4", "5:7:9", "101:20:22"}));
    // The list is reloaded all the same; what the operator typed stays to be corrected.
    QCOMPARE(listed(), (QStringList{"5:7:9", "12:1:4", "101:20:22"}));
    QCOMPARE(rooms().txtNewRoomNr->text(), QStringLiteral("12"));
    QCOMPARE(rooms().txtNewFirstReader->text(), QStringLiteral("40"));

    // The failed change left no transaction behind: the next one goes through.
    typeNew("8", "50", "51");
    rooms().btnNewSave->click();
    QCOMPARE(stored().size(), 4);
  }

  // Values are checked where they are typed: numbers only, readers that the rights editor can
  // write (0 to 65520). Nothing reaches the database.
  void refusedWhereTyped_data() {
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("said");
    QTest::newRow("empty fields")
        << QStringList{"", "", ""}
        << "BROJ SOBE mora biti ceo broj !\nPRVI CITAC mora biti broj od 0 do 65520 !\n"
           "ZADNJI CITAC mora biti broj od 0 do 65520 !";
    QTest::newRow("not a number") << QStringList{"8", "1x", "2"}
                                  << "PRVI CITAC mora biti broj od 0 do 65520 !";
    QTest::newRow("reader 70000") << QStringList{"8", "1", "70000"}
                                  << "ZADNJI CITAC mora biti broj od 0 do 65520 !";
    QTest::newRow("reader 65521") << QStringList{"8", "65521", "65521"}
                                  << "PRVI CITAC mora biti broj od 0 do 65520 !\n"
                                     "ZADNJI CITAC mora biti broj od 0 do 65520 !";
    QTest::newRow("negative room") << QStringList{"-8", "1", "2"} << "BROJ SOBE mora biti ceo broj !";
  }
  void refusedWhereTyped() {
    QFETCH(QStringList, typed);
    QFETCH(QString, said);
    open();
    for (bool update : {false, true}) {
      g->boxes.shown.clear();
      if (update) {
        clickRow(0);
        rooms().txtUpdateRoomNr->setText(typed[0]);
        rooms().txtUpdateFirstReader->setText(typed[1]);
        rooms().txtUpdateLastReader->setText(typed[2]);
        rooms().btnUpdate->click();
      } else {
        typeNew(typed[0], typed[1], typed[2]);
        rooms().btnNewSave->click();
      }
      QCOMPARE(g->boxes.shown.size(), 1);
      QCOMPARE(g->boxes.shown[0].title, QStringLiteral("GRESKA !"));
      QCOMPARE(g->boxes.shown[0].text, said);
      QCOMPARE(stored(), (QStringList{"12:1:4", "5:7:9", "101:20:22"}));
    }
    // The highest reader the rights editor can write is taken.
    typeNew("8", "0", "65520");
    rooms().btnNewSave->click();
    QCOMPARE(stored().last(), QStringLiteral("8:0:65520"));
  }

  void onlyDigitsCanBeTyped() {
    open();
    rooms().btnNew->click();
    QTest::keyClicks(rooms().txtNewFirstReader, "1x2-3 ");
    QCOMPARE(rooms().txtNewFirstReader->text(), QStringLiteral("123"));
    QTest::keyClicks(rooms().txtNewLastReader, "1234567");
    QCOMPARE(rooms().txtNewLastReader->text(), QStringLiteral("12345"));
  }

  // A database that cannot take the change says why, with the file, in one box per click.
  void databaseFiles_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("said");
    QTest::newRow("file moved away: read-only") << "moved"
                                                << "Fajl baze podataka je samo za citanje: rooms.db";
    QTest::newRow("not an SQLite file") << "garbage"
                                        << "Fajl nije SQLite baza podataka: rooms.db";
    QTest::newRow("database not open") << "not open"
                                       << "Baza podataka nije otvorena: rooms.db";
  }
  void databaseFiles() {
    QFETCH(QString, state);
    QFETCH(QString, said);
    if (state == "not open") {
      forms = std::make_unique<PortenaForms>(g->guard);
      main().findChild<QTimer *>(QStringLiteral("Timer"))->stop();
      forms->DataModule1.SQLConn->setDatabaseName(QStringLiteral("rooms.db"));
      rooms().show();
      // The window reads the list again when it opens (another desk may have changed it): that
      // reports the closed database once, before the click this test is about.
      QCOMPARE(g->boxes.shown.size(), 1);
      QCOMPARE(g->boxes.shown[0].text,
               QStringLiteral("Nastala je greska u radu sa bazom podataka.\nBaza podataka nije otvorena"));
      QCOMPARE(count(), QString());
      g->boxes.shown.clear();
    } else {
      open();
    }
    if (state == "moved") QVERIFY(QFile::rename(work->path("rooms.db"), work->path("moved.db")));
    if (state == "garbage") {
      QFile file(work->path("rooms.db"));
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(QByteArray(8192, 'x'));
    }
    typeNew("8", "50", "51");
    rooms().btnNewSave->click();
    QCOMPARE(g->boxes.shown.size(), 1);
    const MessageBox &box = g->boxes.shown[0];
    QCOMPARE(box.title, QStringLiteral("Greska !"));
    QCOMPARE(box.text, QStringLiteral("Nastala je greska u radu sa bazom podataka.\n") + said);
    QVERIFY(!box.detail.isEmpty());
    // A list that cannot be read again shows no count over the empty grid.
    if (state == "garbage") {
      QVERIFY(listed().isEmpty());
      QCOMPARE(count(), QString());
    }
  }

  // "SAVE" in the edit panel with no row clicked since the last reload: there is no room to change.
  void changeWithoutAClickedRow() {
    open();
    rooms().btnEdit->click();
    rooms().txtUpdateRoomNr->setText("99");
    rooms().txtUpdateFirstReader->setText("1");
    rooms().txtUpdateLastReader->setText("2");
    rooms().btnUpdate->click();
    QCOMPARE(g->boxes.shown.size(), 1);
    QCOMPARE(g->boxes.shown[0].title, QStringLiteral("GRESKA !"));
    QCOMPARE(g->boxes.shown[0].text, QStringLiteral("Najpre izaberite sobu u tabeli !"));
    QCOMPARE(stored(), (QStringList{"12:1:4", "5:7:9", "101:20:22"}));
  }

  void changeTheClickedRow_data() { add_backends(); }
  void changeTheClickedRow() {
    QFETCH(Backend, backend);
    NEEDS_CLUSTER(backend);
    open(backend);
    main().rights.cboRoom->setCurrentText(QStringLiteral("101"));
    clickRow(2);  // 101:20:22
    QCOMPARE(rooms().id(), 3);
    QVERIFY(rooms().btnDelete->isEnabled());
    QCOMPARE(rooms().txtUpdateRoomNr->text(), QStringLiteral("101"));
    QCOMPARE(rooms().txtUpdateLastReader->text(), QStringLiteral("22"));
    rooms().txtUpdateLastReader->setText("25");
    rooms().btnUpdate->click();
    QVERIFY(g->boxes.shown.isEmpty());
    QCOMPARE(stored(), (QStringList{"12:1:4", "5:7:9", "101:20:25"}));
    // The saved row stays highlighted and is the one the next change acts on.
    QCOMPARE(highlighted(), 2);
    QCOMPARE(rooms().id(), 3);
    QCOMPARE(rooms().txtUpdateLastReader->text(), QStringLiteral("25"));
    QCOMPARE(main().rights.txtSetLastReader->text(), QStringLiteral("25"));

    // Changing a room to a number another room has is refused with the message.
    clickRow(0);  // 5:7:9, now sorted
    rooms().txtUpdateRoomNr->setText("12");
    rooms().btnUpdate->click();
    QCOMPARE(g->boxes.shown.size(), 1);
    QCOMPARE(g->boxes.shown[0].title, QStringLiteral("Greska !"));
    QCOMPARE(stored(), (QStringList{"12:1:4", "5:7:9", "101:20:25"}));
    // The refused change keeps what was typed, on the row it was typed for.
    QCOMPARE(rooms().txtUpdateRoomNr->text(), QStringLiteral("12"));
    QCOMPARE(highlighted(), 0);
  }

  void deleteAsksFirst_data() { add_backends(); }
  void deleteAsksFirst() {
    QFETCH(Backend, backend);
    NEEDS_CLUSTER(backend);
    open(backend);
    clickRow(0);  // 5:7:9
    g->boxes.answers = {Answer::No};
    rooms().btnDelete->click();
    QCOMPARE(g->boxes.shown.size(), 1);
    QCOMPARE(g->boxes.shown[0].title, QStringLiteral("Brisanje "));
    QCOMPARE(g->boxes.shown[0].text,
             QStringLiteral("Da li zaista zelite da obrisete vrednosti za sobu: 5 ?"));
    QVERIFY(g->boxes.shown[0].buttons == MessageBox::Buttons::YesNo);
    QCOMPARE(stored().size(), 3);
    QVERIFY(rooms().btnDelete->isEnabled());
    QCOMPARE(count(), QStringLiteral("3"));

    g->boxes.answers = {Answer::Yes};
    rooms().btnDelete->click();
    QCOMPARE(stored(), (QStringList{"12:1:4", "101:20:22"}));
    QCOMPARE(listed(), (QStringList{"12:1:4", "101:20:22"}));
    QCOMPARE(count(), QStringLiteral("2"));
    QVERIFY(!rooms().btnDelete->isEnabled());
    // The selector showed room 5, which is gone: it shows the lowest room now.
    QCOMPARE(selector(), (QStringList{"12", "101"}));
    QCOMPARE(main().rights.txtSetFirstReader->text(), QStringLiteral("1"));
  }

  // DELETE and EDIT act on the highlighted row, moved there by the keyboard as by the mouse;
  // Return in the edit panel saves, and the saved row stays highlighted.
  void keyboardMovesTheRowActedOn_data() { add_backends(); }
  void keyboardMovesTheRowActedOn() {
    QFETCH(Backend, backend);
    NEEDS_CLUSTER(backend);
    open(backend);
    rooms().btnEdit->click();
    clickRow(1);  // 12:1:4
    rooms().dgrRoom->setFocus();
    QTest::keyClick(rooms().dgrRoom, Qt::Key_Down);  // 101:20:22
    QCOMPARE(rooms().txtUpdateRoomNr->text(), QStringLiteral("101"));
    QCOMPARE(rooms().id(), 3);

    QLineEdit *last = rooms().txtUpdateLastReader;
    last->selectAll();
    QTest::keyClicks(last, "25");
    QTest::keyClick(last, Qt::Key_Return);
    QVERIFY2(g->boxes.shown.isEmpty(), qPrintable(g->boxes.shown.value(0).text));
    QCOMPARE(stored(), (QStringList{"12:1:4", "5:7:9", "101:20:25"}));
    QCOMPARE(highlighted(), 2);

    QTest::keyClick(rooms().dgrRoom, Qt::Key_Up);  // 12:1:4
    g->boxes.answers = {Answer::Yes};
    rooms().btnDelete->click();
    QCOMPARE(g->boxes.shown[0].text,
             QStringLiteral("Da li zaista zelite da obrisete vrednosti za sobu: 12 ?"));
    QCOMPARE(stored(), (QStringList{"5:7:9", "101:20:25"}));
    QCOMPARE(highlighted(), -1);
    QVERIFY(!rooms().btnDelete->isEnabled());
  }

  // Return in the new-room panel adds the room and presses nothing else.
  void returnAddsTheRoom() {
    open();
    rooms().btnNew->click();
    QTest::keyClicks(rooms().txtNewRoomNr, "8");
    QTest::keyClicks(rooms().txtNewFirstReader, "50");
    QTest::keyClicks(rooms().txtNewLastReader, "51");
    QTest::keyClick(rooms().txtNewLastReader, Qt::Key_Return);
    QVERIFY2(g->boxes.shown.isEmpty(), qPrintable(g->boxes.shown.value(0).text));
    QCOMPARE(stored(), (QStringList{"12:1:4", "5:7:9", "101:20:22", "8:50:51"}));
    QVERIFY(!rooms().pnlEditRoom->isVisible());
  }

  void tableNameFromTheSettingsIsQuoted() {
    const QString table = QStringLiteral("sobe\" WHERE 1; --");
    work.reset();
    work = std::make_unique<Workspace>();
    work->writeSettings({{"tableroom", table}});
    work->createRooms({{3, 1, 2}}, table);
    open();
    typeNew("4", "5", "6");
    rooms().btnNewSave->click();
    QVERIFY2(g->boxes.shown.isEmpty(), qPrintable(g->boxes.shown.value(0).text));
    QCOMPARE(work->storedRooms(table), (QStringList{"3:1:2", "4:5:6"}));
    QCOMPARE(selector(), (QStringList{"3", "4"}));
  }
};

PORTENA_TEST_MAIN(RoomsTest)
#include "rooms_test.moc"
