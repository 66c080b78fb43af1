// The desk's side of the card register: which card lies on the reader, who is logged in, and the
// row every card operation leaves. Every row, the login attempts included (refused ones too), is
// handed to the register writer when it is made; the event thread never waits for the register.
// What became of a row is told back later: a row that waits in the desk's spool is delivered when
// the register can be reached; one that neither the register nor the spool took is reported to
// the operator. The card operation itself stands either way.
#pragma once

#include <QString>
#include <QVariant>
#include <functional>

#include "register/card_register.h"
#include "register/register_writer.h"
#include "database/database_target.h"
#include "orvex/orvex.h"

namespace portena {

struct CardIdentity {
  QString uid;      // hex, empty when the reader could not tell
  QVariant number;  // the card's serial number, null when unknown
};

// The card on the reader now, by its UID (one reader exchange); `status` receives the exchange's.
CardIdentity identify_card(VEL_STATUS *status = nullptr);

class RegisterRecorder {
 public:
  // report is told what became of each row that is not in the register at once, with the
  // database's message.
  using Report = std::function<void(RegisterWriter::Outcome, const QString &)>;
  RegisterRecorder();
  void setReport(Report report) { report_ = std::move(report); }
  // The database the settings name, and the spool file beside the settings.
  void setTarget(const DatabaseTarget &target, const QString &spool_path);
  void setDesk(const QString &desk) { desk_ = desk; }
  // The operator card's number after a successful login.
  void setOperator(int number) { operator_ = number; }

  // Hands over the row for an operation on `card`, with this status; outcome, desk and operator
  // are filled in, and the desk's time when the row has none. Returns the writer's ticket.
  quint64 record(const CardIdentity &card, RegisterRow row, uint32_t status);
  // A login attempt: `number` is the card number read from the card (null when none was read).
  void recordLogin(const CardIdentity &card, const QVariant &number, bool accepted, uint32_t status);
  RegisterWriter &writer() { return writer_; }

 private:
  RegisterWriter writer_;
  Report report_;
  QString desk_;
  QVariant operator_;
};

}  // namespace portena
