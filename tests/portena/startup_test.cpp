// The start sequence: settings read while the main window is made, the login first, then the
// presets, the database and the room selector; and the ways the start can fail.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <memory>

#include "orvex/orvex.h"
#include "widgets/panel_status_bar.h"
#include "app/portena_forms.h"
#include "app/settings.h"
#include "portena_test_support.h"
#include "readersim/virtual_reader.h"

using namespace portena;
using namespace portena_test;

class StartupTest : public QObject {
  Q_OBJECT

  std::unique_ptr<Workspace> work;
  std::unique_ptr<readersim::VirtualReader> reader;
  std::unique_ptr<Guarded> g;
  std::unique_ptr<PortenaForms> forms;

  TfrmAccessRights &main() { return forms->frmAccessRights; }

  void make() {
    forms = std::make_unique<PortenaForms>(g->guard);
    main().findChild<QTimer *>(QStringLiteral("Timer"))->stop();
  }

  // Shows the main window as the event loop does; `in_login` runs inside the modal login window.
  void start(std::function<void()> in_login) {
    main().ReaderLoop();  // the tick that opens the reader
    QVERIFY(finish_step(main()));
    QTimer::singleShot(0, &forms->frmLogin, in_login);
    main().show();
  }
  // Presses LOGOVANJE; returns whether the login window was up alone, the main window not yet on
  // the screen.
  bool logIn() {
    const bool alone = forms->frmLogin.isVisible() &&
                       (main().windowHandle() == nullptr || !main().windowHandle()->isVisible());
    forms->frmLogin.btnLogin->click();
    return alone;
  }
  QStringList selector() {
    QStringList items;
    for (int i = 0; i < main().rights.cboRoom->count(); ++i) items << main().rights.cboRoom->itemText(i);
    return items;
  }

 private Q_SLOTS:
  void init() {
    work = std::make_unique<Workspace>();
    work->createRooms({{12, 1, 4}, {5, 7, 9}});
    reader = std::make_unique<readersim::VirtualReader>();
    reader->reader()->state().stored_keys.keys[5] = kOperatorKey;
    reader->reader()->lay_card(operator_card(0x12, 0x34));
    g = std::make_unique<Guarded>();
  }
  void cleanup() {
    forms.reset();
    ReaderClose();
    reader.reset();
    work.reset();
  }

  void fullStart() {
    work->writeSettings();
    make();
    QCOMPARE(main().objectName(), QStringLiteral("frmAccessRights"));
    QCOMPARE(main().windowTitle(), QStringLiteral("Portena - test desk"));
    QCOMPARE(QApplication::applicationName(), QStringLiteral("Portena"));
    bool alone = false;
    start([&] { alone = logIn(); });
    QVERIFY(alone);
    QVERIFY(g->boxes.shown.isEmpty());
    QVERIFY(g->ended.isEmpty());
    QVERIFY(main().isVisible());
    QVERIFY(!main().testAttribute(Qt::WA_DontShowOnScreen));
    QCOMPARE(main().size(), QSize(769, 365));

    // Presets from the settings: right "3" (position 2), 08:30 to 16:45, weekdays 1 to 5.
    QCOMPARE(main().rights.cboSetRightsNr->currentText(), QStringLiteral("3"));
    QCOMPARE(main().rights.cboSetStartHour->currentText(), QStringLiteral("08"));
    QCOMPARE(main().rights.cboSetStartMinute->currentText(), QStringLiteral("30"));
    QCOMPARE(main().rights.cboSetEndHour->currentText(), QStringLiteral("16"));
    QCOMPARE(main().rights.cboSetEndMinute->currentText(), QStringLiteral("45"));
    QCOMPARE(main().rights.cboSetEndMinute->count(), 60);
    for (int day = 1; day <= 7; ++day) QCOMPARE(main().rights.chkWeekDays[day - 1]->isChecked(), day <= 5);
    QCOMPARE(main().validity.SetStartDate->date(), QDate::currentDate());
    QCOMPARE(main().validity.cboSetStartTimeHour->count(), 24);
    QVERIFY(main().validity.cboSetStartTimeHour->currentIndex() >= 0);
    QVERIFY(main().rights.pnlSetRights->isVisible());

    // The database is open and the selector shows the lowest room with its readers.
    QCOMPARE(selector(), (QStringList{"5", "12"}));
    QCOMPARE(main().rights.txtSetFirstReader->text(), QStringLiteral("7"));
    QCOMPARE(main().rights.txtSetLastReader->text(), QStringLiteral("9"));

    QCOMPARE(main().statusBar().panelText(0), QStringLiteral("CONNECTED"));
    QCOMPARE(main().statusBar().panelText(1), QStringLiteral("CARD ON"));

    // The page buttons switch pages and clear panel 3; panel 2 counts register rows not yet
    // delivered, none once the login's row is in.
    main().SetStatusBarValue(main().statusBar(), 3, QStringLiteral("text"));
    main().findChild<QPushButton *>(QStringLiteral("btnPreviewErase"))->click();
    QVERIFY(main().preview.pnlPreview->isVisible());
    QCOMPARE(main().statusBar().panelText(3), QString());
    main().SetStatusBarValue(main().statusBar(), 3, QStringLiteral("text"));
    main().findChild<QPushButton *>(QStringLiteral("btnSetRightTimeSee"))->click();
    QVERIFY(main().rights.pnlSetRights->isVisible());
    QCOMPARE(main().statusBar().panelText(3), QString());
    QTRY_COMPARE(main().statusBar().panelText(2), QString());
  }

  void noSettingsFile() {
    make();
    QCOMPARE(g->boxes.shown.size(), 1);
    QCOMPARE(g->boxes.shown[0].text, QStringLiteral("Ne postoji konfiguracioni fajl za ovaj program !\n") +
                                         SettingsPlaces().join(QLatin1Char('\n')));
    QVERIFY(g->boxes.shown[0].buttons == MessageBox::Buttons::ContinueOrEnd);
    QCOMPARE(main().windowTitle(), QString());
    // Gone on: every setting is empty, so no operator card matches.
    QVERIFY(main().findChild<QTimer *>(QStringLiteral("Timer")));
    bool tried = false;
    start([&] {
      main().ReaderLoop();
      finish_step(main());
      forms->frmLogin.btnLogin->click();
      tried = forms->frmLogin.isVisible();
      forms->frmLogin.reject();
    });
    QVERIFY(tried);
    QCOMPARE(g->ended, QList<int>{0});
  }

  void endChosenInTheErrorBox() {
    g->boxes.answers = {Answer::End};
    make();
    QCOMPARE(g->ended, QList<int>{1});
    QVERIFY(g->guard.ending());
  }

  // A failing step abandons the rest of the show step; the window shows all the same. Without its
  // database file the login's register row cannot be written either: it waits on the desk, and
  // the status bar counts it.
  void failuresAfterTheLogin_data() {
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("unrecorded");
    QTest::newRow("setting not a number") << "starthour"
                                          << "8h"
                                          << "Podesavanje starthour u settings.xml nije ceo broj" << false;
    QTest::newRow("no such table") << "tableroom"
                                   << "rooms"
                                   << "no such table" << false;
    QTest::newRow("no database file") << "dbpath"
                                      << "missing.db"
                                      << "Ne postoji fajl baze podataka: missing.db" << true;
  }
  void failuresAfterTheLogin() {
    QFETCH(QString, element);
    QFETCH(QString, value);
    QFETCH(QString, error);
    QFETCH(bool, unrecorded);
    work->writeSettings({{element, value}});
    make();
    start([&] { logIn(); });
    QCOMPARE(g->boxes.shown.size(), 1);
    if (unrecorded) QTRY_COMPARE(main().statusBar().panelText(2), QStringLiteral("CEKA: 1"));
    // A database failure is summed up in Serbian; the database's own text is the detail.
    const MessageBox &box = g->boxes.shown.last();
    if (element == "starthour") {
      QCOMPARE(box.text, error);
    } else {
      QVERIFY2(box.text.startsWith(QStringLiteral("Nastala je greska u radu sa bazom podataka.")),
               qPrintable(box.text));
      QVERIFY2(box.detail.contains(error), qPrintable(box.detail));
    }
    QVERIFY(g->ended.isEmpty());
    QVERIFY(main().isVisible());
    QCOMPARE(main().rights.cboRoom->count(), 0);
    QVERIFY(!QFile::exists(work->path("missing.db")));
  }

  void loginClosedWithoutLogin() {
    work->writeSettings();
    make();
    start([&] { forms->frmLogin.reject(); });
    QCOMPARE(g->ended, QList<int>{0});
    QVERIFY(main().testAttribute(Qt::WA_DontShowOnScreen));
    QVERIFY(!forms->DataModule1.SQLConn->Connected());
    QVERIFY(g->boxes.shown.isEmpty());
  }
};

PORTENA_TEST_MAIN(StartupTest)
#include "startup_test.moc"
