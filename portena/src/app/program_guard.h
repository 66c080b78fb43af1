// The top-level error box and the end of the program. An error that no handler catches is shown
// with the choice to go on or to end the program; the event that raised it is abandoned.
#pragma once

#include <QString>
#include <exception>
#include <functional>

#include "app/portena_error.h"
#include "widgets/message_boxes.h"

namespace portena {

class ProgramGuard {
 public:
  // end_program ends the event loop with the given exit code (QCoreApplication::exit in the program).
  ProgramGuard(MessageBoxes &boxes, std::function<void(int)> end_program);

  // Runs a handler; an error escaping it goes to report(). Returns whether the handler finished.
  template <class Handler>
  bool guard(Handler &&handler) {
    try {
      handler();
      return true;
    } catch (const DatabaseError &error) {
      report(error);
    } catch (const std::exception &error) {
      report(QString::fromStdString(error.what()));
    } catch (...) {
      report(QStringLiteral("Nepoznata greska"));
    }
    return false;
  }

  // Shows the error's text; the operator goes on or ends the program.
  void report(const QString &text);
  // A database failure: summed up in the program's words, the database's own text as the detail.
  void report(const DatabaseError &error);
  void end(int exit_code);
  // Whether the program has been asked to end (checked before the event loop starts).
  bool ending() const { return ending_; }

  MessageBoxes &boxes() { return boxes_; }

 private:
  void ask(const MessageBox &box);

  MessageBoxes &boxes_;
  std::function<void(int)> end_program_;
  bool ending_ = false;
};

}  // namespace portena
