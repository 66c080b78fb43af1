// The register row of one card operation on the main window. Made right before the operation's
// library call (it identifies the card and notes the desk's time then), it hands the row over when
// the handler ends, with the status the operation left, after the handler has shown its outcome.
#pragma once

#include "register/card_register.h"
#include "register/register_recorder.h"

namespace portena {

class TfrmAccessRights;

class RegisterEntry {
 public:
  // `card` is the card the operation identified on the reader thread before its first call.
  RegisterEntry(TfrmAccessRights &window, RegisterRow row, CardIdentity card);
  ~RegisterEntry();
  RegisterEntry(const RegisterEntry &) = delete;
  RegisterEntry &operator=(const RegisterEntry &) = delete;
  // Hands the row over now, with the status the operation left so far, before a box holds the
  // handler up; the end of the handler then adds nothing.
  void write();

 private:
  TfrmAccessRights &window_;
  RegisterRow row_;
  CardIdentity card_;
  int unwinding_;
  bool written_ = false;
};

// The rows of the main window's operations, with the values the editors hold now.
RegisterRow write_right_row(const TfrmAccessRights &window, int number, const std::array<uint8_t, 7> &days);
RegisterRow erase_right_row(const TfrmAccessRights &window, int number);
RegisterRow erase_all_row();
RegisterRow write_validity_row(const TfrmAccessRights &window);

}  // namespace portena
