// The rooms window and the room selector against a real SQLite file.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <memory>

#include "panel_status_bar.h"
#include "portena_forms.h"
#include "portena_test_support.h"

using namespace portena;
using namespace portena_test;

class RoomsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<Workspace> work;
  std::unique_ptr<Guarded> g;
  std::unique_ptr<PortenaForms> forms;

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
  void typeNew(const QString &room, const QString &first, const QString &last) {
    rooms().txtNewRoomNr->setText(room);
    rooms().txtNewFirstReader->setText(first);
    rooms().txtNewLastReader->setText(last);
  }

  // The start's database step, then the rooms window shown as "SOBE" shows it (without its
  // modal loop, so the test can press its buttons).
  void open() {
    forms = std::make_unique<PortenaForms>(g->guard);
    main().findChild<QTimer *>(QStringLiteral("Timer"))->stop();
    forms->DataModule1.OpenDatabase(main().settings().SqliteDbPath, main().settings().SqlTableRoom);
    main().RoomUpdate();
    main().RoomChange();
    rooms().show();
  }

 private Q_SLOTS:
  void init() {
    work = std::make_unique<Workspace>();
    work->writeSettings();
    work->createRooms({{12, 1, 4}, {5, 7, 9}, {101, 20, 22}});
    g = std::make_unique<Guarded>();
  }
  void cleanup() {
    forms.reset();
    g.reset();
    work.reset();
  }

  void firstListAndSelector() {
    open();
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

  void addRoom() {
    open();
    main().rights.cboRoom->setCurrentText(QStringLiteral("12"));
    rooms().btnNew->click();
    QVERIFY(rooms().pnlNew->isVisible());
    typeNew("7", "30", "33");
    rooms().btnNewSave->click();
    QVERIFY(g->boxes.shown.isEmpty());
    QCOMPARE(work->storedRooms(), (QStringList{"12:1:4", "5:7:9", "101:20:22", "7:30:33"}));
    QCOMPARE(listed(), (QStringList{"5:7:9", "7:30:33", "12:1:4", "101:20:22"}));
    QCOMPARE(count(), QStringLiteral("4"));
    QCOMPARE(rooms().txtNewRoomNr->text(), QString());
    QVERIFY(rooms().pnlNew->isVisible());
    // The selector has the new room and still shows the room chosen before, with its readers.
    QCOMPARE(selector(), (QStringList{"5", "7", "12", "101"}));
    QCOMPARE(main().rights.cboRoom->currentText(), QStringLiteral("12"));
    QCOMPARE(main().rights.txtSetFirstReader->text(), QStringLiteral("1"));
  }

  void refusedInsert_data() {
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("duplicate room") << QStringList{"12", "40", "41"}
                                    << "Broj sobe 12 vec postoji (mozda ga je upravo uneo drugi pult).\n"
                                       "Lista soba je osvezena.";
    QTest::newRow("empty fields") << QStringList{"", "", ""} << "";
    QTest::newRow("not a number") << QStringList{"8", "1x", "2"} << "";
  }
  void refusedInsert() {
    QFETCH(QStringList, typed);
    QFETCH(QString, message);
    open();
    typeNew(typed[0], typed[1], typed[2]);
    rooms().btnNewSave->click();
    QCOMPARE(g->boxes.shown.size(), 1);
    const MessageBox &box = g->boxes.shown[0];
    QCOMPARE(box.title, QStringLiteral("Greska !"));
    QVERIFY(box.icon == MessageBox::Icon::Error && box.buttons == MessageBox::Buttons::Ok);
    if (message.isEmpty()) {
      QVERIFY2(box.text.startsWith("Nastala je greska u radu sa bazom podataka.\n"
                                   "Proverite da li ste mozda duplirali broj sobe\n"),
               qPrintable(box.text));
      QVERIFY2(box.text.contains("constraint failed"), qPrintable(box.text));
    } else {
      QCOMPARE(box.text, message);
    }
    QCOMPARE(work->storedRooms(), (QStringList{"12:1:4", "5:7:9", "101:20:22"}));
    // The list is reloaded all the same; what the operator typed stays to be corrected.
    QCOMPARE(listed(), (QStringList{"5:7:9", "12:1:4", "101:20:22"}));
    QCOMPARE(rooms().txtNewRoomNr->text(), typed[0]);
    QCOMPARE(rooms().txtNewFirstReader->text(), typed[1]);

    // The failed change left no transaction behind: the next one goes through.
    typeNew("8", "50", "51");
    rooms().btnNewSave->click();
    QCOMPARE(work->storedRooms().size(), 4);
  }

  void changeWithoutAClickedRowChangesNothing() {
    open();
    rooms().btnEdit->click();
    rooms().txtUpdateRoomNr->setText("99");
    rooms().txtUpdateFirstReader->setText("1");
    rooms().txtUpdateLastReader->setText("2");
    rooms().btnUpdate->click();
    QVERIFY(g->boxes.shown.isEmpty());
    QCOMPARE(work->storedRooms(), (QStringList{"12:1:4", "5:7:9", "101:20:22"}));
    QCOMPARE(listed(), (QStringList{"5:7:9", "12:1:4", "101:20:22"}));
  }

  void changeTheClickedRow() {
    open();
    main().rights.cboRoom->setCurrentText(QStringLiteral("101"));
    clickRow(2);  // 101:20:22
    QCOMPARE(rooms().id(), 3);
    QVERIFY(rooms().btnDelete->isEnabled());
    QCOMPARE(rooms().txtUpdateRoomNr->text(), QStringLiteral("101"));
    QCOMPARE(rooms().txtUpdateLastReader->text(), QStringLiteral("22"));
    rooms().txtUpdateLastReader->setText("25");
    rooms().btnUpdate->click();
    QVERIFY(g->boxes.shown.isEmpty());
    QCOMPARE(work->storedRooms(), (QStringList{"12:1:4", "5:7:9", "101:20:25"}));
    QCOMPARE(rooms().id(), 0);
    QCOMPARE(rooms().txtUpdateLastReader->text(), QStringLiteral("25"));
    QCOMPARE(main().rights.txtSetLastReader->text(), QStringLiteral("25"));

    // Changing a room to a number another room has is refused with the message.
    clickRow(0);  // 5:7:9, now sorted
    rooms().txtUpdateRoomNr->setText("12");
    rooms().btnUpdate->click();
    QCOMPARE(g->boxes.shown.size(), 1);
    QCOMPARE(g->boxes.shown[0].title, QStringLiteral("Greska !"));
    QCOMPARE(work->storedRooms(), (QStringList{"12:1:4", "5:7:9", "101:20:25"}));
  }

  void deleteAsksFirst() {
    open();
    clickRow(0);  // 5:7:9
    g->boxes.answers = {Answer::No};
    rooms().btnDelete->click();
    QCOMPARE(g->boxes.shown.size(), 1);
    QCOMPARE(g->boxes.shown[0].title, QStringLiteral("Brisanje "));
    QCOMPARE(g->boxes.shown[0].text,
             QStringLiteral("Da li zaista zelite da obrisete vrednosti za sobu: 5 ?"));
    QVERIFY(g->boxes.shown[0].buttons == MessageBox::Buttons::YesNo);
    QCOMPARE(work->storedRooms().size(), 3);
    QVERIFY(rooms().btnDelete->isEnabled());
    QCOMPARE(count(), QStringLiteral("3"));

    g->boxes.answers = {Answer::Yes};
    rooms().btnDelete->click();
    QCOMPARE(work->storedRooms(), (QStringList{"12:1:4", "101:20:22"}));
    QCOMPARE(listed(), (QStringList{"12:1:4", "101:20:22"}));
    QCOMPARE(count(), QStringLiteral("2"));
    QVERIFY(!rooms().btnDelete->isEnabled());
    // The selector showed room 5, which is gone: it shows the lowest room now.
    QCOMPARE(selector(), (QStringList{"12", "101"}));
    QCOMPARE(main().rights.txtSetFirstReader->text(), QStringLiteral("1"));
  }

  // Moving through the grid with the keyboard does not change the row that DELETE acts on, and
  // the question names that row's room.
  void deleteNamesTheRowItDeletes() {
    open();
    clickRow(1);  // 12:1:4
    rooms().dgrRoom->setFocus();
    QTest::keyClick(rooms().dgrRoom, Qt::Key_Down);
    g->boxes.answers = {Answer::Yes};
    rooms().btnDelete->click();
    QCOMPARE(g->boxes.shown[0].text,
             QStringLiteral("Da li zaista zelite da obrisete vrednosti za sobu: 12 ?"));
    QCOMPARE(work->storedRooms(), (QStringList{"5:7:9", "101:20:22"}));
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
