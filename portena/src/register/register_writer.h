// The desk's way into the card register. A row is handed over and the event thread goes on at once:
// a thread of the writer's own puts it in the spool (register_spool.h) and then delivers the spool,
// oldest row first, through a connection of its own. A register that cannot be reached (a server
// restarting, a session ended, a desk started while the server was down) costs no row: the rows
// wait and go at the next row or the next retry, on a connection opened again. Every row carries an
// identifier made on the desk and the register keeps one row per identifier, so a row sent again
// after a lost answer is kept once.
#pragma once

#include <QObject>
#include <QString>
#include <QThread>

#include "database/database_target.h"
#include "register/card_register.h"

namespace portena {

class RegisterWriter : public QObject {
  Q_OBJECT

 public:
  enum class Outcome {
    Written,      // the register has the row
    Waiting,      // the register cannot be reached: the row waits in the spool
    Refused,      // the register answered and refused the row: it waits in the spool
    NotRecorded,  // neither the register nor the spool took the row
  };
  Q_ENUM(Outcome)

  explicit RegisterWriter(QObject *parent = nullptr);
  // Rows handed over are in the spool (or reported) before the thread ends; waiting rows stay there.
  ~RegisterWriter() override;

  // The register the rows go to and the spool file they wait in; rows left there by an earlier run
  // are delivered now.
  void setTarget(const DatabaseTarget &target, const QString &spool_path);
  // How long the rows wait after a failed delivery before the next try (default 5 s).
  void setRetryInterval(int milliseconds);

  // Hands a row over and returns its ticket; outcome() tells, with the ticket, what became of it.
  // The row gets its identifier here when it has none.
  quint64 enqueue(RegisterRow row);
  // Tries the waiting rows now, without waiting for the retry.
  void deliverNow();
  // Rows not yet in the register: handed over and not yet told, and waiting in the spool.
  int waiting() const { return in_flight_ + spooled_; }

 Q_SIGNALS:
  void outcome(quint64 ticket, portena::RegisterWriter::Outcome outcome, const QString &message);
  void waitingChanged(int rows);

 private:
  class Delivery;
  void told(quint64 ticket, Outcome outcome, const QString &message, int spooled);

  QThread thread_;
  Delivery *delivery_;
  quint64 last_ticket_ = 0;
  int in_flight_ = 0;
  int spooled_ = 0;
};

}  // namespace portena
