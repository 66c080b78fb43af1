// The program's four windows and components, made in this order at start: the main window (which
// reads the settings), the login window, the data module and the rooms window.
#pragma once

#include "main_window/access_rights_window.h"
#include "database/data_module.h"
#include "login/login_window.h"
#include "rooms/room_preview_window.h"

namespace portena {

struct PortenaForms {
  explicit PortenaForms(ProgramGuard &guard);

  TfrmAccessRights frmAccessRights;
  TfrmLogin frmLogin;
  TDataModule1 DataModule1;
  TfrmRoomPreview frmRoomPreview;
};

}  // namespace portena
