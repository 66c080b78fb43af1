// The preview grid against the simulated reader: reading the nine rights, erasing the selected
// one (answered Yes and No), erasing all of them, and a card that leaves mid-way.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "editor_desk.h"
#include "readersim/command_table.h"

using namespace portena;
using namespace portena_test;

namespace {

const QStringList kEmptyRow(13, QString());

// The reader refuses right 4 as a reader does whose card has just left the field.
readersim::Reply card_gone_at_right_4(const readersim::Request &request, readersim::ReaderState &state) {
  if (request.command.p0 == 4) return readersim::Reply::failure(readersim::error_code::kNoCard);
  return readersim::standard_commands().find(0x50)->execute(request, state);
}

}  // namespace

class RightsPreviewTest : public QObject {
  Q_OBJECT

  std::unique_ptr<Desk> desk;
  readersim::AccessRecords written;
  TfrmAccessRights &w() { return desk->window(); }

 private Q_SLOTS:
  void init() {
    desk = std::make_unique<Desk>();
    // Rights 1 to 9: readers r to r + 1 (on the card + 15), 07:00 to 15:00, day r mod 7 + 1.
    written = desk->card();
    for (int r = 1; r <= 9; ++r)
      written.rights[r - 1] = right_bytes(r + 15, r + 16, 420, 900, static_cast<uint8_t>(1 << (r % 7)));
    desk->setCard(written);
    w().btnPreviewEraseClick();
    QVERIFY(operate(w().preview.btnLoadDataFromCard));
    desk->device.reader()->clear_received();
  }
  void cleanup() { desk.reset(); }

  void gridShowsTheCard() {
    const QString m(QChar(0x2713));
    QCOMPARE(desk->row(2), (QStringList{"2", "3", "7", "15", "0", "0", "", "", m, "", "", "", ""}));
    // The day marker is a character the grid's fonts can draw.
    QVERIFY(QFontMetrics(w().preview.stgPreview->font()).inFont(desk->row(2)[8].at(0)));
    QCOMPARE(w().preview.stgPreview->item(2, 0)->text(), QStringLiteral("2"));
    QCOMPARE(w().preview.stgPreview->item(0, 4)->text(), QStringLiteral("KS"));
    QVERIFY(desk->g.boxes.shown.isEmpty());
    QCOMPARE(desk->panel3(), QString());
    QVERIFY(desk->signals().empty());
  }

  // Rows that cannot be read are emptied: the grid never shows an earlier card's rights.
  // The fixed widths grow where their text would be cut: the widest reader number in its column,
  // the longest button text on its button.
  void textsFitTheirWidths() {
    QTableWidget *grid = w().preview.stgPreview;
    const QFontMetrics grid_metrics(grid->font());
    for (int column : {1, 2})
      QVERIFY(grid->columnWidth(column) >= grid_metrics.horizontalAdvance("65520") + 4);
    QVERIFY(grid->columnWidth(1) >= 41);
    QVERIFY(grid->columnWidth(13) >= 21);
    for (QPushButton *button :
         {w().preview.btnLoadDataFromCard, w().preview.btnEraseRights, w().preview.btnEraseAllRights,
          w().preview.btnEditRights, w().preview.btnGetDateTimeValidity})
      QVERIFY2(button->width() >= button->fontMetrics().horizontalAdvance(button->text()) + 4,
               qPrintable(button->text()));
  }

  // A read that reached no card says so: its empty rows are not a card without rights.
  void readWithoutCard() {
    desk->device.reader()->remove_card();
    QVERIFY(operate(w().preview.btnLoadDataFromCard));
    for (int r = 1; r <= 9; ++r) QCOMPARE(desk->row(r), kEmptyRow);
    QCOMPARE(desk->panel3(), QStringLiteral("Nisu procitana prava sa kartice !"));
    QCOMPARE(desk->signals(), (std::vector<readersim::Signal>{{2, 0}}));
    QVERIFY(!w().FunctionOn());
    // "EDIT" on a row that was not read does nothing.
    w().preview.stgPreview->setCurrentCell(3, 1);
    desk->device.reader()->clear_received();
    QVERIFY(operate(w().preview.btnEditRights));
    QVERIFY(desk->commands().empty());

    // The next read that reaches the card clears the failure text.
    desk->device.reader()->lay_card(readersim::parse_card("21:04A1B2C3"));
    desk->setCard(written);
    QVERIFY(operate(w().preview.btnLoadDataFromCard));
    QCOMPARE(desk->row(2).first(), QStringLiteral("2"));
    QCOMPARE(desk->panel3(), QString());
  }

  // An erased right (every byte 0xFF) is an empty row, and "EDIT" on it an empty editor for its
  // number; the card keeps its bytes.
  void erasedRightIsAnEmptyRow() {
    readersim::AccessRecords records = written;
    records.rights[3] = readersim::AccessRecords::erased_rights()[0];
    desk->setCard(records);
    QVERIFY(operate(w().preview.btnLoadDataFromCard));
    QCOMPARE(desk->row(4), kEmptyRow);
    QCOMPARE(desk->row(5).first(), QStringLiteral("5"));
    QCOMPARE(desk->panel3(), QString());
    w().preview.stgPreview->setCurrentCell(4, 1);
    QVERIFY(operate(w().preview.btnEditRights));
    QCOMPARE(w().rights.cboSetRightsNr->currentText(), QStringLiteral("4"));
    QCOMPARE(w().rights.txtSetFirstReader->text(), QString());
    QCOMPARE(w().rights.txtSetLastReader->text(), QString());
    QCOMPARE(w().rights.cboSetStartHour->currentIndex(), -1);
    QCOMPARE(w().rights.cboSetEndMinute->currentIndex(), -1);
    for (const QCheckBox *day : w().rights.chkWeekDays) QVERIFY(!day->isChecked());
    QVERIFY(w().rights.pnlSetRights->isVisible());
    QCOMPARE(desk->card(), records);
    // Nothing to erase there: no question.
    w().btnPreviewEraseClick();
    QVERIFY(operate(w().preview.btnEraseRights));
    QVERIFY(desk->g.boxes.shown.isEmpty());
  }

  // Once the polling step sees no card, or a card of another type, the rights and the period on
  // the preview page are no longer shown as this card's.
  void cardLeavesTheReader() {
    QVERIFY(tick(w()));  // the desk's card came without a step; its data was read since
    readersim::AccessRecords records = written;
    records.validity = {15, 1, 1, 8, 0, 15, 12, 31, 17, 30};
    desk->setCard(records);
    QVERIFY(operate(w().preview.btnLoadDataFromCard));
    QVERIFY(operate(w().preview.btnGetDateTimeValidity));
    const QStringList period{w().preview.txtGetStartDate->text(), w().preview.txtGetEndTime->text()};
    QVERIFY(!period[0].isEmpty());
    QVERIFY(tick(w()));
    QCOMPARE(desk->row(2).first(), QStringLiteral("2"));
    QCOMPARE((QStringList{w().preview.txtGetStartDate->text(), w().preview.txtGetEndTime->text()}), period);

    QCOMPARE(desk->panel3(), QStringLiteral("Procitan je period vazenja !"));
    desk->device.reader()->remove_card();
    QVERIFY(tick(w()));
    QCOMPARE(w().statusBar().panelText(1), QStringLiteral("NO CARD"));
    // The outcome was about the data that has gone with the card.
    QCOMPARE(desk->panel3(), QString());
    for (int r = 1; r <= 9; ++r) QCOMPARE(desk->row(r), kEmptyRow);
    for (QLineEdit *field : {w().preview.txtGetStartDate, w().preview.txtGetEndDate,
                             w().preview.txtGetStartTime, w().preview.txtGetEndTime})
      QCOMPARE(field->text(), QString());
    // The shown right is gone, so nothing can be erased from another card by mistake.
    desk->device.reader()->lay_card(operator_card(0x12, 0x34));
    w().preview.stgPreview->setCurrentCell(2, 1);
    desk->device.reader()->clear_received();
    QVERIFY(operate(w().preview.btnEraseRights));
    QVERIFY(operate(w().preview.btnEditRights));
    QVERIFY(desk->commands().empty());
    QVERIFY2(desk->g.boxes.shown.isEmpty(), qPrintable(desk->g.boxes.shown.value(0).text));

    // Another card, of another type, laid on between two steps.
    QVERIFY(tick(w()));
    QVERIFY(operate(w().preview.btnLoadDataFromCard));
    QCOMPARE(desk->row(1).first(), QString());  // the operator card holds no rights
    desk->device.reader()->lay_card(readersim::parse_card("21:04A1B2C3"));
    desk->setCard(written);
    QVERIFY(tick(w()));
    QVERIFY(operate(w().preview.btnLoadDataFromCard));
    QCOMPARE(desk->row(1).first(), QStringLiteral("1"));
    desk->device.reader()->lay_card(operator_card(0x12, 0x34));
    QVERIFY(tick(w()));
    QCOMPARE(desk->row(1), kEmptyRow);
  }

  // A card of the same type swapped in within one step shows no "NO CARD" step and no change of
  // type: the step tells it by its UID. Only while card data is shown does the step identify the
  // card; a card that stays keeps its data.
  void sameTypeCardSwapped() {
    readersim::AccessRecords records = written;
    records.validity = {15, 1, 1, 8, 0, 15, 12, 31, 17, 30};
    desk->setCard(records);
    QVERIFY(tick(w()));
    QVERIFY(operate(w().preview.btnLoadDataFromCard));
    QVERIFY(operate(w().preview.btnGetDateTimeValidity));
    QVERIFY(!w().preview.txtGetStartDate->text().isEmpty());
    desk->device.reader()->clear_received();
    QVERIFY(tick(w()));
    // Reader type, card type, then the card's UID.
    QCOMPARE(desk->commands(), (std::vector<uint8_t>{0x10, 0x3C, 0x2C}));
    QCOMPARE(desk->row(2).first(), QStringLiteral("2"));
    QVERIFY(!w().preview.txtGetEndTime->text().isEmpty());

    desk->device.reader()->lay_card(readersim::parse_card("21:04D5E6F7"));
    desk->setCard(records);
    QCOMPARE(desk->panel3(), QStringLiteral("Procitan je period vazenja !"));
    QVERIFY(tick(w()));
    QCOMPARE(w().statusBar().panelText(1), QStringLiteral("CARD ON"));
    QCOMPARE(desk->panel3(), QString());
    for (int r = 1; r <= 9; ++r) QCOMPARE(desk->row(r), kEmptyRow);
    for (QLineEdit *field : {w().preview.txtGetStartDate, w().preview.txtGetEndDate,
                             w().preview.txtGetStartTime, w().preview.txtGetEndTime})
      QCOMPARE(field->text(), QString());
    // Nothing is left to erase or load, and the idle desk's step is back to its two commands.
    w().preview.stgPreview->setCurrentCell(2, 1);
    desk->device.reader()->clear_received();
    QVERIFY(operate(w().preview.btnEraseRights));
    QVERIFY(operate(w().preview.btnEditRights));
    QVERIFY(desk->g.boxes.shown.isEmpty());
    QVERIFY(tick(w()));
    QCOMPARE(desk->commands(), (std::vector<uint8_t>{0x10, 0x3C}));

    // The period read from one card never stands beside the rights read from another.
    QVERIFY(operate(w().preview.btnLoadDataFromCard));
    desk->device.reader()->lay_card(readersim::parse_card("21:04A1B2C3"));
    desk->setCard(records);
    QVERIFY(operate(w().preview.btnGetDateTimeValidity));
    QCOMPARE(desk->row(2), kEmptyRow);
    QVERIFY(!w().preview.txtGetStartDate->text().isEmpty());
  }

  void eraseOne() {
    w().preview.stgPreview->setCurrentCell(2, 3);
    desk->g.boxes.answers = {Answer::No};
    QVERIFY(operate(w().preview.btnEraseRights));
    QCOMPARE(desk->g.boxes.shown.size(), 1);
    const MessageBox &question = desk->g.boxes.shown[0];
    QCOMPARE(question.title, QStringLiteral("Brisanje jednog prava"));
    QCOMPARE(question.text, QStringLiteral("Da li zaista zelite da obrisete pravo br: 2 ?\n"));
    QVERIFY(question.icon == MessageBox::Icon::Information);
    QVERIFY(question.buttons == MessageBox::Buttons::YesNo);
    QVERIFY(desk->commands().empty());
    QCOMPARE(desk->card(), written);

    desk->g.boxes.answers = {Answer::Yes};
    QVERIFY(operate(w().preview.btnEraseRights));
    QCOMPARE(desk->commands(), (std::vector<uint8_t>{0x2C, 0x50}));  // the card identified for the register
    QCOMPARE(desk->card().rights[1], readersim::AccessRecords::erased_rights()[0]);
    QCOMPARE(desk->card().rights[2], written.rights[2]);
    QCOMPARE(desk->row(2), kEmptyRow);
    QCOMPARE(w().preview.stgPreview->item(2, 0)->text(), QStringLiteral("2"));
    QCOMPARE(desk->panel3(), QStringLiteral("Odabrano pravo pristupa je obrisano"));
    QCOMPARE(w().rights.txtSetFirstReader->text(), QString());
    QCOMPARE(w().rights.cboSetRightsNr->currentIndex(), -1);
    QVERIFY(desk->signals().empty());
    QVERIFY(!w().FunctionOn());
    // Choosing the room the selector still shows fills its readers again.
    Q_EMIT w().rights.cboRoom->activated(w().rights.cboRoom->currentIndex());
    QCOMPARE(w().rights.txtSetFirstReader->text(), QStringLiteral("1"));
    QCOMPARE(w().rights.txtSetLastReader->text(), QStringLiteral("4"));

    // The row is empty now: no question, nothing sent.
    desk->device.reader()->clear_received();
    QVERIFY(operate(w().preview.btnEraseRights));
    QCOMPARE(desk->g.boxes.shown.size(), 2);
    QVERIFY(desk->commands().empty());
  }

  // A right still on the card keeps its row and the editor its fields.
  void eraseOneFails() {
    w().preview.stgPreview->setCurrentCell(5, 1);
    const QString first = w().rights.txtSetFirstReader->text();
    desk->device.reader()->remove_card();
    desk->g.boxes.answers = {Answer::Yes};
    QVERIFY(operate(w().preview.btnEraseRights));
    QCOMPARE(desk->row(5).first(), QStringLiteral("5"));
    QCOMPARE(w().rights.txtSetFirstReader->text(), first);
    QVERIFY(!first.isEmpty());
    QCOMPARE(desk->panel3(), QStringLiteral("Odabrano pravo pristupa nije obrisano"));
    QVERIFY(!w().FunctionOn());
  }

  void eraseAll() {
    desk->g.boxes.answers = {Answer::No};
    QVERIFY(operate(w().preview.btnEraseAllRights));
    QVERIFY(desk->commands().empty());

    desk->g.boxes.answers = {Answer::Yes};
    QVERIFY(operate(w().preview.btnEraseAllRights));
    QCOMPARE(desk->g.boxes.shown.size(), 2);
    const MessageBox &question = desk->g.boxes.shown[1];
    QCOMPARE(question.title, QStringLiteral("Brisanje svih prava "));
    QCOMPARE(question.text, QStringLiteral("Da li zaista zelite da obrisete sva unesena portena ?"));
    QVERIFY(question.icon == MessageBox::Icon::Question);
    QVERIFY(question.buttons == MessageBox::Buttons::YesNo);
    QCOMPARE(desk->card().rights, readersim::AccessRecords::erased_rights());
    for (int r = 1; r <= 9; ++r) QCOMPARE(desk->row(r), kEmptyRow);
    QCOMPARE(desk->panel3(), QStringLiteral("Obrisana su sva portena"));
    QCOMPARE(desk->signals(), (std::vector<readersim::Signal>{{4, 0}}));
    // Erasing leaves the editor alone.
    QVERIFY(!w().rights.txtSetFirstReader->text().isEmpty());
    QVERIFY(!w().FunctionOn());
  }

  void eraseAllStopsAtTheFirstFailure() {
    desk->device.reader()->commands().add(0x50, card_gone_at_right_4);
    desk->g.boxes.answers = {Answer::Yes};
    QVERIFY(operate(w().preview.btnEraseAllRights));
    QCOMPARE(desk->g.boxes.shown.size(), 2);
    const MessageBox &error = desk->g.boxes.shown[1];
    QCOMPARE(error.title, QStringLiteral("Brisanje svih prava"));
    QCOMPARE(error.text, QStringLiteral("Nastala je greska u brisanju portena !"));
    QVERIFY(error.icon == MessageBox::Icon::Error);
    QVERIFY(error.buttons == MessageBox::Buttons::Ok);
    // Rights 1 to 3 erased; nothing was tried after right 4.
    QCOMPARE(desk->commands(), (std::vector<uint8_t>{0x2C, 0x50, 0x50, 0x50, 0x50, 0x26}));  // then the light
    for (int r = 1; r <= 9; ++r) {
      QCOMPARE(desk->card().rights[r - 1],
               r <= 3 ? readersim::AccessRecords::erased_rights()[0] : written.rights[r - 1]);
      QCOMPARE(desk->row(r) == kEmptyRow, r <= 3);
    }
    QCOMPARE(desk->panel3(), QStringLiteral("Nisu obrisana sva portena !"));
    QCOMPARE(desk->signals(), (std::vector<readersim::Signal>{{2, 0}}));
    QVERIFY(!w().FunctionOn());
  }

  // Another card of the same type laid on while the question waits, before a polling step sees it:
  // neither erase touches it, and the page no longer shows the first card's rights.
  void swappedCardIsNotErased_data() {
    QTest::addColumn<bool>("all");
    QTest::newRow("one right") << false;
    QTest::newRow("all rights") << true;
  }
  void swappedCardIsNotErased() {
    QFETCH(bool, all);
    desk->device.reader()->lay_card(readersim::parse_card("21:04D5E6F7"));
    desk->setCard(written);
    w().preview.stgPreview->setCurrentCell(2, 1);
    desk->g.boxes.answers = {Answer::Yes};
    QVERIFY(operate(all ? w().preview.btnEraseAllRights : w().preview.btnEraseRights));
    QCOMPARE(desk->card().rights, written.rights);
    QCOMPARE(desk->commands(), (std::vector<uint8_t>{0x2C, 0x26}));  // the card's UID, then the light
    QCOMPARE(desk->panel3(),
             QStringLiteral("Prikazana prava nisu sa kartice na citacu - nista nije obrisano"));
    for (int r = 1; r <= 9; ++r) QCOMPARE(desk->row(r), kEmptyRow);
  }

  // The question is answered after the card has been taken off: the failure shows in panel 3 too,
  // and the success text of an earlier operation does not stay.
  void eraseAllWithoutCard() {
    w().SetStatusBarValue(w().statusBar(), 3, QStringLiteral("Obrisana su sva portena"));
    desk->device.reader()->remove_card();
    desk->g.boxes.answers = {Answer::Yes};
    QVERIFY(operate(w().preview.btnEraseAllRights));
    QCOMPARE(desk->g.boxes.shown.size(), 2);
    QCOMPARE(desk->panel3(), QStringLiteral("Nisu obrisana sva portena !"));
  }
};

PORTENA_TEST_MAIN(RightsPreviewTest)
#include "rights_preview_test.moc"
