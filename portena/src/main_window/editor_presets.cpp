// The first contents of both editors, given once at start after the login.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QStackedLayout>
#include <QTime>

#include "main_window/access_rights_window.h"
#include "app/decimal.h"

namespace portena {
namespace {

// Appends "00" to the maximum, two digits each.
void FillTimeAndMinutes(QComboBox *list, uint8_t maximum) {
  for (int value = 0; value <= maximum; ++value)
    list->addItem(QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')));
}

// A position outside the list selects nothing.
void select_position(QComboBox *list, const QString &setting, const char *element) {
  const int position =
      to_decimal(setting, QStringLiteral("Podesavanje %1 u settings.xml").arg(QLatin1String(element)));
  list->setCurrentIndex(position >= 0 && position < list->count() ? position : -1);
}

}  // namespace

void TfrmAccessRights::FillRightControls() {
  FillTimeAndMinutes(rights.cboSetStartHour, 23);
  FillTimeAndMinutes(rights.cboSetEndHour, 23);
  FillTimeAndMinutes(rights.cboSetStartMinute, 59);
  FillTimeAndMinutes(rights.cboSetEndMinute, 59);
  FillTimeAndMinutes(validity.cboSetStartTimeHour, 23);
  FillTimeAndMinutes(validity.cboSetEndTimeHour, 23);
  FillTimeAndMinutes(validity.cboSetStartTimeMin, 59);
  FillTimeAndMinutes(validity.cboSetEndTimeMin, 59);
}

// Ticks weekday boxes 1 to count; boxes above count stay as they are. Only seven boxes exist, so
// a count above 7 ticks all of them.
void TfrmAccessRights::DayOfWeek(int count) {
  for (int day = 1; day <= count && day <= 7; ++day) rights.chkWeekDays[day - 1]->setChecked(true);
}

void TfrmAccessRights::SetPeriodOfValidity() {
  RowNr = 1;
  validity.SetStartDate->setDate(QDate::currentDate());
  validity.SetEndDate->setDate(QDate::currentDate());
  const QTime now = QTime::currentTime();
  FillRightControls();
  validity.cboSetStartTimeHour->setCurrentIndex(now.hour());
  validity.cboSetStartTimeMin->setCurrentIndex(now.minute());
  validity.cboSetEndTimeHour->setCurrentIndex(now.hour());
  validity.cboSetEndTimeMin->setCurrentIndex(now.minute());
  pages_->setCurrentWidget(pnlSetRigthsDateTime);
  select_position(rights.cboSetRightsNr, settings_.NumberOfRights, "numberofrights");
  select_position(rights.cboSetStartHour, settings_.StartHour, "starthour");
  select_position(rights.cboSetStartMinute, settings_.StartMinute, "startminute");
  select_position(rights.cboSetEndHour, settings_.FinalHour, "finalhour");
  select_position(rights.cboSetEndMinute, settings_.FinalMinute, "finalminute");
  DayOfWeek(to_decimal(settings_.DaysOfWeek, QStringLiteral("Podesavanje daysofweek u settings.xml")));
}

}  // namespace portena
