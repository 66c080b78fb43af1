#include "app/portena_application.h"

#include <QLibraryInfo>

namespace portena {

PortenaApplication::PortenaApplication(int &argc, char **argv) : QApplication(argc, argv) {
  // The name the window system shows for the program as a whole (its window class), whatever the
  // main window's caption. A display name would be appended to every caption, so none is set.
  setApplicationName(QStringLiteral("Portena"));
  // Qt's own texts in Serbian written in the Latin alphabet, like the program's, where the system
  // has them (Debian 12's Qt translations have none; the CSV dialog brings its own texts).
  const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  for (const QString &name : {QStringLiteral("qtbase_sr_Latn"), QStringLiteral("qtbase_sr@latin")}) {
    if (qt_texts_.load(name, dir)) {
      installTranslator(&qt_texts_);
      break;
    }
  }
}

bool PortenaApplication::notify(QObject *receiver, QEvent *event) {
  if (guard_ == nullptr) return QApplication::notify(receiver, event);
  bool handled = true;
  // The event is abandoned when its handler fails: it counts as handled so nothing else sees it.
  guard_->guard([&] { handled = QApplication::notify(receiver, event); });
  return handled;
}

}  // namespace portena
