// Every message readable, every key where the hand expects it: panel 3 at the main window's size,
// the questions' default answer, and the card register window's filter, columns and CSV dialog.
#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableWidget>

#include "editor_desk.h"
#include "register/register_window.h"

using namespace portena;
using namespace portena_test;

namespace {

// Every text the program's sources put into panel 3 of the main window: the literals of each call
// that sets that panel, wherever in the program it is made.
QStringList panel3_texts() {
  static const QRegularExpression kCall(
      QStringLiteral("(?:SetStatusBarValue\\(\\*stbStatBar,\\s*3,|ShowOutcome\\()([^;]*);"));
  static const QRegularExpression kLiteral(QStringLiteral("QStringLiteral\\(\"((?:[^\"\\\\]|\\\\.)*)\"\\)"));
  QStringList texts;
  QDirIterator files(QStringLiteral(PORTENA_SOURCE_DIR "/src"), {QStringLiteral("*.cpp")}, QDir::Files,
                     QDirIterator::Subdirectories);
  while (files.hasNext()) {
    QFile file(files.next());
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QString source = QString::fromUtf8(file.readAll());
    for (const QRegularExpressionMatch &call : kCall.globalMatch(source))
      for (const QRegularExpressionMatch &literal : kLiteral.globalMatch(call.captured(1)))
        texts << literal.captured(1);
  }
  texts.removeDuplicates();
  return texts;
}

// Answers the modal box that comes up next with a key, as the operator's hand would.
void press_in_next_box(Qt::Key key) {
  QTimer::singleShot(0, [key] {
    QWidget *box = QApplication::activeModalWidget();
    if (box != nullptr) QTest::keyClick(box, key);
  });
}

}  // namespace

class ReadableTest : public QObject {
  Q_OBJECT

  std::unique_ptr<Desk> desk;
  TfrmAccessRights &w() { return desk->window(); }
  TfrmRegister &dnevnik() { return w().registerWindow(); }

 private Q_SLOTS:
  void init() { desk = std::make_unique<Desk>(); }
  void cleanup() { desk.reset(); }

  // At the main window's fixed size, panel 3 shows each of its texts whole, in its own font; also
  // an outcome followed by the note that its register row was not written.
  void panel3ShowsWholeTexts() {
    QStringList texts = panel3_texts();
    // The outcomes of the operations that write a register row, and the notes put after them.
    const QStringList recorded = {"Upisana su prava vazenja !",          "Nisu upisana prava vazenja !",
                                  "Odabrano pravo pristupa je obrisano", "Odabrano pravo pristupa nije obrisano",
                                  "Obrisana su sva portena",             "Nisu obrisana sva portena !",
                                  "Upisana su vremena vazenja !",        "Nisu upisana vremena vazenja !"};
    const QStringList notes = {"NIJE ZAPISANO U DNEVNIK !", "BICE ZAPISANO U DNEVNIK"};
    for (const QString &outcome : recorded) {
      QVERIFY2(texts.contains(outcome), qPrintable(outcome));
      for (const QString &note : notes) texts << outcome + QStringLiteral(" - ") + note;
    }
    // The sources were found, with the outcomes of the rights and validity editors among them.
    QVERIFY2(texts.contains(QStringLiteral("Upisana su vremena vazenja !")), qPrintable(texts.join('|')));
    QVERIFY(texts.size() >= 10);
    auto *panel = w().findChild<QLabel *>(QStringLiteral("stbStatBarPanel3"));
    QVERIFY(panel != nullptr);
    const int room = panel->contentsRect().width() - 2 * panel->margin() - panel->indent();
    for (const QString &text : texts) {
      panel->setText(text);
      const int needed = panel->fontMetrics().horizontalAdvance(text);
      QVERIFY2(needed <= room, qPrintable(QStringLiteral("\"%1\" needs %2 pixels, panel 3 has %3")
                                               .arg(text).arg(needed).arg(room)));
    }
  }

  // Panels 0 to 2 show their texts whole too: the reader's state, the card's, and how many register
  // rows wait on the desk (four digits' worth).
  void statePanelsShowWholeTexts() {
    const QList<QPair<int, QStringList>> panels = {
        {0, {QStringLiteral("CONNECTED"), QStringLiteral("NOT CONNECTED")}},
        {1, {QStringLiteral("CARD ON"), QStringLiteral("NO CARD")}},
        {2, {WaitingRowsText(8888)}}};
    for (const auto &[number, texts] : panels) {
      auto *panel = w().findChild<QLabel *>(QStringLiteral("stbStatBarPanel%1").arg(number));
      QVERIFY(panel != nullptr);
      const int room = panel->contentsRect().width() - 2 * panel->margin() - panel->indent();
      for (const QString &text : texts) {
        const int needed = panel->fontMetrics().horizontalAdvance(text);
        QVERIFY2(needed <= room, qPrintable(QStringLiteral("\"%1\" needs %2 pixels, panel %3 has %4")
                                                 .arg(text).arg(needed).arg(number).arg(room)));
      }
    }
  }

  // A question that erases or deletes is answered "Ne" by Return and by Escape.
  void questionsDefaultToNe() {
    WidgetMessageBoxes boxes;
    const MessageBox question{QStringLiteral("Brisanje "), QStringLiteral("Da li zaista zelite?"),
                              MessageBox::Icon::Question, MessageBox::Buttons::YesNo};
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
      press_in_next_box(key);
      QCOMPARE(boxes.ask(&w(), question), Answer::No);
    }
  }

  // A room filter that is not a number is said beside the field; no error box, no end of the program
  // offered, and the list stays as it was.
  void roomTypoSaidInline() {
    QVERIFY(delivered(w()));
    dnevnik().show();
    QVERIFY(register_read(dnevnik()));
    const int listed = dnevnik().listed().size();
    QVERIFY(listed > 0);  // the login's row
    dnevnik().txtRoom->setText(QStringLiteral("1O1"));
    dnevnik().btnShow->click();
    QVERIFY(register_read(dnevnik()));
    QVERIFY2(desk->g.boxes.shown.isEmpty(), qPrintable(desk->g.boxes.shown.value(0).text));
    QCOMPARE(dnevnik().lblRoomError->text(), QStringLiteral("Soba mora biti broj !"));
    QVERIFY(dnevnik().lblRoomError->isVisible());
    QCOMPARE(dnevnik().listed().size(), listed);
    dnevnik().txtRoom->setText(QStringLiteral("12"));
    dnevnik().btnShow->click();
    QVERIFY(register_read(dnevnik()));
    QCOMPARE(dnevnik().lblRoomError->text(), QString());
    QVERIFY(desk->g.boxes.shown.isEmpty());
    dnevnik().hide();
  }

  // DNEVNIK reads the register off the event thread: while another connection holds the database
  // locked, showing it returns at once with PRIKAZI waiting, and the read then lists what was
  // committed under the lock, with no error.
  void registerReadWaitsOffTheEventThread() {
    QVERIFY(delivered(w()));
    {
      LockedDatabase other(desk->work.path("rooms.db"), QStringLiteral("UPDATE dnevnik SET pult = 'PULT-2'"));
      QVERIFY(other.made());
      dnevnik().show();
      QVERIFY(!dnevnik().btnShow->isEnabled());
      QVERIFY(other.commit());
    }
    QVERIFY(register_read(dnevnik()));
    QVERIFY2(desk->g.boxes.shown.isEmpty(), qPrintable(desk->g.boxes.shown.value(0).text));
    QVERIFY(!dnevnik().listed().isEmpty());
    QCOMPARE(dnevnik().listed().first().desk, QStringLiteral("PULT-2"));
    dnevnik().hide();
  }

  // At its default size the register window shows every column whole, without scrolling sideways,
  // with rows of every kind of operation listed.
  void registerColumnsFit() {
    QVERIFY(operate(w().rights.btnSetRights));
    QVERIFY(operate(w().validity.btnSetDateAndTimes));
    QVERIFY(delivered(w()));
    dnevnik().show();
    QVERIFY(register_read(dnevnik()));
    QVERIFY(QTest::qWaitForWindowExposed(&dnevnik()));
    QVERIFY(dnevnik().listed().size() >= 3);
    QTableWidget *grid = dnevnik().stgRegister;
    int total = 0;
    for (int c = 0; c < grid->columnCount(); ++c) {
      const int wanted = std::max(static_cast<QAbstractItemView *>(grid)->sizeHintForColumn(c), grid->horizontalHeader()->sectionSizeHint(c));
      QVERIFY2(grid->columnWidth(c) >= wanted, qPrintable(QStringLiteral("column %1").arg(c)));
      total += grid->columnWidth(c);
    }
    QVERIFY2(total <= grid->viewport()->width(),
             qPrintable(QStringLiteral("%1 of %2 pixels").arg(total).arg(grid->viewport()->width())));
    QTRY_VERIFY(!grid->horizontalScrollBar()->isVisible());  // once the layout has taken the rows in
    dnevnik().hide();
  }

  // The CSV save dialog speaks the program's language, and replacing a file is asked first.
  void csvDialogInSerbian() {
    QFileDialog dialog;
    prepare_csv_dialog(dialog);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.show();
    QStringList buttons;
    for (QAbstractButton *button : dialog.findChild<QDialogButtonBox *>()->buttons()) buttons << button->text();
    buttons.sort();
    QCOMPARE(buttons, (QStringList{"Odustani", "Sacuvaj"}));
    QStringList labels;
    for (QLabel *label : dialog.findChildren<QLabel *>()) labels << label->text();
    QVERIFY2(labels.contains(QStringLiteral("Ime fajla:")), qPrintable(labels.join('|')));
    QVERIFY2(labels.contains(QStringLiteral("Vrsta fajla:")), qPrintable(labels.join('|')));
    QVERIFY(dialog.testOption(QFileDialog::DontConfirmOverwrite));
    dialog.reject();
  }
};

PORTENA_TEST_MAIN(ReadableTest)
#include "readable_test.moc"
