// frmAccessRights: the main window. A menu column on the left, two stacked pages (the rights and
// validity editors; the preview of a card's rights), the status bar with the reader's state, and
// the 800 ms timer that drives the reader polling loop.
#pragma once

#include <QMainWindow>
#include <array>
#include <cstdint>
#include <optional>
#include <thread>

#include "card_editors/card_operation.h"
#include "orvex/orvex.h"
#include "register/register_recorder.h"
#include "app/settings.h"
#include "database/database_target.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QTableWidget;
class QTimer;

namespace portena {

class PanelStatusBar;
class ProgramGuard;
class TDataModule1;
class TfrmLogin;
class TfrmRegister;
class TfrmRoomPreview;

// The rights editor, left part of the rights-and-validity page.
struct RightsEditor {
  QFrame *pnlSetRights;
  QLabel *lblSetRightsHeader;
  QComboBox *cboSetRightsNr;
  QComboBox *cboRoom;
  QLineEdit *txtSetFirstReader;
  QLineEdit *txtSetLastReader;
  QComboBox *cboSetStartHour;
  QComboBox *cboSetStartMinute;
  QComboBox *cboSetEndHour;
  QComboBox *cboSetEndMinute;
  std::array<QCheckBox *, 7> chkWeekDays;  // chkWeekDay1 to chkWeekDay7
  QCheckBox *chkWeekDay;                   // never shown; the weekday boxes share its name
  QPushButton *btnSetRights;
};

// The validity editor, right part of the rights-and-validity page.
struct ValidityEditor {
  QFrame *pnlSetValidity;
  QLabel *lblSetDateTimeHeader;
  QDateEdit *SetStartDate;
  QDateEdit *SetEndDate;
  QComboBox *cboSetStartTimeHour;
  QComboBox *cboSetStartTimeMin;
  QComboBox *cboSetEndTimeHour;
  QComboBox *cboSetEndTimeMin;
  QPushButton *btnSetDateAndTimes;
};

// The page that lists, erases and reloads the rights on a card and shows its validity period.
struct PreviewPage {
  QFrame *pnlPreview;
  QTableWidget *stgPreview;
  QPushButton *btnLoadDataFromCard;
  QPushButton *btnEraseRights;
  QPushButton *btnEraseAllRights;
  QPushButton *btnEditRights;
  QPushButton *btnGetDateTimeValidity;
  QLineEdit *txtGetStartDate;
  QLineEdit *txtGetEndDate;
  QLineEdit *txtGetStartTime;
  QLineEdit *txtGetEndTime;
};

// What one polling step learned from the reader.
struct ReaderStep {
  bool tried_open = false;
  bool opened = false;    // ReaderOpen succeeded in this step
  bool answered = false;  // GetReaderType succeeded
  bool card_on = false;   // GetKestraCardType succeeded
  bool open = false;      // the reader is open after the step
  uint8_t card_type = 0;
  QString uid;                 // of the card in the field, when asked for and read
  VEL_STATUS status = VEL_OK;  // of the step's last call
};

// The library calls of one polling step; the reader is opened first when `open` is false, and the
// card in the field is identified when `identify` is set.
ReaderStep run_reader_step(bool open, bool identify);

class TfrmAccessRights : public QMainWindow {
 public:
  // Builds the window, starts the timer and runs FormCreate; an error there goes to the top-level
  // error box.
  explicit TfrmAccessRights(ProgramGuard &guard);
  ~TfrmAccessRights() override;

  // The windows made after this one; the start sequence needs them when the window is shown.
  void attach(TfrmLogin &login, TDataModule1 &data, TfrmRoomPreview &rooms);

  void SetStatusBarValue(PanelStatusBar &bar, uint8_t panel, const QString &text);
  PanelStatusBar &statusBar() const { return *stbStatBar; }
  const Settings &settings() const { return settings_; }
  // The card register's rows of this desk (register_entry.cpp); the status of the last library call.
  RegisterRecorder &recorder() { return recorder_; }
  VEL_STATUS LastStatus() const { return FnStatus; }
  // What became of a register row that is not in the register at once: a waiting row is noted in
  // panel 3 (it will be delivered), a refused one shown in a box once until rows go through again,
  // one that neither the register nor the spool took noted in panel 3 and shown in a box.
  void ReportRegisterFailure(RegisterWriter::Outcome outcome, const QString &message);
  // The room whose readers the rights editor holds now: the selected room when its readers match,
  // else the only room with these readers; null when none or several match.
  QVariant RoomOfReaders() const;

  // Reader polling (reader_loop.cpp).
  void TimerTimer();
  // Starts a step on a thread of its own; the step ends (FReaderOn cleared) when its outcome has
  // been shown on the event thread.
  void ReaderLoop();
  void SetFunctionOn(bool on);
  void SetReaderOn(bool on);
  bool FunctionOn() const { return FFunctionOn; }
  bool ReaderOn() const { return FReaderOn; }
  bool Connected() const { return Conn; }

  // Start-up presets of both editors (editor_presets.cpp).
  void SetPeriodOfValidity();
  void FillRightControls();
  void DayOfWeek(int count);

  // Room selector (room_selector.cpp).
  void RoomUpdate();
  void RoomChange();
  // Reloads the selector; looks the room up again when the one shown is gone.
  void RoomReload();
  // The reader range RoomChange put into the fields, and the room it belongs to.
  struct RoomRange {
    QString room, first, last;
  };
  // The room's range in the fields when it came from the room shown, which must then be looked
  // up again before it is written (another desk may have given the room other readers); nothing
  // for a range typed or loaded from a card.
  std::optional<RoomRange> RoomRangeToCheck() const;
  // Whether the rooms table now gives the room other readers than `range`, asked through a
  // connection of the calling thread's own, so that it can run with the card operation off the
  // event thread. A database that cannot be asked counts as no change.
  static bool RoomRangeChanged(const DatabaseTarget &target, const QString &table, const RoomRange &range);
  // After such a change: the fields refreshed and the refusal shown.
  void ShowRoomChanged();

  // Rights editor (rights_editor.cpp).
  void btnSetRightsClick();
  void btnEditRightsClick();
  void GetRightRecord(uint8_t number);
  void ClearAllSetEdit();

  // Preview of the rights on a card (rights_preview.cpp).
  void btnLoadDataFromCardClick();
  void FillStringGrid();
  void stgPreviewSelection(int column, int row);
  void btnEraseRightsClick();
  void btnEraseAllRightsClick();
  uint8_t SelectedRow() const { return RowNr; }
  // Empties the rights grid and the period fields: what they showed was read from a card that is
  // no longer on the reader.
  void ClearCardData();
  // A read is about to fill the preview page with the data of the card with this UID (empty when it
  // could not be identified): what the page shows of another card is cleared first.
  void BeginCardData(const QString &uid);
  // Whether the preview page shows data read from the card with this UID.
  bool ShowsCard(const QString &uid) const;
  // Clears the page and says that nothing was erased, the card on the reader not being the page's.
  void RefuseAnotherCard();

  // Validity editor and the period read back on the preview page (validity_editor.cpp).
  void btnSetDateAndTimesClick();
  void btnGetDateTimeValidityClick();
  void GetDateTimeValidity();

  // Card operations (card_operation.cpp). A card button's click runs its handler, or, while a
  // polling step holds the reader, as soon as the step has ended. False when the click is dropped
  // because another one already waits for the step.
  bool CardButton(std::function<void()> click);
  // Disables the card buttons while an operation waits for the reader or runs.
  void SetCardButtonsBusy(bool busy);
  // Runs an operation's reader calls off the event thread; its outcome is shown on the event
  // thread when they end, and the operation ends there.
  void RunCardWork(CardWork work);
  // The busy flag given back, the buttons enabled again.
  void EndCardOperation();

  // The start sequence's show step; false when the login window was closed without a login.
  bool FormShow();

  void btnSetRightTimeSeeClick();
  void btnPreviewEraseClick();
  void btnRoomPreviewClick();
  void btnExitClick();
  // The card register window, made when first needed (register_entry.cpp).
  void btnRegisterClick();
  TfrmRegister &registerWindow();

  RightsEditor rights{};
  ValidityEditor validity{};
  PreviewPage preview{};

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  void FormCreate();
  void buildFrame();
  void cboRoomChange();
  void connectCardOperations();
  // The outcome of a card operation in panel 3 (the reader's light is given by its reader calls).
  void ShowOutcome(bool ok, const QString &done, const QString &failed);
  // Panel 3 says that the card is being worked on.
  void ShowCardBusy();
  void ClearOutcome();
  void RunQueuedClick();
  // Whether row RowNr of the grid holds a right (column 1 not empty).
  bool SelectedRowHoldsRight() const;
  void FinishReaderLoop(const ReaderStep &step);

  ProgramGuard &guard_;
  TfrmLogin *login_ = nullptr;
  TDataModule1 *data_ = nullptr;
  TfrmRoomPreview *rooms_ = nullptr;
  Settings settings_;
  RegisterRecorder recorder_;
  TfrmRegister *register_ = nullptr;
  bool shown_ = false;
  bool register_refusal_shown_ = false;

  bool FFunctionOn = false;
  bool FReaderOn = false;
  bool Conn = false;
  uint8_t RowNr = 0;
  VEL_STATUS FnStatus = VEL_OK;
  // The card type the last step saw, -1 for none.
  int last_card_type_ = -1;
  // UID of the card whose data the preview page shows (empty when it could not be read); none while
  // the page shows no card data.
  std::optional<QString> shown_uid_;
  // Rows of the grid filled from the card on the reader, an erased right included (row 0 unused).
  std::array<bool, 10> row_read_{};
  // The thread of the reader calls under way, a polling step's or a card operation's; one at a time.
  std::thread reader_thread_;
  // A card button clicked during a polling step, to run when the step ends.
  std::function<void()> queued_click_;
  // Panel 3 before it said that the card is being worked on.
  QString panel3_before_busy_;
  std::optional<RoomRange> room_range_;

  QFrame *pnlMeni = nullptr;
  QPushButton *btnSetRightTimeSee = nullptr;
  QPushButton *btnPreviewErase = nullptr;
  QPushButton *btnRoomPreview = nullptr;
  QPushButton *btnRegister = nullptr;
  QPushButton *btnExit = nullptr;
  QFrame *pnlContainer = nullptr;
  QStackedLayout *pages_ = nullptr;
  QFrame *pnlSetRigthsDateTime = nullptr;
  PanelStatusBar *stbStatBar = nullptr;
  QTimer *Timer = nullptr;
};

// The page builders (access_rights_pages.cpp).
RightsEditor build_rights_editor();
ValidityEditor build_validity_editor();
PreviewPage build_preview_page();
// Sets the grid's column widths for the font it shows, once it sits in the window.
void fit_preview_grid(QTableWidget *grid);
// Panel 2's text while register rows wait on the desk for their database; empty when none wait.
QString WaitingRowsText(int rows);

}  // namespace portena
