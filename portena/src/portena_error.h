// The program's own errors. Anything thrown from a handler that no handler catches reaches the
// top-level error box (ProgramGuard), which shows what() to the operator.
#pragma once

#include <QString>
#include <stdexcept>

namespace portena {

class PortenaError : public std::runtime_error {
 public:
  explicit PortenaError(const QString &text) : std::runtime_error(text.toStdString()) {}
  QString text() const { return QString::fromStdString(what()); }
};

// A failure reported by the database layer; the rooms window catches these and no others.
class DatabaseError : public PortenaError {
 public:
  using PortenaError::PortenaError;
};

}  // namespace portena
