// The preview page's grid of the nine rights on a card: reading them in, selecting a row, erasing
// the selected right or all of them.
#include <QLineEdit>
#include <QTableWidget>
#include <algorithm>
#include <optional>

#include "main_window/access_rights_window.h"
#include "card_editors/card_operation.h"
#include "widgets/panel_status_bar.h"
#include "app/program_guard.h"
#include "card_editors/register_entry.h"
#include "card_editors/right_record.h"

namespace portena {
namespace {

constexpr int kMaxRights = 9;
constexpr int kFirstDayColumn = 7;
constexpr int kLastColumn = 13;

void set_cell(QTableWidget *grid, int row, int column, const QString &text) {
  grid->item(row, column)->setText(text);
}

// Columns 1 to 13 of a row, its right number in column 0 kept.
void empty_row(QTableWidget *grid, int row) {
  for (int column = 1; column <= kLastColumn; ++column) set_cell(grid, row, column, QString());
}

// The time columns follow their headings: "PS" start hour, "KS" end hour, "PM" start minute,
// "KM" end minute. An erased right is an empty row.
void show_right(QTableWidget *grid, int row, const RightRecord &right) {
  if (right.erased()) {
    empty_row(grid, row);
    return;
  }
  const int values[] = {shown_reader(right.first_reader),
                        shown_reader(right.last_reader),
                        right.start_hour,
                        right.end_hour,
                        right.start_minute,
                        right.end_minute};
  int column = 1;
  for (int value : values) set_cell(grid, row, column++, QString::number(value));
  for (uint8_t allowed : right.days)
    set_cell(grid, row, column++, allowed == 1 ? QString(QChar(kDayMark)) : QString());
}

// A card may be swapped while the erase question waits, before a polling step sees it: `card` is
// known to be another than the one whose data the page shows (`shown`). A card that cannot be
// identified is left to the erase itself, which then fails on its own.
bool another_card(const std::optional<QString> &shown, const CardIdentity &card) {
  return shown && !card.uid.isEmpty() && *shown != card.uid;
}

}  // namespace

bool TfrmAccessRights::SelectedRowHoldsRight() const {
  return RowNr >= 1 && RowNr <= kMaxRights && !preview.stgPreview->item(RowNr, 1)->text().isEmpty();
}

void TfrmAccessRights::btnLoadDataFromCardClick() {
  FillStringGrid();
}

void TfrmAccessRights::FillStringGrid() {
  CardOperation operation(*this);
  if (!operation.started()) return;
  operation.run([this](ReaderCalls &calls) -> CardOutcome {
    const QString uid = calls.identify().uid;
    // Rights that could not be read stay empty (row 0 unused).
    std::array<std::optional<RightRecord>, kMaxRights + 1> read;
    VEL_STATUS status = VEL_OK;
    for (int number = 1; number <= kMaxRights; ++number) {
      RightRecord right;
      status = calls([&] { return read_right(static_cast<uint8_t>(number), right); });
      if (status == VEL_OK) read[number] = right;
    }
    const bool all_read = std::all_of(read.begin() + 1, read.end(), [](const auto &right) { return right.has_value(); });
    if (!all_read) calls.signal(false);
    return [this, uid, read, status, all_read] {
      BeginCardData(uid);
      FnStatus = status;
      for (int number = 1; number <= kMaxRights; ++number) {
        // A right that could not be read leaves its row empty, so that the grid never shows a
        // right of an earlier card as this card's.
        row_read_[number] = read[number].has_value();
        if (read[number])
          show_right(preview.stgPreview, number, *read[number]);
        else
          empty_row(preview.stgPreview, number);
      }
      // Empty rows of a read that reached no card must not pass for a card without rights.
      if (all_read)
        SetStatusBarValue(*stbStatBar, 3, QString());
      else
        ShowOutcome(false, QString(), QStringLiteral("Nisu procitana prava sa kartice !"));
    };
  });
}

void TfrmAccessRights::ClearCardData() {
  // The outcome in panel 3 was about the data that goes now; while a card operation waits to run,
  // it is the outcome that panel 3 gets back afterwards.
  if (shown_uid_) {
    if (stbStatBar->panelText(3) == kCardBusyText)
      panel3_before_busy_.clear();
    else
      SetStatusBarValue(*stbStatBar, 3, QString());
  }
  for (int number = 1; number <= kMaxRights; ++number) {
    empty_row(preview.stgPreview, number);
    row_read_[number] = false;
  }
  for (QLineEdit *field :
       {preview.txtGetStartDate, preview.txtGetEndDate, preview.txtGetStartTime, preview.txtGetEndTime})
    field->clear();
  shown_uid_.reset();
}

void TfrmAccessRights::BeginCardData(const QString &uid) {
  // A card that could not be identified leaves the page to the next polling step, which checks the
  // card in the field against the UID kept.
  if (shown_uid_ && uid.isEmpty()) return;
  // The rights of one card beside the period of another would pass for one card's data.
  if (shown_uid_ && *shown_uid_ != uid) ClearCardData();
  shown_uid_ = uid;
}

// The rights of a card other than the one whose data the page shows are not erased.
void TfrmAccessRights::RefuseAnotherCard() {
  ClearCardData();
  ShowOutcome(false, QString(),
              QStringLiteral("Prikazana prava nisu sa kartice na citacu - nista nije obrisano"));
}

// A UID that could not be read matches no card.
bool TfrmAccessRights::ShowsCard(const QString &uid) const {
  return shown_uid_ && !uid.isEmpty() && *shown_uid_ == uid;
}

void TfrmAccessRights::stgPreviewSelection(int, int row) {
  // Row 0 holds the headings.
  if (row >= 1 && row <= kMaxRights) RowNr = static_cast<uint8_t>(row);
}

void TfrmAccessRights::btnEraseRightsClick() {
  CardOperation operation(*this);
  if (!operation.started() || !SelectedRowHoldsRight()) return;
  const MessageBox question{QStringLiteral("Brisanje jednog prava"),
                            QStringLiteral("Da li zaista zelite da obrisete pravo br: %1 ?\n").arg(RowNr),
                            MessageBox::Icon::Information, MessageBox::Buttons::YesNo};
  if (guard_.boxes().ask(this, question) != Answer::Yes) return;

  const uint8_t number = RowNr;
  operation.run(
      [this, number, row = erase_right_row(*this, number), shown = shown_uid_](ReaderCalls &calls) -> CardOutcome {
        const CardIdentity card = calls.identify();
        if (another_card(shown, card)) {
          calls.signal(false);
          return [this] { RefuseAnotherCard(); };
        }
        const VEL_STATUS status = calls([&] { return tam_erase_right_record(number); });
        return [this, number, row, card, status] {
          const RegisterEntry entry(*this, row, card);
          FnStatus = status;
          // A right that is still on the card keeps its row, and the editor keeps its fields.
          if (status != VEL_OK) {
            SetStatusBarValue(*stbStatBar, 3, QStringLiteral("Odabrano pravo pristupa nije obrisano"));
            return;
          }
          SetStatusBarValue(*stbStatBar, 3, QStringLiteral("Odabrano pravo pristupa je obrisano"));
          empty_row(preview.stgPreview, number);
          ClearAllSetEdit();
        };
      });
}

void TfrmAccessRights::btnEraseAllRightsClick() {
  CardOperation operation(*this);
  if (!operation.started()) return;
  // A system box that no window owns.
  const MessageBox question{QStringLiteral("Brisanje svih prava "),
                            QStringLiteral("Da li zaista zelite da obrisete sva unesena portena ?"),
                            MessageBox::Icon::Question, MessageBox::Buttons::YesNo};
  if (guard_.boxes().ask(nullptr, question) != Answer::Yes) return;

  operation.run([this, shown = shown_uid_](ReaderCalls &calls) -> CardOutcome {
    const CardIdentity card = calls.identify();
    if (another_card(shown, card)) {
      calls.signal(false);
      return [this] { RefuseAnotherCard(); };
    }
    // The rights from the first that fails on stay on the card and in their rows.
    int erased = 0;
    VEL_STATUS status = VEL_OK;
    while (erased < kMaxRights && status == VEL_OK) {
      status = calls([&] { return tam_erase_right_record(static_cast<uint8_t>(erased + 1)); });
      if (status == VEL_OK) ++erased;
    }
    calls.signal(status == VEL_OK);
    return [this, card, erased, status] {
      RegisterEntry entry(*this, erase_all_row(), card);
      FnStatus = status;
      for (int number = 1; number <= erased; ++number) empty_row(preview.stgPreview, number);
      if (status != VEL_OK) {
        // The row carries the time of the attempt, not of the moment the box is closed.
        entry.write();
        guard_.boxes().ask(nullptr, {QStringLiteral("Brisanje svih prava"),
                                     QStringLiteral("Nastala je greska u brisanju portena !"),
                                     MessageBox::Icon::Error, MessageBox::Buttons::Ok});
        ShowOutcome(false, QString(), QStringLiteral("Nisu obrisana sva portena !"));
        return;
      }
      ShowOutcome(true, QStringLiteral("Obrisana su sva portena"), QString());
    };
  });
}

}  // namespace portena
