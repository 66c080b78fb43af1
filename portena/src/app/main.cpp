// Portena: the operator's desk program for writing access rights onto cards.
#include <QTimer>

#include "widgets/message_boxes.h"
#include "app/portena_application.h"
#include "app/portena_forms.h"
#include "app/program_guard.h"

int main(int argc, char **argv) {
  portena::PortenaApplication app(argc, argv);

  portena::WidgetMessageBoxes boxes;
  portena::ProgramGuard guard(boxes, [](int exit_code) { QCoreApplication::exit(exit_code); });
  app.setGuard(&guard);

  portena::PortenaForms forms(guard);
  // The operator chose to end the program in the error box while the windows were made.
  if (guard.ending()) return 1;

  // The event loop shows the main window; its show step brings up the login first.
  QTimer::singleShot(0, &forms.frmAccessRights, [&forms] { forms.frmAccessRights.show(); });
  return app.exec();
}
