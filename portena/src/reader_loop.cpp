// Reader polling: every tick opens the reader when it is not open, checks that it still answers,
// looks for a card, and shows the outcome in panels 0 and 1 of the status bar.
#include "access_rights_window.h"
#include "panel_status_bar.h"

namespace portena {

void TfrmAccessRights::TimerTimer() {
  // A card operation is talking to the reader; its boxes let ticks through, the step waits.
  if (FFunctionOn) return;
  ReaderLoop();
}

void TfrmAccessRights::ReaderLoop() {
  SetReaderOn(true);
  if (!Conn) {
    FnStatus = ReaderOpen();
    Conn = FnStatus == VEL_OK;
    SetStatusBarValue(*stbStatBar, 0, Conn ? QStringLiteral("CONNECTED") : QStringLiteral("NOT CONNECTED"));
  }
  if (Conn) {
    uint32_t reader_type = 0;
    FnStatus = GetReaderType(&reader_type);
    if (FnStatus == VEL_OK) {
      uint8_t card_type = 0;
      FnStatus = GetKestraCardType(&card_type);
      SetStatusBarValue(*stbStatBar, 1,
                        FnStatus == VEL_OK ? QStringLiteral("CARD ON") : QStringLiteral("NO CARD"));
    } else {
      // The reader stopped answering: close it so that the next step opens it again. The panels
      // keep their texts until then.
      Conn = false;
      ReaderClose();
    }
  }
  SetReaderOn(false);
}

void TfrmAccessRights::SetFunctionOn(bool on) {
  if (FFunctionOn != on) FFunctionOn = on;
}

void TfrmAccessRights::SetReaderOn(bool on) {
  if (FReaderOn != on) FReaderOn = on;
}

}  // namespace portena
