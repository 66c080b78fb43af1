// The two pages of the main window: the rights editor and the validity editor side by side, and
// the preview of a card's rights. Their card operations are connected by the editors themselves.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "main_window/access_rights_window.h"
#include "widgets/date_picker.h"
#include "widgets/form_helpers.h"
#include "card_editors/right_record.h"

namespace portena {
namespace {

// Section titles are bold and centred, and keep the label's own font family and size.
QLabel *heading(const char *name, const QString &text) {
  auto *label = named<QLabel>(name, text);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

// Field captions are plain labels with no object name.
QLabel *caption(const QString &text) {
  return new QLabel(text);
}

// Lists are not editable, so the only values a user can choose are the ones added to them.
QComboBox *list(const char *name) {
  auto *combo = named<QComboBox>(name);
  combo->setEditable(false);
  return combo;
}

// Read-only fields show values that the program fills in; the user cannot type into them.
QLineEdit *read_only_field(const char *name) {
  auto *field = named<QLineEdit>(name);
  field->setReadOnly(true);
  return field;
}

// Callers see the DatePicker through its QDateEdit base.
QDateEdit *date_picker(const char *name) {
  return named<DatePicker>(name);
}

// The tooltip is set only when a hint is given, so buttons built without one show none.
QPushButton *button(const char *name, const QString &text, const QString &hint = {}) {
  auto *push = named<QPushButton>(name, text);
  push->setCursor(Qt::PointingHandCursor);
  if (!hint.isEmpty()) push->setToolTip(hint);
  return push;
}

// There is one heading per preview grid column, 14 in all: the right number, two reader columns,
// four time columns and the days 1 to 7.
const char *const kHeadings[] = {"Broj Prava", "Prvi", "Zadnji", "PS", "KS", "PM", "KM",
                                 "1",          "2",    "3",      "4",  "5",  "6",  "7"};

// What a column holds besides its heading: right numbers, reader numbers, hours and minutes, the
// day mark; the widest of each kind.
QStringList widest_texts(int column) {
  // Rights run from 1 to 9, so a single digit is the widest number this column holds.
  if (column == 0) return {QStringLiteral("9")};
  // Both reader columns are measured against a positive and a negative sample, whichever is wider
  // in the font.
  if (column <= 2) return {QStringLiteral("65520"), QStringLiteral("-15")};
  // Columns 3 to 6 hold two-digit hours and minutes.
  if (column <= 6) return {QStringLiteral("23"), QStringLiteral("59")};
  // Each day column holds at most the one kDayMark character.
  return {QString(QChar(kDayMark))};
}

}  // namespace

// Each column is as wide as given, or wider where the widest text it can hold needs it.
void fit_preview_grid(QTableWidget *grid) {
  // Smallest width of each of the 14 columns, in the same order as kHeadings.
  static const int kWidths[] = {74, 41, 50, 30, 31, 32, 40, 24, 22, 20, 20, 20, 20, 21};
  const QFontMetrics metrics(grid->font());
  // The cell's text margin on each side, as the item delegate draws it.
  const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
  // The total starts from the frame on both sides. Each column's final width is added to it, so
  // the grid shows every column with its scroll bars turned off.
  int grid_width = 2 * grid->frameWidth();
  for (int column = 0; column < 14; ++column) {
    int width = kWidths[column];
    QStringList texts = widest_texts(column);
    texts << QString::fromLatin1(kHeadings[column]);
    for (const QString &text : texts)
      width = std::max(width, metrics.horizontalAdvance(text) + 2 * margin + 2);
    grid->setColumnWidth(column, width);
    grid_width += width;
  }
  // The height is ten rows of 21 pixels, matching the fixed row size set in build_preview_page,
  // plus the frame at top and bottom.
  grid->setFixedSize(grid_width, 10 * 21 + 2 * grid->frameWidth());
}

RightsEditor build_rights_editor() {
  // Value-initialising the struct leaves any pointer not set below as null.
  RightsEditor e{};
  e.pnlSetRights = named<QFrame>("pnlSetRights");
  e.pnlSetRights->setFixedWidth(340);
  e.pnlSetRights->setFrameShape(QFrame::StyledPanel);
  e.lblSetRightsHeader = heading("lblSetRightsHeader", QStringLiteral("PORTENA"));
  e.cboSetRightsNr = list("cboSetRightsNr");
  // The nine right numbers match rows 1 to 9 of the preview grid. Nine visible items lets the
  // whole list open without scrolling.
  for (int number = 1; number <= 9; ++number) e.cboSetRightsNr->addItem(QString::number(number));
  e.cboSetRightsNr->setMaxVisibleItems(9);
  e.cboRoom = list("cboRoom");
  e.txtSetFirstReader = read_only_field("txtSetFirstReader");
  e.txtSetLastReader = read_only_field("txtSetLastReader");
  e.cboSetStartHour = list("cboSetStartHour");
  e.cboSetStartMinute = list("cboSetStartMinute");
  e.cboSetEndHour = list("cboSetEndHour");
  e.cboSetEndMinute = list("cboSetEndMinute");
  e.btnSetRights = button("btnSetRights", QStringLiteral("POSTAVI PRAVA"));

  auto *fields = new QGridLayout;
  fields->setVerticalSpacing(3);
  const std::pair<const char *, QWidget *> rows[] = {
      {"BROJ PRAVA", e.cboSetRightsNr},    {"BROJ SOBE", e.cboRoom},
      {"PRVI CITAC", e.txtSetFirstReader}, {"ZADNJI CITAC", e.txtSetLastReader},
      {"POCETNI SAT", e.cboSetStartHour},  {"POCETNI MINUT", e.cboSetStartMinute},
      {"ZAVRSNI SAT", e.cboSetEndHour},    {"ZAVRSNI MINUT", e.cboSetEndMinute}};
  // After the eight field rows, row holds 8 and is used for the day row.
  int row = 0;
  // Each caption sits in column 0 beside its control in column 1, in the order of the rows array.
  for (const auto &[text, control] : rows) {
    fields->addWidget(caption(QString::fromLatin1(text)), row, 0);
    fields->addWidget(control, row++, 1);
  }

  auto *days = new QGridLayout;
  days->setVerticalSpacing(0);
  // chkWeekDays[0] to [6] hold days 1 to 7. Each box sits under its digit and is named chkWeekDay1
  // to chkWeekDay7.
  for (int day = 1; day <= 7; ++day) {
    auto *digit = new QLabel(QString::number(day));
    digit->setAlignment(Qt::AlignCenter);
    auto *box = new QCheckBox;
    box->setObjectName(QStringLiteral("chkWeekDay%1").arg(day));
    e.chkWeekDays[day - 1] = box;
    days->addWidget(digit, 0, day - 1, Qt::AlignCenter);
    days->addWidget(box, 1, day - 1, Qt::AlignCenter);
  }
  // chkWeekDay is a hidden, named child of the panel that is placed in no layout.
  e.chkWeekDay = named<QCheckBox>("chkWeekDay", e.pnlSetRights);
  e.chkWeekDay->hide();
  fields->addWidget(caption(QStringLiteral("DANI U NEDELJI")), row, 0);
  fields->addLayout(days, row, 1);

  auto *column = new QVBoxLayout(e.pnlSetRights);
  column->setContentsMargins(8, 6, 8, 6);
  column->addWidget(e.lblSetRightsHeader);
  column->addLayout(fields);
  column->addStretch(1);
  column->addWidget(e.btnSetRights);
  return e;
}

ValidityEditor build_validity_editor() {
  ValidityEditor e{};
  e.pnlSetValidity = named<QFrame>("pnlSetValidity");
  // The two fixed panel widths (340 and 278) plus the 152-pixel menu column make up most of the
  // window's fixed width.
  e.pnlSetValidity->setFixedWidth(278);
  e.pnlSetValidity->setFrameShape(QFrame::StyledPanel);
  e.lblSetDateTimeHeader = heading("lblSetDateTimeHeader", QStringLiteral("VREME VAZENJA"));
  e.SetStartDate = date_picker("SetStartDate");
  e.SetEndDate = date_picker("SetEndDate");
  e.cboSetStartTimeHour = list("cboSetStartTimeHour");
  e.cboSetStartTimeMin = list("cboSetStartTimeMin");
  e.cboSetEndTimeHour = list("cboSetEndTimeHour");
  e.cboSetEndTimeMin = list("cboSetEndTimeMin");
  e.btnSetDateAndTimes = button("btnSetDateAndTimes", QStringLiteral("POSTAVI VREMENA "));

  auto *dates = new QGridLayout;
  dates->addWidget(caption(QStringLiteral("POCETNI DATUM")), 0, 0);
  dates->addWidget(e.SetStartDate, 1, 0);
  dates->addWidget(caption(QStringLiteral("ZAVRSNI DATUM")), 2, 0);
  dates->addWidget(e.SetEndDate, 3, 0);

  // The four time lists share one width, so the hour and minute columns line up under SAT and MIN.
  for (QComboBox *time :
       {e.cboSetStartTimeHour, e.cboSetStartTimeMin, e.cboSetEndTimeHour, e.cboSetEndTimeMin})
    time->setFixedWidth(58);
  auto *times = new QGridLayout;
  times->setHorizontalSpacing(4);
  times->addWidget(caption(QStringLiteral("SAT")), 0, 1, Qt::AlignCenter);
  times->addWidget(caption(QStringLiteral("MIN")), 0, 2, Qt::AlignCenter);
  times->addWidget(caption(QStringLiteral("POCETNO VREME")), 1, 0);
  times->addWidget(e.cboSetStartTimeHour, 1, 1);
  times->addWidget(e.cboSetStartTimeMin, 1, 2);
  times->addWidget(caption(QStringLiteral("ZAVRSNO VREME")), 2, 0);
  times->addWidget(e.cboSetEndTimeHour, 2, 1);
  times->addWidget(e.cboSetEndTimeMin, 2, 2);

  auto *column = new QVBoxLayout(e.pnlSetValidity);
  column->setContentsMargins(8, 6, 8, 6);
  column->addWidget(e.lblSetDateTimeHeader);
  column->addLayout(dates);
  column->addSpacing(10);
  column->addLayout(times);
  column->addStretch(1);
  column->addWidget(e.btnSetDateAndTimes);
  return e;
}

PreviewPage build_preview_page() {
  PreviewPage p{};
  p.pnlPreview = named<QFrame>("pnlPreview");

  // Row 0 and column 0 are the fixed headings; rows 1 to 9 are the rights 1 to 9.
  p.stgPreview = named<QTableWidget>("stgPreview", 10, 14);
  p.stgPreview->horizontalHeader()->hide();
  p.stgPreview->verticalHeader()->hide();
  // Fixed sections keep the widths set by fit_preview_grid and stop the user from dragging them.
  p.stgPreview->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // The narrowest columns are 20 pixels, below the header's default minimum for this font.
  p.stgPreview->horizontalHeader()->setMinimumSectionSize(0);
  p.stgPreview->verticalHeader()->setMinimumSectionSize(0);
  p.stgPreview->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // The 21-pixel row size is the row height fit_preview_grid assumes when it sizes the grid.
  p.stgPreview->verticalHeader()->setDefaultSectionSize(21);
  p.stgPreview->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  p.stgPreview->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Selection takes at most one whole row, and no cell can be edited in place.
  p.stgPreview->setSelectionBehavior(QAbstractItemView::SelectRows);
  p.stgPreview->setSelectionMode(QAbstractItemView::SingleSelection);
  p.stgPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Heading cells get the palette's button brush, so they look apart from the data cells.
  const QBrush fixed = p.stgPreview->palette().button();
  for (int row = 0; row < 10; ++row)
    for (int column = 0; column < 14; ++column) {
      auto *cell = new QTableWidgetItem;
      cell->setTextAlignment(Qt::AlignCenter);
      // Row 0 takes its text from kHeadings, and column 0 takes the row number 1 to 9. Cell (0,0)
      // is a heading. These cells are enabled only, so they cannot be selected.
      if (row == 0 || column == 0) {
        cell->setFlags(Qt::ItemIsEnabled);
        cell->setBackground(fixed);
        cell->setText(row == 0 ? QString::fromLatin1(kHeadings[column]) : QString::number(row));
      }
      // Every cell gets an item, including the empty data cells, which are left for later filling.
      p.stgPreview->setItem(row, column, cell);
    }

  p.btnLoadDataFromCard = button("btnLoadDataFromCard", QStringLiteral("PROCITAJ PRAVA"),
                                 QStringLiteral("Ucitavanje podataka sa kartice"));
  p.btnEraseRights =
      button("btnEraseRights", QStringLiteral("BRISANJE PRAVA"), QStringLiteral("Brisanje odabranog prava"));
  p.btnEraseAllRights = button("btnEraseAllRights", QStringLiteral("BRISANJE SVIH PRAVA"));
  p.btnEditRights =
      button("btnEditRights", QStringLiteral("EDIT"), QStringLiteral("Izmena selektovanog prava"));
  p.btnGetDateTimeValidity = button("btnGetDateTimeValidity", QStringLiteral("PERIOD VAZENJA"),
                                    QStringLiteral("Prikazuje datum i vreme vazenja "));
  p.txtGetStartDate = read_only_field("txtGetStartDate");
  p.txtGetEndDate = read_only_field("txtGetEndDate");
  p.txtGetStartTime = read_only_field("txtGetStartTime");
  p.txtGetEndTime = read_only_field("txtGetEndTime");

  // The button column stacks the card actions at the top, and the stretch pushes PERIOD VAZENJA to
  // the bottom.
  auto *buttons = new QVBoxLayout;
  buttons->addWidget(p.btnLoadDataFromCard);
  buttons->addWidget(p.btnEraseRights);
  buttons->addWidget(p.btnEraseAllRights);
  buttons->addWidget(p.btnEditRights);
  buttons->addStretch(1);
  buttons->addWidget(p.btnGetDateTimeValidity);

  // The validity fields lie in two rows of caption and field pairs: dates in row 0, times in row
  // 1.
  auto *validity = new QGridLayout;
  validity->setVerticalSpacing(2);
  validity->addWidget(caption(QStringLiteral("POCETNI DATUM")), 0, 0);
  validity->addWidget(p.txtGetStartDate, 0, 1);
  validity->addWidget(caption(QStringLiteral("ZAVRSNI DATUM")), 0, 2);
  validity->addWidget(p.txtGetEndDate, 0, 3);
  validity->addWidget(caption(QStringLiteral("POCETNO VREME")), 1, 0);
  validity->addWidget(p.txtGetStartTime, 1, 1);
  validity->addWidget(caption(QStringLiteral("ZAVRSNO VREME")), 1, 2);
  validity->addWidget(p.txtGetEndTime, 1, 3);

  auto *left = new QVBoxLayout;
  left->addWidget(heading("lblPreviewHeader", QStringLiteral("PREGLED I BRISANJE PRAVA")));
  left->addWidget(p.stgPreview);
  left->addLayout(validity);
  left->addStretch(1);

  // The grid with its validity fields forms the left part, and the button column sits to its
  // right.
  auto *page = new QHBoxLayout(p.pnlPreview);
  // Narrow margins leave the button column room for "BRISANJE SVIH PRAVA" beside a grid that has
  // grown to fit its numbers.
  page->setContentsMargins(2, 4, 2, 4);
  page->setSpacing(4);
  page->addLayout(left);
  page->addLayout(buttons);
  return p;
}

}  // namespace portena
