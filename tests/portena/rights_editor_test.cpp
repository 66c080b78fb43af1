// The rights editor against the simulated reader: writing a right for a room, loading one back
// with "EDIT", the input-error box, the reader range the card can hold, the busy-flag rule.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

#include "card_editors/card_operation.h"
#include "editor_desk.h"

using namespace portena;
using namespace portena_test;

namespace {

const QChar kMarker(0x2713);

void set_window(TfrmAccessRights &w, const QString &right, int start_hour, int start_minute, int end_hour,
                int end_minute, int days) {
  w.rights.cboSetRightsNr->setCurrentText(right);
  w.rights.cboSetStartHour->setCurrentIndex(start_hour);
  w.rights.cboSetStartMinute->setCurrentIndex(start_minute);
  w.rights.cboSetEndHour->setCurrentIndex(end_hour);
  w.rights.cboSetEndMinute->setCurrentIndex(end_minute);
  for (int day = 1; day <= 7; ++day) w.rights.chkWeekDays[day - 1]->setChecked(day <= days);
}

QStringList editor(TfrmAccessRights &w) {
  QStringList fields{w.rights.cboSetRightsNr->currentText(),    w.rights.txtSetFirstReader->text(),
                     w.rights.txtSetLastReader->text(),         w.rights.cboSetStartHour->currentText(),
                     w.rights.cboSetStartMinute->currentText(), w.rights.cboSetEndHour->currentText(),
                     w.rights.cboSetEndMinute->currentText()};
  QString days;
  for (QCheckBox *box : w.rights.chkWeekDays) days += box->isChecked() ? QLatin1Char('x') : QLatin1Char('-');
  return fields << days;
}

}  // namespace

class RightsEditorTest : public QObject {
  Q_OBJECT

  std::unique_ptr<Desk> desk;
  TfrmAccessRights &w() { return desk->window(); }

 private Q_SLOTS:
  void init() { desk = std::make_unique<Desk>(); }
  void cleanup() { desk.reset(); }

  // Right 3 for room 12 (readers 1 to 4), 08:00 to 16:30, days 1 to 5: onto the card, back into
  // the grid, back into the editor.
  void writeReadAndEdit() {
    w().rights.cboRoom->setCurrentText(QStringLiteral("12"));
    QCOMPARE(w().rights.txtSetFirstReader->text(), QStringLiteral("1"));
    set_window(w(), QStringLiteral("3"), 8, 0, 16, 30, 5);
    w().rights.btnSetRights->click();

    QCOMPARE(desk->card().rights[2],
             (std::array<uint8_t, 9>{0x10, 0x00, 0x13, 0x00, 0xE0, 0x01, 0xDE, 0x03, 0x1F}));
    QCOMPARE(desk->panel3(), QStringLiteral("Upisana su prava vazenja !"));
    QCOMPARE(desk->signals(), (std::vector<readersim::Signal>{{4, 0}}));
    QVERIFY(!w().FunctionOn());

    w().preview.btnLoadDataFromCard->click();
    const QString m(kMarker);
    // PS start hour, KS end hour, PM start minute, KM end minute.
    QCOMPARE(desk->row(3), (QStringList{"1", "4", "8", "16", "0", "30", m, m, m, m, m, "", ""}));
    // An erased right (every byte 0xFF) is an empty row.
    QCOMPARE(desk->row(1), QStringList(13, QString()));

    w().ClearAllSetEdit();
    w().btnPreviewEraseClick();
    w().preview.stgPreview->setCurrentCell(3, 2);
    QCOMPARE(w().SelectedRow(), uint8_t{3});
    w().preview.btnEditRights->click();
    QCOMPARE(editor(w()), (QStringList{"3", "1", "4", "08", "00", "16", "30", "xxxxx--"}));
    QVERIFY(w().rights.pnlSetRights->isVisible());
    // The room selector is left alone.
    QCOMPARE(w().rights.cboRoom->currentText(), QStringLiteral("12"));
  }

  // A reader below 15 on the card shows negative and goes back unchanged; an erased right loads as
  // an empty editor for its number.
  void editShowsWhatTheCardHolds() {
    readersim::AccessRecords records = desk->card();
    records.rights[1] = {0x03, 0x00, 0x00, 0x00, 0x9F, 0x05, 0x00, 0x00, 0x41};  // 3, 0, 23:59, 00:00
    desk->setCard(records);
    w().preview.btnLoadDataFromCard->click();
    w().preview.stgPreview->setCurrentCell(2, 1);
    w().preview.btnEditRights->click();
    QCOMPARE(editor(w()), (QStringList{"2", "-12", "-15", "23", "59", "00", "00", "x-----x"}));
    w().rights.btnSetRights->click();
    QCOMPARE(desk->card().rights[1], records.rights[1]);

    w().preview.stgPreview->setCurrentCell(1, 1);
    w().preview.btnEditRights->click();
    QCOMPARE(editor(w()), (QStringList{"1", "", "", "", "", "", "", "-------"}));
  }

  // A right that cannot be read into the editor says so; the editor keeps what it held.
  void editWithoutCard() {
    w().preview.btnLoadDataFromCard->click();
    w().preview.stgPreview->setCurrentCell(1, 1);
    const QStringList before = editor(w());
    desk->device.reader()->remove_card();
    w().preview.btnEditRights->click();
    QCOMPARE(desk->panel3(), QStringLiteral("Pravo nije procitano sa kartice !"));
    QCOMPARE(desk->signals(), (std::vector<readersim::Signal>{{2, 0}}));
    QCOMPARE(editor(w()).mid(1), before.mid(1));
    QCOMPARE(editor(w()).first(), QStringLiteral("1"));
  }

  // Nothing reaches the card and the status bar stays as it was; the card value of a reader
  // must fit 16 bits (shown value + 15 from 0 to 65535).
  void fieldsRefused_data() {
    QTest::addColumn<QString>("right");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QList<int>>("onCard");  // first and last as the card holds them; empty: refused
    QTest::newRow("no room") << "3"
                             << ""
                             << "" << QList<int>{};
    QTest::newRow("no right number") << ""
                                     << "1"
                                     << "4" << QList<int>{};
    QTest::newRow("first reader 65521") << "3"
                                        << "65521"
                                        << "65521" << QList<int>{};
    QTest::newRow("last reader -16") << "3"
                                     << "1"
                                     << "-16" << QList<int>{};
    QTest::newRow("not a number") << "3"
                                  << "1x"
                                  << "4" << QList<int>{};
    QTest::newRow("highest reader") << "3"
                                    << "65520"
                                    << "65520" << QList<int>{0xFFFF, 0xFFFF};
    QTest::newRow("lowest reader") << "3"
                                   << "-15"
                                   << " 0 " << QList<int>{0, 15};
  }
  void fieldsRefused() {
    QFETCH(QString, right);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QList<int>, onCard);
    set_window(w(), right, 8, 0, 16, 30, 5);
    if (right.isEmpty()) w().rights.cboSetRightsNr->setCurrentIndex(-1);
    w().rights.txtSetFirstReader->setText(first);
    w().rights.txtSetLastReader->setText(last);
    w().SetStatusBarValue(w().statusBar(), 3, QStringLiteral("before"));
    w().rights.btnSetRights->click();
    QVERIFY(!w().FunctionOn());
    if (!onCard.isEmpty()) {
      const auto right3 = desk->card().rights[2];
      QCOMPARE((QList<int>{right3[0] | right3[1] << 8, right3[2] | right3[3] << 8}), onCard);
      QVERIFY(desk->g.boxes.shown.isEmpty());
      return;
    }
    QCOMPARE(desk->g.boxes.shown.size(), 1);
    QCOMPARE(desk->g.boxes.shown[0].title, QStringLiteral("GRESKA !"));
    QCOMPARE(desk->g.boxes.shown[0].text,
             QStringLiteral("Morate popuniti polja odgovarajucim vrednostima !"));
    QVERIFY(desk->g.boxes.shown[0].icon == MessageBox::Icon::Error);
    QVERIFY(desk->g.boxes.shown[0].buttons == MessageBox::Buttons::Ok);
    QVERIFY(desk->commands().empty());
    QCOMPARE(desk->panel3(), QStringLiteral("before"));
    QVERIFY(desk->signals().empty());
  }

  void writeRefusedWithoutCard() {
    w().rights.cboRoom->setCurrentText(QStringLiteral("14"));
    desk->device.reader()->remove_card();
    w().rights.btnSetRights->click();
    QCOMPARE(desk->panel3(), QStringLiteral("Nisu upisana prava vazenja !"));
    QCOMPARE(desk->signals(), (std::vector<readersim::Signal>{{2, 0}}));
    QVERIFY(!w().FunctionOn());
  }

  // While a polling step or another card operation runs, every card operation does nothing at all
  // and leaves the flags as they are; reading the period ignores a card operation.
  void busyFlagRule_data() {
    QTest::addColumn<bool>("pollingStep");
    QTest::newRow("card operation running") << false;
    QTest::newRow("polling step running") << true;
  }
  void busyFlagRule() {
    QFETCH(bool, pollingStep);
    readersim::AccessRecords records = desk->card();
    records.validity = {15, 1, 1, 8, 0, 15, 12, 31, 17, 30};
    desk->setCard(records);
    w().preview.btnLoadDataFromCard->click();
    const QStringList before = editor(w());
    desk->device.reader()->clear_received();
    pollingStep ? w().SetReaderOn(true) : w().SetFunctionOn(true);
    desk->g.boxes.answers = {Answer::Yes, Answer::Yes};
    for (QPushButton *button :
         {w().rights.btnSetRights, w().preview.btnLoadDataFromCard, w().preview.btnEraseRights,
          w().preview.btnEraseAllRights, w().validity.btnSetDateAndTimes}) {
      button->click();
    }
    w().btnPreviewEraseClick();
    w().preview.btnEditRights->click();
    // "EDIT" still brings the editor to the front.
    QVERIFY(w().rights.pnlSetRights->isVisible());
    QVERIFY(desk->commands().empty());
    QVERIFY(desk->g.boxes.shown.isEmpty());
    QCOMPARE(editor(w()), before);
    QCOMPARE(w().FunctionOn(), !pollingStep);
    QCOMPARE(w().ReaderOn(), pollingStep);

    // Reading the period waits only for a polling step, which may be opening the reader on a
    // thread of its own.
    w().preview.btnGetDateTimeValidity->click();
    if (pollingStep) {
      QVERIFY(desk->commands().empty());
      return;
    }
    // The card identified, the read, then the light.
    QCOMPARE(desk->commands(), (std::vector<uint8_t>{0x2C, 0x53, 0x26}));
    QCOMPARE(desk->panel3(), QStringLiteral("Procitan je period vazenja !"));
  }
};

PORTENA_TEST_MAIN(RightsEditorTest)
#include "rights_editor_test.moc"
