// The application object. Handlers run under ProgramGuard::guard, so their errors never unwind
// through Qt's own frames (QtWidgets is built without exception support); notify() is the last
// net for an error thrown from an event handler that is not guarded.
#pragma once

#include <QApplication>
#include <QTranslator>

#include "app/program_guard.h"

namespace portena {

class PortenaApplication : public QApplication {
 public:
  PortenaApplication(int &argc, char **argv);
  void setGuard(ProgramGuard *guard) { guard_ = guard; }

  bool notify(QObject *receiver, QEvent *event) override;

 private:
  ProgramGuard *guard_ = nullptr;
  QTranslator qt_texts_;
};

}  // namespace portena
