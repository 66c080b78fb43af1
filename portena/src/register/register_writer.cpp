#include "register/register_writer.h"

#include <QTimer>
#include <QUuid>
#include <memory>
#include <optional>

#include "app/portena_error.h"
#include "database/sql_components.h"
#include "register/register_spool.h"

namespace portena {
namespace {

// Tickets count from 1: a message with none carries only the spool's count.
constexpr quint64 kNoTicket = 0;

}  // namespace

// Lives on the writer's thread: the spool, the register connection and the retry timer are made
// and used only there.
class RegisterWriter::Delivery : public QObject {
 public:
  explicit Delivery(RegisterWriter &writer) : writer_(writer), retry_(new QTimer(this)) {
    retry_->setSingleShot(true);
    retry_->setInterval(5000);
    connect(retry_, &QTimer::timeout, this, [this] { deliverWaiting(); });
  }

  void configure(const DatabaseTarget &target, const QString &spool_path) {
    connection_ = std::make_unique<SqlConnection>(nullptr);
    connection_->setTarget(target);
    spool_ = std::make_unique<RegisterSpool>(spool_path);
    deliverWaiting();
  }

  void setRetryInterval(int milliseconds) { retry_->setInterval(milliseconds); }

  void accept(quint64 ticket, const RegisterRow &row) {
    if (!spool_) {
      tell(ticket, Outcome::NotRecorded, QStringLiteral("Baza podataka nije otvorena"));
      return;
    }
    try {
      spool_->add(row);
    } catch (const DatabaseError &spool_error) {
      // The spool cannot keep it: the register itself is the row's last chance.
      try {
        open();
        card_register::insert(*connection_, row);
        tell(ticket, Outcome::Written, QString());
      } catch (const DatabaseError &error) {
        tell(ticket, Outcome::NotRecorded, spool_error.text() + QLatin1Char('\n') + error.text());
      }
      return;
    }
    // The row is the spool's newest: it is delivered exactly when the whole spool is.
    report(ticket, deliver());
  }

  void trigger() { deliverWaiting(); }

  void close() {
    retry_->stop();
    connection_.reset();
    spool_.reset();
  }

 private:
  struct Failure {
    QString message;
    bool refused;  // the register answered: the rows wait for its administrator, not for the network
  };

  void open() {
    if (connection_->Connected()) return;
    connection_->Open();
    card_register::prepare(*connection_);
  }

  std::optional<Failure> deliver() {
    if (!spool_) return Failure{QStringLiteral("Baza podataka nije otvorena"), false};
    std::optional<Failure> failure;
    try {
      for (const auto &[place, row] : spool_->waiting()) {
        try {
          open();
          card_register::insert(*connection_, row);
        } catch (const DatabaseError &error) {
          failure = Failure{error.text(), connection_->Connected()};
          break;
        }
        spool_->remove(place);
      }
    } catch (const DatabaseError &error) {
      failure = Failure{error.text(), false};
    }
    if (failure) retry_->start();
    return failure;
  }

  // Delivers the rows left waiting; no row of this call is answered, only the count of those that
  // still wait is told.
  void deliverWaiting() {
    deliver();
    tell(kNoTicket, Outcome::Written, QString());
  }

  void report(quint64 ticket, const std::optional<Failure> &failure) {
    if (!failure) tell(ticket, Outcome::Written, QString());
    else tell(ticket, failure->refused ? Outcome::Refused : Outcome::Waiting, failure->message);
  }

  // Tells the outcome of the row with this ticket, and how many rows the spool holds.
  void tell(quint64 ticket, Outcome outcome, const QString &message) {
    const int spooled = spool_ ? qMax(0, spool_->count()) : 0;
    QMetaObject::invokeMethod(
        &writer_, [writer = &writer_, ticket, outcome, message, spooled] { writer->told(ticket, outcome, message, spooled); },
        Qt::QueuedConnection);
  }

  RegisterWriter &writer_;
  QTimer *retry_;
  std::unique_ptr<SqlConnection> connection_;
  std::unique_ptr<RegisterSpool> spool_;
};

RegisterWriter::RegisterWriter(QObject *parent) : QObject(parent), delivery_(new Delivery(*this)) {
  thread_.setObjectName(QStringLiteral("dnevnik"));
  delivery_->moveToThread(&thread_);
  thread_.start();
}

RegisterWriter::~RegisterWriter() {
  // Queued behind every row handed over: those are in the spool before the thread ends.
  QMetaObject::invokeMethod(delivery_, [d = delivery_] { d->close(); }, Qt::BlockingQueuedConnection);
  thread_.quit();
  thread_.wait();
  delete delivery_;
}

void RegisterWriter::setTarget(const DatabaseTarget &target, const QString &spool_path) {
  QMetaObject::invokeMethod(delivery_, [d = delivery_, target, spool_path] { d->configure(target, spool_path); },
                            Qt::QueuedConnection);
}

void RegisterWriter::setRetryInterval(int milliseconds) {
  QMetaObject::invokeMethod(delivery_, [d = delivery_, milliseconds] { d->setRetryInterval(milliseconds); },
                            Qt::QueuedConnection);
}

quint64 RegisterWriter::enqueue(RegisterRow row) {
  if (row.ref.isEmpty()) row.ref = QUuid::createUuid().toString(QUuid::WithoutBraces);
  const quint64 ticket = ++last_ticket_;
  ++in_flight_;
  Q_EMIT waitingChanged(waiting());
  QMetaObject::invokeMethod(delivery_, [d = delivery_, ticket, row] { d->accept(ticket, row); },
                            Qt::QueuedConnection);
  return ticket;
}

void RegisterWriter::deliverNow() {
  QMetaObject::invokeMethod(delivery_, [d = delivery_] { d->trigger(); }, Qt::QueuedConnection);
}

void RegisterWriter::told(quint64 ticket, Outcome outcome, const QString &message, int spooled) {
  if (ticket != kNoTicket) --in_flight_;
  spooled_ = spooled;
  if (ticket != kNoTicket) Q_EMIT this->outcome(ticket, outcome, message);
  Q_EMIT waitingChanged(waiting());
}

}  // namespace portena
