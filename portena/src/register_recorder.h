// The desk's side of the card register: which card lies on the reader, who is logged in, and the
// row every card operation leaves. Rows made before the database is open (the login attempts) wait
// in memory and are written as soon as it opens. A row that cannot be written is reported to the
// operator; the card operation itself stands.
#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

#include "card_register.h"

namespace portena {

class SqlConnection;

struct CardIdentity {
  QString uid;      // hex, empty when the reader could not tell
  QVariant number;  // the card's serial number, null when unknown
};

// The card on the reader now, by its UID (one reader exchange).
CardIdentity identify_card();

class RegisterRecorder {
 public:
  // report shows a failure to record to the operator, with the database's message.
  void setReport(std::function<void(const QString &)> report) { report_ = std::move(report); }
  void setConnection(SqlConnection *connection) { connection_ = connection; }
  void setDesk(const QString &desk) { desk_ = desk; }
  // The operator card's number after a successful login.
  void setOperator(int number) { operator_ = number; }

  // Adds the row for an operation on `card`, with this status; outcome, time, desk and operator are
  // filled in. Returns false when it could not be written (after reporting it).
  bool record(const CardIdentity &card, RegisterRow row, uint32_t status);
  // A login attempt: `number` is the card number read from the card (null when none was read).
  void recordLogin(const CardIdentity &card, const QVariant &number, bool accepted, uint32_t status);
  // The login is over and the start goes on to open the database: from now on every row is
  // written at once, and one that cannot be (the database did not open) is reported.
  void startWriting() { started_ = true; }
  // Writes the rows that waited for the database. Returns false when one could not be written.
  bool flush();

 private:
  bool write(const RegisterRow &row);

  std::function<void(const QString &)> report_;
  SqlConnection *connection_ = nullptr;
  QString desk_;
  QVariant operator_;
  QList<RegisterRow> waiting_;
  bool started_ = false;
};

}  // namespace portena
