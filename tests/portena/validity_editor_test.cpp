// The period of validity against the simulated reader: written from the validity editor, read
// back onto the preview page, and the dates the card cannot hold.
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

#include "editor_desk.h"
#include "app/locale_formats.h"

using namespace portena;
using namespace portena_test;

using Validity = std::array<uint8_t, 10>;
Q_DECLARE_METATYPE(Validity)

namespace {

void set_period(TfrmAccessRights &w, QDate begin, int begin_hour, int begin_minute, QDate end, int end_hour,
                int end_minute) {
  w.validity.SetStartDate->setDate(begin);
  w.validity.SetEndDate->setDate(end);
  w.validity.cboSetStartTimeHour->setCurrentIndex(begin_hour);
  w.validity.cboSetStartTimeMin->setCurrentIndex(begin_minute);
  w.validity.cboSetEndTimeHour->setCurrentIndex(end_hour);
  w.validity.cboSetEndTimeMin->setCurrentIndex(end_minute);
}

}  // namespace

class ValidityEditorTest : public QObject {
  Q_OBJECT

  std::unique_ptr<Desk> desk;
  TfrmAccessRights &w() { return desk->window(); }
  QStringList shown() {
    return {w().preview.txtGetStartDate->text(), w().preview.txtGetEndDate->text(),
            w().preview.txtGetStartTime->text(), w().preview.txtGetEndTime->text()};
  }

 private Q_SLOTS:
  void init() { desk = std::make_unique<Desk>(); }
  void cleanup() { desk.reset(); }

  void startsToday() {
    QCOMPARE(w().validity.SetStartDate->date(), QDate::currentDate());
    QCOMPARE(w().validity.SetEndDate->date(), QDate::currentDate());
    QCOMPARE(w().validity.cboSetStartTimeHour->currentIndex(),
             w().validity.cboSetEndTimeHour->currentIndex());
    QVERIFY(w().validity.cboSetStartTimeHour->currentIndex() >= 0);
  }

  // A two-digit year typed by the operator is read within the hundred years from 1941.
  void twoDigitYearTyped_data() {
    QTest::addColumn<QString>("typed");  // day, month, year with "." for the system's separator
    QTest::addColumn<QDate>("date");
    QTest::newRow("27") << "31.12.27" << QDate(2027, 12, 31);
    QTest::newRow("40") << "15.06.40" << QDate(2040, 6, 15);
    QTest::newRow("41") << "01.01.41" << QDate(1941, 1, 1);
    QTest::newRow("four digits") << "02.03.2031" << QDate(2031, 3, 2);
  }
  void twoDigitYearTyped() {
    QFETCH(QString, typed);
    QFETCH(QDate, date);
    QDateEdit *picker = w().validity.SetEndDate;
    // The text as the operator left it in the field, read as the field reads it when it loses the
    // focus or Return is pressed.
    picker->findChild<QLineEdit *>()->setText(QString(typed).replace(QLatin1Char('.'), date_separator()));
    picker->interpretText();
    QCOMPARE(picker->date(), date);
  }

  // As the operator types it: a double-click on the year, two digits, then Return or Tab (or a
  // click elsewhere); the picker keeps the year typed instead of going back to the one it showed.
  void twoDigitYearKeyed_data() {
    QTest::addColumn<QString>("digits");
    QTest::addColumn<int>("end");  // the key that ends the typing; 0: the focus moves away
    QTest::addColumn<int>("year");
    QTest::newRow("27 Return") << "27" << int(Qt::Key_Return) << 2027;
    QTest::newRow("27 Tab") << "27" << int(Qt::Key_Tab) << 2027;
    QTest::newRow("40 Enter") << "40" << int(Qt::Key_Enter) << 2040;
    QTest::newRow("41 Return") << "41" << int(Qt::Key_Return) << 1941;
    QTest::newRow("99 focus away") << "99" << 0 << 1999;
    QTest::newRow("2031 Return") << "2031" << int(Qt::Key_Return) << 2031;
  }
  void twoDigitYearKeyed() {
    QFETCH(QString, digits);
    QFETCH(int, end);
    QFETCH(int, year);
    w().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w()));
    QDateEdit *picker = w().validity.SetStartDate;
    picker->setDate(QDate(2026, 3, 14));
    picker->setFocus();
    QLineEdit *field = picker->findChild<QLineEdit *>();
    const QString text = field->text();
    const QPoint on_year(field->fontMetrics().horizontalAdvance(text.left(text.size() - 2)) + 4,
                         field->height() / 2);
    QTest::mouseDClick(field, Qt::LeftButton, {}, on_year);
    QTest::keyClicks(picker, digits);
    if (end != 0)
      QTest::keyClick(picker, Qt::Key(end));
    else
      w().validity.cboSetStartTimeHour->setFocus();
    QCOMPARE(picker->date(), QDate(year, 3, 14));
  }

  void writeAndReadBack() {
    set_period(w(), QDate(2015, 1, 1), 8, 0, QDate(2015, 12, 31), 17, 30);
    QVERIFY(operate(w().validity.btnSetDateAndTimes));
    QCOMPARE(desk->card().validity, (Validity{15, 1, 1, 8, 0, 15, 12, 31, 17, 30}));
    QCOMPARE(desk->panel3(), QStringLiteral("Upisana su vremena vazenja !"));
    QCOMPARE(desk->signals(), (std::vector<readersim::Signal>{{4, 0}}));
    QVERIFY(!w().FunctionOn());

    QVERIFY(operate(w().preview.btnGetDateTimeValidity));
    QCOMPARE(w().preview.txtGetStartDate->text().split(date_separator()), (QStringList{"01", "01", "2015"}));
    QCOMPARE(w().preview.txtGetEndDate->text().split(date_separator()), (QStringList{"31", "12", "2015"}));
    QCOMPARE(w().preview.txtGetStartTime->text().split(time_separator()), (QStringList{"08", "00", "00"}));
    QCOMPARE(w().preview.txtGetEndTime->text().split(time_separator()), (QStringList{"17", "30", "00"}));
    QCOMPARE(desk->panel3(), QStringLiteral("Procitan je period vazenja !"));
    QCOMPARE(desk->signals(), (std::vector<readersim::Signal>{{4, 0}, {4, 0}}));
    QVERIFY(desk->g.boxes.shown.isEmpty());
  }

  // On one day the end time may lie before the begin time; 2255 is the last year the card holds.
  void accepted_data() {
    QTest::addColumn<QDate>("begin");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<Validity>("onCard");
    QTest::newRow("same day, end before begin")
        << QDate(2024, 2, 29) << QDate(2024, 2, 29) << Validity{24, 2, 29, 17, 30, 24, 2, 29, 8, 0};
    QTest::newRow("first and last year")
        << QDate(2000, 1, 1) << QDate(2255, 12, 31) << Validity{0, 1, 1, 17, 30, 255, 12, 31, 8, 0};
  }
  void accepted() {
    QFETCH(QDate, begin);
    QFETCH(QDate, end);
    QFETCH(Validity, onCard);
    set_period(w(), begin, 17, 30, end, 8, 0);
    QVERIFY(operate(w().validity.btnSetDateAndTimes));
    QCOMPARE(desk->card().validity, onCard);
    QVERIFY(desk->g.boxes.shown.isEmpty());
  }

  // The "GRESKA !" box, nothing sent, the busy flag cleared. A year outside 2000 to 2255 would
  // otherwise wrap in the year byte; a picker showing "NULL" holds no date at all.
  void dateRefused_data() {
    QTest::addColumn<QDate>("begin");
    QTest::addColumn<QDate>("end");
    const QDate null(100, 1, 1);
    QTest::newRow("begin a day after end") << QDate(2015, 6, 2) << QDate(2015, 6, 1);
    QTest::newRow("begin year 1999") << QDate(1999, 12, 31) << QDate(2015, 6, 1);
    QTest::newRow("end year 2256") << QDate(2015, 6, 1) << QDate(2256, 1, 1);
    QTest::newRow("begin NULL") << null << QDate(2015, 6, 1);
    QTest::newRow("end NULL") << QDate(2015, 6, 1) << null;
  }
  void dateRefused() {
    QFETCH(QDate, begin);
    QFETCH(QDate, end);
    set_period(w(), begin, 8, 0, end, 9, 0);
    QCOMPARE(begin == QDate(100, 1, 1), w().validity.SetStartDate->text() == QStringLiteral("NULL"));
    QVERIFY(operate(w().validity.btnSetDateAndTimes));
    QCOMPARE(desk->g.boxes.shown.size(), 1);
    QCOMPARE(desk->g.boxes.shown[0].title, QStringLiteral("GRESKA !"));
    QCOMPARE(desk->g.boxes.shown[0].text, QStringLiteral("Morate uneti ispravne vrednosti za datum polja !"));
    QVERIFY(desk->g.boxes.shown[0].icon == MessageBox::Icon::Error);
    QVERIFY(desk->commands().empty());
    QVERIFY(desk->signals().empty());
    QVERIFY(!w().FunctionOn());
  }

  void refusedWithoutCard() {
    set_period(w(), QDate(2015, 1, 1), 8, 0, QDate(2015, 12, 31), 17, 30);
    QVERIFY(operate(w().validity.btnSetDateAndTimes));
    QVERIFY(operate(w().preview.btnGetDateTimeValidity));
    const QStringList before = shown();
    desk->device.reader()->remove_card();
    QVERIFY(operate(w().validity.btnSetDateAndTimes));
    QCOMPARE(desk->panel3(), QStringLiteral("Nisu upisana vremena vazenja !"));
    QVERIFY(operate(w().preview.btnGetDateTimeValidity));
    QCOMPARE(desk->panel3(), QStringLiteral("Period vazenja nije procitan !"));
    QCOMPARE(shown(), before);
    QCOMPARE(desk->signals(), (std::vector<readersim::Signal>{{4, 0}, {4, 0}, {2, 0}, {2, 0}}));
  }

  // A record that forms no date and time: the top-level error box; fields, panel and light stay.
  void notADate_data() {
    QTest::addColumn<Validity>("onCard");
    QTest::newRow("fresh card, all zero") << Validity{};
    QTest::newRow("month 0") << Validity{15, 0, 1, 8, 0, 15, 12, 31, 17, 30};
    QTest::newRow("31 April") << Validity{15, 1, 1, 8, 0, 15, 4, 31, 17, 30};
    QTest::newRow("hour 24") << Validity{15, 1, 1, 24, 0, 15, 12, 31, 17, 30};
    QTest::newRow("minute 60") << Validity{15, 1, 1, 8, 0, 15, 12, 31, 17, 60};
  }
  void notADate() {
    QFETCH(Validity, onCard);
    readersim::AccessRecords records = desk->card();
    records.validity = onCard;
    desk->setCard(records);
    w().SetStatusBarValue(w().statusBar(), 3, QStringLiteral("before"));
    QVERIFY(operate(w().preview.btnGetDateTimeValidity));
    QCOMPARE(desk->g.boxes.shown.size(), 1);
    QVERIFY(desk->g.boxes.shown[0].buttons == MessageBox::Buttons::ContinueOrEnd);
    QCOMPARE(shown(), QStringList(4, QString()));
    QCOMPARE(desk->panel3(), QStringLiteral("before"));
    QVERIFY(desk->signals().empty());
  }
};

PORTENA_TEST_MAIN(ValidityEditorTest)
#include "validity_editor_test.moc"
