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

// A failure reported by the database layer; the rooms window catches these and no others. The
// text is the database's own message; the cause lets the program say what went wrong in its own
// words.
class DatabaseError : public PortenaError {
 public:
  enum class Cause { Other, Constraint, ReadOnly, NotADatabase, NotOpen };

  explicit DatabaseError(const QString &text, Cause cause = Cause::Other)
      : PortenaError(text), cause_(cause) {}
  Cause cause() const { return cause_; }

 private:
  Cause cause_;
};

}  // namespace portena
