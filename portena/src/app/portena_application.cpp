#include "app/portena_application.h"

namespace portena {

PortenaApplication::PortenaApplication(int &argc, char **argv) : QApplication(argc, argv) {
  // The name the window system shows for the program as a whole (its window class), whatever the
  // main window's caption. A display name would be appended to every caption, so none is set.
  setApplicationName(QStringLiteral("Portena"));
}

bool PortenaApplication::notify(QObject *receiver, QEvent *event) {
  if (guard_ == nullptr) return QApplication::notify(receiver, event);
  bool handled = true;
  // The event is abandoned when its handler fails: it counts as handled so nothing else sees it.
  guard_->guard([&] { handled = QApplication::notify(receiver, event); });
  return handled;
}

}  // namespace portena
