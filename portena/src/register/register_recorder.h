// The desk's side of the card register: which card lies on the reader, who is logged in, and the
// row every card operation leaves. Every row is written when it is made: before the start opens the
// desk's database (the login attempts, refused ones included), through a connection of its own to
// the same database, opened for that row and closed again. A row that cannot be written is reported
// to the operator; the card operation itself stands.
#pragma once

#include <QString>
#include <QVariant>
#include <functional>

#include "register/card_register.h"
#include "database/database_target.h"
#include "orvex/orvex.h"

namespace portena {

class SqlConnection;

struct CardIdentity {
  QString uid;      // hex, empty when the reader could not tell
  QVariant number;  // the card's serial number, null when unknown
};

// The card on the reader now, by its UID (one reader exchange); `status` receives the exchange's.
CardIdentity identify_card(VEL_STATUS *status = nullptr);

class RegisterRecorder {
 public:
  // report shows a failure to record to the operator, with the database's message.
  void setReport(std::function<void(const QString &)> report) { report_ = std::move(report); }
  void setConnection(SqlConnection *connection) { connection_ = connection; }
  // The database the settings name, for the rows written before the start opens it.
  void setTarget(const DatabaseTarget &target) { target_ = target; }
  void setDesk(const QString &desk) { desk_ = desk; }
  // The operator card's number after a successful login.
  void setOperator(int number) { operator_ = number; }

  // Adds the row for an operation on `card`, with this status; outcome, time, desk and operator are
  // filled in. Returns false when it could not be written (after reporting it).
  bool record(const CardIdentity &card, RegisterRow row, uint32_t status);
  // A login attempt: `number` is the card number read from the card (null when none was read).
  void recordLogin(const CardIdentity &card, const QVariant &number, bool accepted, uint32_t status);
  // The login is over and the start goes on to open the database: from now on rows go through
  // the desk's connection, and one that cannot be written (the database did not open) is reported.
  void startWriting() { started_ = true; }

 private:
  bool write(const RegisterRow &row);

  std::function<void(const QString &)> report_;
  SqlConnection *connection_ = nullptr;
  DatabaseTarget target_;
  QString desk_;
  QVariant operator_;
  bool started_ = false;
};

}  // namespace portena
