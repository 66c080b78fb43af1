// frmLogin: the operator lays the operator card on the reader and presses "LOGOVANJE". Block 64
// of the card, read with the key in the reader's key slot 5, carries the card's number.
#pragma once

#include <QDialog>
#include <functional>

#include "card_editors/card_operation.h"

class QLabel;
class QPushButton;

namespace portena {

class ProgramGuard;
class RegisterRecorder;

class TfrmLogin : public QDialog {
 public:
  // run_on_reader runs an attempt's reader calls off the event thread, as a card operation of the
  // main window (after the polling step under way, if one is), or calls `refused` when the reader
  // is taken by another operation; reader_open tells whether the polling loop has the reader open;
  // admin_card gives the admincard setting.
  using RunOnReader = std::function<void(CardWork work, std::function<void()> refused)>;
  TfrmLogin(ProgramGuard &guard, RunOnReader run_on_reader, std::function<bool()> reader_open,
            std::function<QString()> admin_card);

  void btnLoginClick();
  // Every attempt leaves a row in the card register.
  void setRecorder(RegisterRecorder *recorder) { recorder_ = recorder; }

  QPushButton *btnLogin;
  QLabel *pnlLoginInfo;

 protected:
  // Escape would close the dialog, which ends the program; only a login closes this window.
  void keyPressEvent(QKeyEvent *event) override;

 private:
  // The attempt's outcome, once its reader calls have ended.
  void FinishLogin(const CardIdentity &card, const uint8_t (&block)[16], VEL_STATUS status);
  // The text that says why an attempt reached no card.
  void ShowUnread(bool busy);

  RunOnReader run_on_reader_;
  std::function<bool()> reader_open_;
  std::function<QString()> admin_card_;
  RegisterRecorder *recorder_ = nullptr;
};

// The card number in block 64: byte 2 is the high byte, byte 3 the low byte.
int operator_card_number(const uint8_t (&block)[16]);

}  // namespace portena
