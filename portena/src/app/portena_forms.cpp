#include "app/portena_forms.h"

namespace portena {

PortenaForms::PortenaForms(ProgramGuard &guard)
    : frmAccessRights(guard),
      frmLogin(
          guard,
          [this](CardWork work) {
            // The attempt's reader calls are a card operation: never beside a polling step.
            CardOperation operation(frmAccessRights);
            if (!operation.started()) return false;
            operation.run(std::move(work));
            return true;
          },
          [this] { return frmAccessRights.Connected(); },
          [this] { return frmAccessRights.settings().AdminCard; }),
      frmRoomPreview(guard, DataModule1, [this] {
        // The selector is reloaded before the lookup, so the reader range matches the room shown.
        frmAccessRights.RoomUpdate();
        frmAccessRights.RoomChange();
      }) {
  frmAccessRights.attach(frmLogin, DataModule1, frmRoomPreview);
}

}  // namespace portena
