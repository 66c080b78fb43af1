// The operator's login: block 64 of the card on the simulated reader, read with key slot 5.
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <memory>

#include "register/card_register.h"
#include "login/login_window.h"
#include "orvex/orvex.h"
#include "portena_test_support.h"
#include "readersim/virtual_reader.h"
#include "register/register_recorder.h"
#include "database/sql_components.h"

using namespace portena;
using namespace portena_test;

// Each test gets a new simulated reader, guard and login window from init. The window runs its
// reader work through the lambda built there, synchronously, so the outcome of a click can be
// checked as soon as click() returns.
class LoginTest : public QObject {
  Q_OBJECT

  std::unique_ptr<readersim::VirtualReader> reader;
  std::unique_ptr<Guarded> g;
  std::unique_ptr<TfrmLogin> login;
  // The admin-card setting that the window reads through its callback. 4660 is 0x1234, the number
  // of the card that layCard(0x12, 0x34) lays on.
  QString adminCard = QStringLiteral("4660");
  // While set, the run_on_reader lambda in init calls the refusal instead of the attempt's work.
  bool busy = false;
  // Returned by the window's connected callback; it is cleared together with ReaderClose to play a
  // reader that is not open.
  bool connected = true;

  void layCard(uint8_t high, uint8_t low) { reader->reader()->lay_card(operator_card(high, low)); }
  QString info() const { return login->pnlLoginInfo->text(); }

 private Q_SLOTS:
  void init() {
    reader = std::make_unique<readersim::VirtualReader>();
    // The operator key goes into slot 5 before each test; the "wrong key" case overwrites it to
    // show that block 64 can then not be read.
    reader->reader()->state().stored_keys.keys[5] = kOperatorKey;
    g = std::make_unique<Guarded>();
    adminCard = QStringLiteral("4660");
    busy = false;
    connected = true;
    // The attempt's reader calls run at once, on this thread.
    const auto run_on_reader = [this](CardWork work, const std::function<void()> &refused) {
      if (busy) return refused();
      ReaderCalls calls;
      // The work gets a fresh ReaderCalls, and its result is passed to the guard.
      g->guard.guard(work(calls));
    };
    login = std::make_unique<TfrmLogin>(g->guard, run_on_reader, [this] { return connected; },
                                        [this] { return adminCard; });
    // Attempts need an open reader; cleanup closes it again after the window has been destroyed.
    QCOMPARE(ReaderOpen(), VEL_OK);
  }
  void cleanup() {
    login.reset();
    ReaderClose();
    reader.reset();
  }

  void window() {
    QCOMPARE(login->objectName(), QStringLiteral("frmLogin"));
    QCOMPARE(login->windowTitle(), QStringLiteral("- Logovanje -"));
    QCOMPARE(login->size(), QSize(316, 147));
    QVERIFY(!(login->windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!(login->windowFlags() & Qt::WindowSystemMenuHint));
    QCOMPARE(login->btnLogin->text(), QStringLiteral("LOGOVANJE"));
    QCOMPARE(info(), QString());
  }

  // The card number is high * 256 + low, and the setting is compared as a number. For example,
  // 0x12 0x34 is 4660, which matches "004660". Swapped bytes give 0x3412 = 13330 and are refused.
  // 0xFF 0xFF gives 65535, the largest value two bytes can hold.
  void cardNumber_data() {
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("low");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("operator card") << 0x12 << 0x34 << "4660" << true;
    QTest::newRow("setting with leading zeros") << 0x12 << 0x34 << "004660" << true;
    QTest::newRow("bytes swapped") << 0x34 << 0x12 << "4660" << false;
    QTest::newRow("equal bytes") << 0x11 << 0x11 << "4369" << true;
    QTest::newRow("other card") << 0x00 << 0x01 << "4660" << false;
    QTest::newRow("highest number") << 0xFF << 0xFF << "65535" << true;
  }
  void cardNumber() {
    QFETCH(int, high);
    QFETCH(int, low);
    QFETCH(QString, setting);
    QFETCH(bool, accepted);
    adminCard = setting;
    layCard(static_cast<uint8_t>(high), static_cast<uint8_t>(low));
    QSignalSpy spy(login.get(), &QDialog::accepted);
    login->btnLogin->click();
    QCOMPARE(spy.size(), accepted ? 1 : 0);
    QCOMPARE(info(), accepted ? QString() : QStringLiteral("LOGOVANJE NIJE USPELO !"));
    // Neither a wrong card nor a right one brings up a message box; a refusal shows only in the
    // info panel.
    QVERIFY(g->boxes.shown.isEmpty());
  }

  // A refused attempt leaves the window usable, and the next click with the right card is
  // accepted.
  void wrongCardThenTheRightOne() {
    QSignalSpy spy(login.get(), &QDialog::accepted);
    layCard(0x00, 0x07);
    login->btnLogin->click();
    QCOMPARE(info(), QStringLiteral("LOGOVANJE NIJE USPELO !"));
    layCard(0x12, 0x34);
    login->btnLogin->click();
    QCOMPARE(spy.size(), 1);
  }

  // No card, a reader that is not open, a key slot that does not open sector 16, the reader taken
  // by another operation: the attempt ends saying why in the window, and may be repeated.
  void attemptsThatCannotRead_data() {
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("said");
    QTest::newRow("no card") << "no card"
                             << "KARTICA NIJE PROCITANA !";
    QTest::newRow("reader not open") << "closed"
                                     << "CITAC NIJE POVEZAN !";
    QTest::newRow("wrong key in slot 5") << "wrong key"
                                         << "KARTICA NIJE PROCITANA !";
    QTest::newRow("reader taken") << "busy"
                                          << "CITAC JE ZAUZET, POKUSAJTE PONOVO";
    QTest::newRow("reader being opened") << "opening"
                                         << "CITAC NIJE POVEZAN !";
  }
  void attemptsThatCannotRead() {
    QFETCH(QString, situation);
    QFETCH(QString, said);
    if (situation != "no card") layCard(0x12, 0x34);
    // "opening" is both not connected and busy. The data expect CITAC NIJE POVEZAN, so the
    // connection check wins over the busy refusal.
    if (situation == "closed" || situation == "opening") {
      ReaderClose();
      connected = false;
    }
    if (situation == "wrong key")
      reader->reader()->state().stored_keys.keys[5] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    busy = situation == "busy" || situation == "opening";
    reader->reader()->clear_received();
    QSignalSpy spy(login.get(), &QDialog::accepted);
    login->btnLogin->click();
    QCOMPARE(spy.size(), 0);
    QCOMPARE(info(), said);
    QVERIFY(g->boxes.shown.isEmpty());
    if (busy) QVERIFY(reader->reader()->received().empty());

    // Each situation is undone, and the same window must then accept. This shows that a failed
    // attempt leaves nothing behind that would block a retry.
    busy = false;
    connected = true;
    if (situation == "closed" || situation == "opening") QCOMPARE(ReaderOpen(), VEL_OK);
    if (situation == "wrong key") reader->reader()->state().stored_keys.keys[5] = kOperatorKey;
    if (situation == "no card") layCard(0x12, 0x34);
    login->btnLogin->click();
    QCOMPARE(spy.size(), 1);
  }

  // The window has no close box; Escape, which closes a dialog, does nothing here either.
  void escapeDoesNothing() {
    QSignalSpy rejected(login.get(), &QDialog::rejected);
    login->show();
    QVERIFY(QTest::qWaitForWindowExposed(login.get()));
    QTest::keyClick(login.get(), Qt::Key_Escape);
    // Escape is sent both to the dialog and to the focused button, so that neither path rejects
    // it.
    QTest::keyClick(login->btnLogin, Qt::Key_Escape);
    QCOMPARE(rejected.size(), 0);
    QVERIFY(login->isVisible());
    login->hide();
  }

  // Return presses LOGOVANJE: the operator lays the card on and presses the key the hand expects.
  void returnLogsIn() {
    layCard(0x12, 0x34);
    QSignalSpy accepted(login.get(), &QDialog::accepted);
    login->show();
    QVERIFY(QTest::qWaitForWindowExposed(login.get()));
    QTest::keyClick(login.get(), Qt::Key_Return);
    QCOMPARE(accepted.size(), 1);
  }

  // No card matches a setting that is not a number: the error box says why, and the register
  // keeps the attempt as refused.
  void settingThatIsNotANumber() {
    Workspace work;
    work.createRooms({});
    DatabaseTarget target;
    target.path = work.path("rooms.db");
    target.table = QStringLiteral("sobe");
    // The recorder writes the register to the sobe table of rooms.db, spooling through spool.db;
    // login keeps each attempt through it.
    RegisterRecorder recorder;
    recorder.setTarget(target, work.path("spool.db"));
    login->setRecorder(&recorder);
    adminCard = QStringLiteral("12x");
    layCard(0x12, 0x34);
    QSignalSpy spy(login.get(), &QDialog::accepted);
    login->btnLogin->click();
    QCOMPARE(spy.size(), 0);
    QCOMPARE(g->boxes.shown.size(), 1);
    QCOMPARE(g->boxes.shown[0].text, QStringLiteral("Podesavanje admincard u settings.xml nije ceo broj"));
    // The recorder's writer has its own queue; the test waits until nothing is waiting before it
    // reads the table.
    QTRY_COMPARE(recorder.writer().waiting(), 0);

    SqlConnection connection(nullptr);
    connection.setTarget(target);
    connection.Open();
    const QList<RegisterRow> rows = card_register::select(connection, RegisterFilter{});
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].outcome, QStringLiteral("ODBIJENO"));
    // A refused attempt still records the card that was presented, here 0x1234.
    QCOMPARE(rows[0].operator_card.toInt(), 0x1234);
  }
};

PORTENA_TEST_MAIN(LoginTest)
#include "login_test.moc"
