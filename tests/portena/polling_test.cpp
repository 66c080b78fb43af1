// The polling step against the simulated reader: panel texts for a reader absent, plugged in,
// unplugged while open, a card laid on and taken off, and no step while a card operation runs.
#include <QPushButton>
#include <QTimer>
#include <memory>

#include "main_window/access_rights_window.h"
#include "orvex/orvex.h"
#include "widgets/panel_status_bar.h"
#include "portena_test_support.h"
#include "readersim/virtual_reader.h"

using namespace portena;
using namespace portena_test;

class PollingTest : public QObject {
  Q_OBJECT

  std::unique_ptr<Workspace> work;
  std::unique_ptr<Guarded> g;
  std::unique_ptr<TfrmAccessRights> window;

  QString panel(int i) const { return window->statusBar().panelText(i); }
  QStringList panels() const { return {panel(0), panel(1), panel(2), panel(3)}; }

 private Q_SLOTS:
  void init() {
    work = std::make_unique<Workspace>();
    work->writeSettings();
    g = std::make_unique<Guarded>();
    window = std::make_unique<TfrmAccessRights>(g->guard);
    // The tests run the steps themselves, one at a time.
    window->findChild<QTimer *>(QStringLiteral("Timer"))->stop();
  }
  void cleanup() {
    window.reset();
    ReaderClose();
  }

  void timerTicksEvery800msFromTheStart() {
    Guarded other;
    TfrmAccessRights fresh(other.guard);
    auto *timer = fresh.findChild<QTimer *>(QStringLiteral("Timer"));
    QVERIFY(timer);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 800);
  }

  void readerAbsentThenPluggedIn() {
    QVERIFY(tick(*window));
    QCOMPARE(panels(), (QStringList{"NOT CONNECTED", "", "", ""}));
    QVERIFY(!window->Connected());

    readersim::VirtualReader reader;
    QVERIFY(tick(*window));
    // Opened, checked and asked for a card in the same step.
    QCOMPARE(panels(), (QStringList{"CONNECTED", "NO CARD", "", ""}));
    QVERIFY(window->Connected());
    QVERIFY(!window->ReaderOn());
  }

  void cardOnAndOff() {
    readersim::VirtualReader reader;
    QVERIFY(tick(*window));
    reader.reader()->lay_card(readersim::parse_card("21:04A1B2C3"));
    reader.reader()->clear_received();
    QVERIFY(tick(*window));
    QCOMPARE(panel(1), QStringLiteral("CARD ON"));
    // An open reader costs two commands a step: the reader-type check, then the card-type query.
    QCOMPARE(reader.reader()->received().size(), std::size_t{2});
    reader.reader()->remove_card();
    QVERIFY(tick(*window));
    QCOMPARE(panels(), (QStringList{"CONNECTED", "NO CARD", "", ""}));
  }

  void unpluggedWhileOpen() {
    readersim::VirtualReader reader;
    reader.reader()->lay_card(readersim::parse_card("21:04A1B2C3"));
    QVERIFY(tick(*window));
    QCOMPARE(panel(1), QStringLiteral("CARD ON"));
    reader.unplug();
    QVERIFY(tick(*window));
    // The step notices the loss and closes the reader; the panels wait for the next step.
    QVERIFY(!window->Connected());
    QCOMPARE(panels(), (QStringList{"CONNECTED", "CARD ON", "", ""}));
    QVERIFY(tick(*window));
    // Without a reader nothing is known of a card.
    QCOMPARE(panels(), (QStringList{"NOT CONNECTED", "", "", ""}));
    reader.plug();
    QVERIFY(tick(*window));
    QCOMPARE(panels(), (QStringList{"CONNECTED", "CARD ON", "", ""}));
  }

  void noStepWhileACardOperationRuns() {
    readersim::VirtualReader reader;
    QVERIFY(tick(*window));
    window->SetFunctionOn(true);
    reader.reader()->lay_card(readersim::parse_card("21:04A1B2C3"));
    reader.reader()->clear_received();
    QVERIFY(tick(*window));
    QCOMPARE(panels(), (QStringList{"CONNECTED", "NO CARD", "", ""}));
    QVERIFY(reader.reader()->received().empty());
    window->SetFunctionOn(false);
    QVERIFY(tick(*window));
    QCOMPARE(panel(1), QStringLiteral("CARD ON"));
  }

  // A reader that is silent from the start keeps the opening busy for seconds of time-outs; one
  // that falls silent once open holds the step's first call for its time-out (a serial line waits
  // it out; the in-process reader answers a time-out at once). Either way the step runs off the
  // event thread: the window goes on handling events meanwhile, and keeps every call to the reader
  // out until the step has ended. A card button clicked meanwhile waits for the step's end; it then
  // finds the reader closed and fails at once, without a command on the line.
  void silentReaderDoesNotHoldTheWindow_data() {
    QTest::addColumn<bool>("open_first");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("silent from the start")
        << false << QStringList{"NOT CONNECTED", "", "", "Nisu procitana prava sa kartice !"};
    // The step closes the reader and leaves the panels to the next one.
    QTest::newRow("falls silent once open")
        << true << QStringList{"CONNECTED", "CARD ON", "", "Nisu procitana prava sa kartice !"};
  }
  void silentReaderDoesNotHoldTheWindow() {
    QFETCH(bool, open_first);
    QFETCH(QStringList, after);
    readersim::VirtualReader reader;
    reader.reader()->lay_card(readersim::parse_card("21:04A1B2C3"));
    if (open_first) {
      QVERIFY(tick(*window));
      QVERIFY(window->Connected());
    }
    reader.reader()->faults().silence(readersim::Times::kAlways);
    bool handled_meanwhile = false;
    QTimer::singleShot(0, window.get(), [&] { handled_meanwhile = window->ReaderOn(); });
    window->TimerTimer();
    QVERIFY(window->ReaderOn());
    QVERIFY(QTest::qWaitFor([&] { return handled_meanwhile; }, 1000));

    reader.reader()->clear_received();
    window->btnPreviewEraseClick();
    window->preview.btnLoadDataFromCard->click();
    window->preview.btnGetDateTimeValidity->click();
    QVERIFY(finish_step(*window));
    QVERIFY(finish_operation(*window));
    QCOMPARE(panels(), after);
    // Only the step's own commands reached the reader: no right, no period was asked for.
    for (const auto &received : reader.reader()->received())
      QVERIFY(received.frame[1] != 0x2C && received.frame[1] != 0x51 && received.frame[1] != 0x53);
    QVERIFY(!window->Connected());
  }

  // The real timer drives the same step: no call of ours, the panel follows the reader.
  void timerDrivesTheStep() {
    readersim::VirtualReader reader;
    window->findChild<QTimer *>(QStringLiteral("Timer"))->start();
    QTRY_COMPARE_WITH_TIMEOUT(panel(0), QStringLiteral("CONNECTED"), 5000);
  }
};

PORTENA_TEST_MAIN(PollingTest)
#include "polling_test.moc"
