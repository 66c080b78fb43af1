#include "app/portena_forms.h"

namespace portena {

PortenaForms::PortenaForms(ProgramGuard &guard)
    : frmAccessRights(guard),
      frmLogin(
          guard,
          [this](CardWork work, std::function<void()> refused) {
            // The attempt's reader calls are a card operation: never beside a polling step. A
            // press during a step is attempted when the step ends, as a card button's click is.
            const auto attempt = [this, work, refused] {
              CardOperation operation(frmAccessRights);
              if (!operation.started()) return refused();
              operation.run(work);
            };
            if (!frmAccessRights.CardButton(attempt)) refused();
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
