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
    QVERIFY(operate(w().rights.btnSetRights));

    QCOMPARE(desk->card().rights[2],
             (std::array<uint8_t, 9>{0x10, 0x00, 0x13, 0x00, 0xE0, 0x01, 0xDE, 0x03, 0x1F}));
    QCOMPARE(desk->panel3(), QStringLiteral("Upisana su prava vazenja !"));
    QCOMPARE(desk->signals(), (std::vector<readersim::Signal>{{4, 0}}));
    QVERIFY(!w().FunctionOn());

    QVERIFY(operate(w().preview.btnLoadDataFromCard));
    const QString m(kMarker);
    // PS start hour, KS end hour, PM start minute, KM end minute.
    QCOMPARE(desk->row(3), (QStringList{"1", "4", "8", "16", "0", "30", m, m, m, m, m, "", ""}));
    // An erased right (every byte 0xFF) is an empty row.
    QCOMPARE(desk->row(1), QStringList(13, QString()));

    w().ClearAllSetEdit();
    w().btnPreviewEraseClick();
    w().preview.stgPreview->setCurrentCell(3, 2);
    QCOMPARE(w().SelectedRow(), uint8_t{3});
    QVERIFY(operate(w().preview.btnEditRights));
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
    QVERIFY(operate(w().preview.btnLoadDataFromCard));
    w().preview.stgPreview->setCurrentCell(2, 1);
    QVERIFY(operate(w().preview.btnEditRights));
    QCOMPARE(editor(w()), (QStringList{"2", "-12", "-15", "23", "59", "00", "00", "x-----x"}));
    QVERIFY(operate(w().rights.btnSetRights));
    QCOMPARE(desk->card().rights[1], records.rights[1]);

    w().preview.stgPreview->setCurrentCell(1, 1);
    QVERIFY(operate(w().preview.btnEditRights));
    QCOMPARE(editor(w()), (QStringList{"1", "", "", "", "", "", "", "-------"}));
  }

  // A right that cannot be read into the editor says so; the editor keeps what it held.
  void editWithoutCard() {
    QVERIFY(operate(w().preview.btnLoadDataFromCard));
    w().preview.stgPreview->setCurrentCell(1, 1);
    const QStringList before = editor(w());
    desk->device.reader()->remove_card();
    QVERIFY(operate(w().preview.btnEditRights));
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
    QVERIFY(operate(w().rights.btnSetRights));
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
    QVERIFY(operate(w().rights.btnSetRights));
    QCOMPARE(desk->panel3(), QStringLiteral("Nisu upisana prava vazenja !"));
    QCOMPARE(desk->signals(), (std::vector<readersim::Signal>{{2, 0}}));
    QVERIFY(!w().FunctionOn());
  }

  // Another desk gave room 12 other readers after this desk showed it: nothing is written, the
  // fields show the room as it is now and panel 3 says why; the next click writes the new range.
  void roomChangedByAnotherDesk() {
    w().rights.cboRoom->setCurrentText(QStringLiteral("12"));
    set_window(w(), QStringLiteral("3"), 8, 0, 16, 30, 5);
    const readersim::AccessRecords before = desk->card();
    desk->work.changeRooms(QStringLiteral("UPDATE sobe SET PrviCitac = 70, ZadnjiCitac = 75 WHERE BrojSobe = 12"));
    QVERIFY(operate(w().rights.btnSetRights));
    QVERIFY(desk->commands().empty());
    QCOMPARE(desk->card().rights, before.rights);
    QCOMPARE(w().rights.txtSetFirstReader->text(), QStringLiteral("70"));
    QCOMPARE(w().rights.txtSetLastReader->text(), QStringLiteral("75"));
    QCOMPARE(desk->panel3(), QStringLiteral("Soba je izmenjena - prava nisu upisana !"));

    QVERIFY(operate(w().rights.btnSetRights));
    QCOMPARE(desk->panel3(), QStringLiteral("Upisana su prava vazenja !"));
    QCOMPARE(desk->card().rights[2][0], uint8_t{85});

    // A room deleted meanwhile leaves the selector; the lowest room is shown with its readers.
    desk->work.changeRooms(QStringLiteral("DELETE FROM sobe WHERE BrojSobe = 12"));
    QVERIFY(operate(w().rights.btnSetRights));
    QCOMPARE(desk->panel3(), QStringLiteral("Soba je izmenjena - prava nisu upisana !"));
    QCOMPARE(w().rights.cboRoom->currentText(), QStringLiteral("14"));
    QCOMPARE(w().rights.txtSetFirstReader->text(), QStringLiteral("5"));
    QCOMPARE(desk->card().rights[2][0], uint8_t{85});
  }

  // The room is looked up again off the event thread: while another connection holds the rooms
  // database locked, the click returns at once, and the lookup waits for the lock and then sees
  // the change made under it.
  void roomLookupWaitsOffTheEventThread() {
    w().rights.cboRoom->setCurrentText(QStringLiteral("12"));
    set_window(w(), QStringLiteral("3"), 8, 0, 16, 30, 5);
    const readersim::AccessRecords before = desk->card();
    {
      LockedDatabase other(desk->work.path("rooms.db"),
                           QStringLiteral("UPDATE sobe SET PrviCitac = 70, ZadnjiCitac = 75 WHERE BrojSobe = 12"));
      QVERIFY(other.made());
      w().rights.btnSetRights->click();
      QVERIFY(w().FunctionOn());
      QVERIFY(other.commit());
    }
    QVERIFY(finish_operation(w()));
    QCOMPARE(desk->panel3(), QStringLiteral("Soba je izmenjena - prava nisu upisana !"));
    QVERIFY(desk->commands().empty());
    QCOMPARE(desk->card().rights, before.rights);
    QCOMPARE(w().rights.txtSetFirstReader->text(), QStringLiteral("70"));
  }

  // A range loaded from a card's right (EDIT) is the card's own: it is written without a look at
  // the room the selector still shows.
  void editedRangeIsNotTheRooms() {
    readersim::AccessRecords records = desk->card();
    records.rights[1] = right_bytes(100, 110, 480, 990, 0x1F);
    desk->setCard(records);
    w().rights.cboRoom->setCurrentText(QStringLiteral("12"));
    QVERIFY(operate(w().preview.btnLoadDataFromCard));
    w().preview.stgPreview->setCurrentCell(2, 1);
    QVERIFY(operate(w().preview.btnEditRights));
    desk->work.changeRooms(QStringLiteral("UPDATE sobe SET PrviCitac = 70 WHERE BrojSobe = 12"));
    QVERIFY(operate(w().rights.btnSetRights));
    QCOMPARE(desk->panel3(), QStringLiteral("Upisana su prava vazenja !"));
    QCOMPARE(w().rights.txtSetFirstReader->text(), QStringLiteral("85"));
  }

  // The rooms cannot be read again (the table is gone): the selector is empty, and so are the
  // reader fields, so that no range of the room shown before can be written under no room.
  void emptyRoomSelectorLeavesNoRange() {
    w().rights.cboRoom->setCurrentText(QStringLiteral("12"));
    QCOMPARE(w().rights.txtSetFirstReader->text(), QStringLiteral("1"));
    desk->work.changeRooms(QStringLiteral("ALTER TABLE sobe RENAME TO sobe_old"));
    desk->g.guard.guard([&] { w().RoomReload(); });
    QCOMPARE(desk->g.boxes.shown.size(), 1);  // the database's error
    QCOMPARE(w().rights.cboRoom->currentIndex(), -1);
    QVERIFY(w().rights.txtSetFirstReader->text().isEmpty());
    QVERIFY(w().rights.txtSetLastReader->text().isEmpty());
    set_window(w(), QStringLiteral("3"), 8, 0, 16, 30, 5);
    QVERIFY(operate(w().rights.btnSetRights));
    QCOMPARE(desk->g.boxes.shown.last().title, QStringLiteral("GRESKA !"));
    QVERIFY(desk->commands().empty());
  }

  // While another card operation runs, every card operation, reading the period included, does
  // nothing at all and leaves the flags as they are. While a polling step runs, the first click
  // waits for the step's end with every card button disabled, and nothing reaches the reader yet.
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
    QVERIFY(operate(w().preview.btnLoadDataFromCard));
    const QStringList before = editor(w());
    desk->device.reader()->clear_received();
    pollingStep ? w().SetReaderOn(true) : w().SetFunctionOn(true);
    desk->g.boxes.answers = {Answer::Yes, Answer::Yes};
    for (QPushButton *button :
         {w().rights.btnSetRights, w().preview.btnLoadDataFromCard, w().preview.btnEraseRights,
          w().preview.btnEraseAllRights, w().validity.btnSetDateAndTimes, w().preview.btnGetDateTimeValidity}) {
      button->click();
      QCOMPARE(button->isEnabled(), !pollingStep);
    }
    w().btnPreviewEraseClick();
    w().preview.btnEditRights->click();
    // "EDIT" still brings the editor to the front when it may be clicked.
    QCOMPARE(w().rights.pnlSetRights->isVisible(), !pollingStep);
    QVERIFY(desk->commands().empty());
    QVERIFY(desk->g.boxes.shown.isEmpty());
    QCOMPARE(editor(w()), before);
    QCOMPARE(w().FunctionOn(), !pollingStep);
    QCOMPARE(w().ReaderOn(), pollingStep);
    if (pollingStep) QCOMPARE(desk->panel3(), kCardBusyText);
  }
};

PORTENA_TEST_MAIN(RightsEditorTest)
#include "rights_editor_test.moc"
