/*
 * Identifies the card on the reader and turns each card operation into a register row with the
 * desk, operator and card filled in. The row is handed to the RegisterWriter without waiting, and
 * outcomes other than Written come back through the report callback.
 */
#include "register/register_recorder.h"

#include "orvex/orvex.h"
#include "app/portena_error.h"

namespace portena {

// A failed exchange or an empty UID returns a card with an empty uid and a null number. UID bytes
// 01 02 03 04 give uid "01020304" and number 0x04030201, that is 67305985.
CardIdentity identify_card(VEL_STATUS *status) {
  uint8_t type = 0;
  uint8_t uid[10] = {};
  uint8_t size = 0;
  CardIdentity card;
  const VEL_STATUS read = GetCardIdEx(&type, uid, &size);
  if (status != nullptr) *status = read;
  if (read != VEL_OK || size == 0) return card;
  card.uid = QByteArray(reinterpret_cast<const char *>(uid), size).toHex().toUpper();
  // The serial number the reader gives for a card: its UID's first four bytes, least significant first.
  if (size >= 4)
    card.number =
        static_cast<qlonglong>(uid[0] | uid[1] << 8 | uid[2] << 16 | static_cast<uint32_t>(uid[3]) << 24);
  return card;
}

RegisterRecorder::RegisterRecorder() {
  QObject::connect(&writer_, &RegisterWriter::outcome, &writer_,
                   [this](quint64, RegisterWriter::Outcome outcome, const QString &message) {
                     // Rows that reach the register are not reported, and nothing is reported
                     // while no callback is set.
                     if (outcome != RegisterWriter::Outcome::Written && report_) report_(outcome, message);
                   });
}

void RegisterRecorder::setTarget(const DatabaseTarget &target, const QString &spool_path) {
  writer_.setTarget(target, spool_path);
}

quint64 RegisterRecorder::record(const CardIdentity &card, RegisterRow row, uint32_t status) {
  if (row.desk_time.isEmpty()) row.desk_time = card_register::now_utc();
  row.desk = desk_;
  row.operator_card = operator_;
  row.uid = card.uid;
  row.card_number = card.number;
  row.status = status;
  if (row.outcome.isEmpty())
    row.outcome = status == VEL_OK ? register_outcome::kDone : register_outcome::kFailed;
  return writer_.enqueue(row);
}

void RegisterRecorder::recordLogin(const CardIdentity &card, const QVariant &number, bool accepted,
                                   uint32_t status) {
  if (accepted) operator_ = number;
  RegisterRow row;
  row.operation = register_operation::kLogin;
  // When the exchange failed, the outcome stays empty, so record marks the row failed.
  if (status == VEL_OK) row.outcome = accepted ? register_outcome::kDone : register_outcome::kRefused;
  const QVariant logged_in = operator_;
  // A refused attempt names the card number that was tried, not the operator.
  operator_ = number;
  record(card, row, status);
  // After an accepted login, this restores the new operator that was set above.
  operator_ = logged_in;
}

}  // namespace portena
