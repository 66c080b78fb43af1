// Card operations run off the event thread: the window stays free while the reader works, the card
// buttons wait, panel 3 says that the card is being worked on; an operation stops at its first link
// failure; a click during a polling step runs when the step ends.
#include <QPushButton>
#include <QTableWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <atomic>
#include <chrono>
#include <thread>

#include "editor_desk.h"
#include "readersim/command_table.h"
#include "register/register_window.h"

using namespace portena;
using namespace portena_test;

namespace {

// Commands held by the gate wait until the test opens it (5 s at most, so that a window that waits
// for the reader on its own thread fails the test instead of hanging it).
std::atomic<bool> gate_open{true};
std::atomic<bool> gate_reached{false};

readersim::Reply gated(const readersim::Request &request, readersim::ReaderState &state) {
  gate_reached = true;
  for (int waited = 0; !gate_open && waited < 500; ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return readersim::standard_commands().find(request.command.code)->execute(request, state);
}

void hold(readersim::Reader &reader, uint8_t code) {
  gate_open = false;
  gate_reached = false;
  reader.commands().add(code, gated, readersim::standard_commands().find(code)->acknowledge);
}

// The reader falls silent after it has answered the command whose first parameter is this one.
readersim::Reader *silenced_reader = nullptr;
std::atomic<int> silent_after{0};

readersim::Reply answer_then_fall_silent(const readersim::Request &request, readersim::ReaderState &state) {
  if (request.command.p0 == silent_after) silenced_reader->faults().silence(readersim::Times::kAlways);
  return readersim::standard_commands().find(request.command.code)->execute(request, state);
}

}  // namespace

class CardOperationTest : public QObject {
  Q_OBJECT

  std::unique_ptr<Desk> desk;
  TfrmAccessRights &w() { return desk->window(); }
  QList<QPushButton *> cardButtons() {
    return {w().rights.btnSetRights,         w().validity.btnSetDateAndTimes, w().preview.btnLoadDataFromCard,
            w().preview.btnEraseRights,      w().preview.btnEraseAllRights,   w().preview.btnEditRights,
            w().preview.btnGetDateTimeValidity};
  }
  QPushButton *button(const QString &name) { return w().findChild<QPushButton *>(name); }

 private Q_SLOTS:
  void init() {
    desk = std::make_unique<Desk>();
    readersim::AccessRecords records = desk->card();
    records.rights[1] = right_bytes(16, 19, 480, 990, 0x1F);
    records.validity = {15, 1, 1, 8, 0, 15, 12, 31, 17, 30};
    desk->setCard(records);
    w().rights.cboRoom->setCurrentText(QStringLiteral("12"));
    QVERIFY(operate(w().preview.btnLoadDataFromCard));
    w().preview.stgPreview->setCurrentCell(2, 1);
    desk->device.reader()->clear_received();
  }
  void cleanup() {
    gate_open = true;
    desk.reset();
  }

  // The click returns while the reader is still at work: the window handles events meanwhile, with
  // every card button disabled and panel 3 saying so; the outcome shows when the reader is done.
  void operationLeavesTheWindowFree_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("held");  // the command the reader holds
    QTest::addColumn<QString>("outcome");
    QTest::newRow("POSTAVI PRAVA") << "btnSetRights" << 0x2C << "Upisana su prava vazenja !";
    QTest::newRow("POSTAVI VREMENA") << "btnSetDateAndTimes" << 0x2C << "Upisana su vremena vazenja !";
    QTest::newRow("PROCITAJ PRAVA") << "btnLoadDataFromCard" << 0x51 << "";
    QTest::newRow("EDIT") << "btnEditRights" << 0x51 << "";
    QTest::newRow("BRISANJE PRAVA") << "btnEraseRights" << 0x2C << "Odabrano pravo pristupa je obrisano";
    QTest::newRow("BRISANJE SVIH PRAVA") << "btnEraseAllRights" << 0x2C << "Obrisana su sva portena";
    QTest::newRow("PERIOD VAZENJA") << "btnGetDateTimeValidity" << 0x53 << "Procitan je period vazenja !";
  }
  void operationLeavesTheWindowFree() {
    QFETCH(QString, button);
    QFETCH(int, held);
    QFETCH(QString, outcome);
    desk->g.boxes.answers = {Answer::Yes};
    hold(*desk->device.reader(), static_cast<uint8_t>(held));
    this->button(button)->click();
    QVERIFY(QTest::qWaitFor([] { return gate_reached.load(); }, 5000));
    QVERIFY(w().FunctionOn());
    QCOMPARE(desk->panel3(), kCardBusyText);
    for (QPushButton *card_button : cardButtons()) QVERIFY(!card_button->isEnabled());
    // A tick meanwhile starts no polling step: the operation holds the reader.
    w().TimerTimer();
    QVERIFY(!w().ReaderOn());

    gate_open = true;
    QVERIFY(finish_operation(w()));
    QCOMPARE(desk->panel3(), outcome);
    for (QPushButton *card_button : cardButtons()) QVERIFY(card_button->isEnabled());
  }

  // A reader that falls silent mid-operation fails the call that found it silent; the calls after it
  // are not sent, so the operation costs one time-out. What was done before stays shown.
  void stopsAtTheFirstLinkFailure_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("code");       // the command after which the reader falls silent ...
    QTest::addColumn<int>("after");      // ... with this first parameter (0: silent from the start)
    QTest::addColumn<QByteArray>("sent");  // every command the reader received
    QTest::addColumn<QString>("outcome");
    QTest::newRow("nine rights read") << "btnLoadDataFromCard" << 0x51 << 3
                                      << QByteArray("\x2C\x51\x51\x51\x51") << "Nisu procitana prava sa kartice !";
    QTest::newRow("all rights erased") << "btnEraseAllRights" << 0x50 << 2
                                       << QByteArray("\x2C\x50\x50\x50") << "Nisu obrisana sva portena !";
    QTest::newRow("right written") << "btnSetRights" << 0x2C << 0 << QByteArray("\x2C")
                                   << "Nisu upisana prava vazenja !";
    QTest::newRow("period written") << "btnSetDateAndTimes" << 0x2C << 0 << QByteArray("\x2C")
                                    << "Nisu upisana vremena vazenja !";
    QTest::newRow("period read") << "btnGetDateTimeValidity" << 0x2C << 0 << QByteArray("\x2C")
                                 << "Period vazenja nije procitan !";
  }
  void stopsAtTheFirstLinkFailure() {
    QFETCH(QString, button);
    QFETCH(int, code);
    QFETCH(int, after);
    QFETCH(QByteArray, sent);
    QFETCH(QString, outcome);
    readersim::Reader &reader = *desk->device.reader();
    if (after == 0) {
      reader.faults().silence(readersim::Times::kAlways);
    } else {
      silenced_reader = &reader;
      silent_after = after;
      reader.commands().add(static_cast<uint8_t>(code), answer_then_fall_silent,
                            readersim::standard_commands().find(static_cast<uint8_t>(code))->acknowledge);
    }
    desk->g.boxes.answers = {Answer::Yes};
    QVERIFY(operate(this->button(button)));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(desk->commands().data()),
                        static_cast<qsizetype>(desk->commands().size())),
             sent);
    QCOMPARE(desk->panel3(), outcome);
    if (button == QLatin1String("btnLoadDataFromCard")) {
      // Rights 1 to 3 came before the silence; right 2 is the card's only one.
      QCOMPARE(desk->row(2).mid(0, 2), (QStringList{"1", "4"}));
      QVERIFY(desk->row(4).join(QString()).isEmpty());
    }
  }

  // A click that lands while a polling step talks to the reader is not lost: it runs as soon as the
  // step has ended, and only then reaches the reader.
  void clickDuringAPollingStepRunsAfterIt() {
    readersim::Reader &reader = *desk->device.reader();
    hold(reader, 0x10);  // the step's reader-type check
    w().ReaderLoop();
    QVERIFY(QTest::qWaitFor([] { return gate_reached.load(); }, 5000));
    w().preview.btnLoadDataFromCard->click();
    QCOMPARE(desk->panel3(), kCardBusyText);
    for (QPushButton *card_button : cardButtons()) QVERIFY(!card_button->isEnabled());
    gate_open = true;
    QVERIFY(finish_operation(w()));
    // The step's two commands, then the operation's.
    const std::vector<uint8_t> sent = desk->commands();
    QCOMPARE(std::vector<uint8_t>(sent.begin(), sent.begin() + 3), (std::vector<uint8_t>{0x10, 0x3C, 0x2C}));
    QCOMPARE(std::count(sent.begin(), sent.end(), 0x51), 9);
    QCOMPARE(desk->panel3(), QString());
    for (QPushButton *card_button : cardButtons()) QVERIFY(card_button->isEnabled());
  }

  // The login's reader calls run off the event thread too, as a card operation: its button waits
  // meanwhile, and no polling step starts.
  void loginLeavesTheWindowFree() {
    QPushButton *login = desk->forms->frmLogin.btnLogin;
    hold(*desk->device.reader(), 0x2C);
    login->click();
    QVERIFY(QTest::qWaitFor([] { return gate_reached.load(); }, 5000));
    QVERIFY(w().FunctionOn());
    QVERIFY(!login->isEnabled());
    gate_open = true;
    QVERIFY(finish_operation(w()));
    QVERIFY(login->isEnabled());
    // The card identified, then its block 64 read; the operator card lies elsewhere, so the attempt fails.
    QCOMPARE(desk->commands().size(), std::size_t{2});
    QCOMPARE(desk->forms->frmLogin.pnlLoginInfo->text(), QStringLiteral("KARTICA NIJE PROCITANA !"));
  }

  // DNEVNIK's "KARTICA NA CITACU" asks the reader on the reader thread: the click returns before
  // the reader has answered, with the button waiting; the card's rows are listed when it has. A
  // click during a polling step waits for the step's end.
  void registerAsksTheReaderOffTheEventThread() {
    TfrmRegister &log = w().registerWindow();
    desk->device.reader()->lay_card(readersim::parse_card("21:0A0B0C0D"));
    hold(*desk->device.reader(), 0x2C);
    log.btnCardOnReader->click();
    QVERIFY(QTest::qWaitFor([] { return gate_reached.load(); }, 5000));
    QVERIFY(w().FunctionOn());
    QVERIFY(!log.btnCardOnReader->isEnabled());
    QCOMPARE(log.txtCard->text(), QString());
    gate_open = true;
    QVERIFY(finish_operation(w()));
    QCOMPARE(log.txtCard->text(), QStringLiteral("0A0B0C0D"));
    QVERIFY(log.btnCardOnReader->isEnabled());

    log.txtCard->clear();
    desk->device.reader()->lay_card(readersim::parse_card("21:01020304"));
    hold(*desk->device.reader(), 0x10);  // the step's reader-type check
    w().ReaderLoop();
    QVERIFY(QTest::qWaitFor([] { return gate_reached.load(); }, 5000));
    log.btnCardOnReader->click();
    QVERIFY(!log.btnCardOnReader->isEnabled());
    gate_open = true;
    QVERIFY(QTest::qWaitFor([&] { return log.btnCardOnReader->isEnabled(); }, 5000));
    QVERIFY(finish_operation(w()));
    QCOMPARE(log.txtCard->text(), QStringLiteral("01020304"));
  }

  // LOGOVANJE pressed during a polling step is attempted when the step ends, not refused.
  void loginDuringAPollingStepRunsAfterIt() {
    QPushButton *login = desk->forms->frmLogin.btnLogin;
    hold(*desk->device.reader(), 0x10);  // the step's reader-type check
    w().ReaderLoop();
    QVERIFY(QTest::qWaitFor([] { return gate_reached.load(); }, 5000));
    login->click();
    QVERIFY(!login->isEnabled());
    gate_open = true;
    QVERIFY(QTest::qWaitFor([&] { return login->isEnabled(); }, 10000));
    QVERIFY(finish_operation(w()));
    // The step's commands, then the attempt's: the card identified and its block 64 read.
    const std::vector<uint8_t> sent = desk->commands();
    QCOMPARE(sent.front(), uint8_t{0x10});
    QCOMPARE(std::vector<uint8_t>(sent.end() - 2, sent.end()), (std::vector<uint8_t>{0x2C, 0x16}));
    QCOMPARE(desk->forms->frmLogin.pnlLoginInfo->text(), QStringLiteral("KARTICA NIJE PROCITANA !"));
  }

  // The texts these operations bring to panel 3 fit it whole at the window's default size.
  void newTextsFitPanel3() {
    auto *panel = w().statusBar().findChild<QLabel *>(w().statusBar().objectName() + QStringLiteral("Panel3"));
    QVERIFY(panel);
    for (const QString &text : {kCardBusyText, QStringLiteral("Soba je izmenjena - prava nisu upisana !")})
      QVERIFY2(panel->fontMetrics().horizontalAdvance(text) + 2 * panel->margin() + 4 <= panel->contentsRect().width(),
               qPrintable(text));
  }

  // A queued click that starts nothing (the selected row holds no right) gives the window back as it was.
  void queuedClickThatStartsNothing() {
    w().ClearCardData();  // no card data that the polling step could take away with its outcome
    w().SetStatusBarValue(w().statusBar(), 3, QStringLiteral("Obrisana su sva portena"));
    w().preview.stgPreview->setCurrentCell(5, 1);
    hold(*desk->device.reader(), 0x10);
    w().ReaderLoop();
    QVERIFY(QTest::qWaitFor([] { return gate_reached.load(); }, 5000));
    w().preview.btnEraseRights->click();
    gate_open = true;
    QVERIFY(finish_operation(w()));
    QCOMPARE(desk->panel3(), QStringLiteral("Obrisana su sva portena"));
    QVERIFY(desk->g.boxes.shown.isEmpty());
    for (QPushButton *card_button : cardButtons()) QVERIFY(card_button->isEnabled());
  }
};

PORTENA_TEST_MAIN(CardOperationTest)
#include "card_operation_test.moc"
