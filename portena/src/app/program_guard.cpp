/*
 * Shows errors that no handler caught in a box offering to go on or to end. Choosing to end sets
 * the ending flag and passes exit code 1 to the end callback.
 */
#include "app/program_guard.h"

#include <QApplication>

#include "app/database_message.h"

namespace portena {

ProgramGuard::ProgramGuard(MessageBoxes &boxes, std::function<void(int)> end_program)
    : boxes_(boxes), end_program_(std::move(end_program)) {}

void ProgramGuard::report(const QString &text) {
  ask({QApplication::applicationName(), text, MessageBox::Icon::Error, MessageBox::Buttons::ContinueOrEnd});
}

void ProgramGuard::report(const DatabaseError &error) {
  ask({QApplication::applicationName(), database_summary(error), MessageBox::Icon::Error,
       MessageBox::Buttons::ContinueOrEnd, error.text()});
}

void ProgramGuard::ask(const MessageBox &box) {
  if (boxes_.ask(QApplication::activeWindow(), box) == Answer::End) end(1);
}

void ProgramGuard::end(int exit_code) {
  // The flag is set before the callback runs, so ending() is already true while it runs and
  // afterwards.
  ending_ = true;
  end_program_(exit_code);
}

}  // namespace portena
