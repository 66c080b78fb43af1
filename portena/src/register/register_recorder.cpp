#include "register/register_recorder.h"

#include "orvex/orvex.h"
#include "app/portena_error.h"
#include "database/sql_components.h"

namespace portena {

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

bool RegisterRecorder::record(const CardIdentity &card, RegisterRow row, uint32_t status) {
  row.time = card_register::now_utc();
  row.desk = desk_;
  row.operator_card = operator_;
  row.uid = card.uid;
  row.card_number = card.number;
  row.status = status;
  if (row.outcome.isEmpty())
    row.outcome = status == VEL_OK ? register_outcome::kDone : register_outcome::kFailed;
  return write(row);
}

void RegisterRecorder::recordLogin(const CardIdentity &card, const QVariant &number, bool accepted,
                                   uint32_t status) {
  if (accepted) operator_ = number;
  RegisterRow row;
  row.operation = register_operation::kLogin;
  if (status == VEL_OK) row.outcome = accepted ? register_outcome::kDone : register_outcome::kRefused;
  const QVariant logged_in = operator_;
  // A refused attempt names the card number that was tried, not the operator.
  operator_ = number;
  record(card, row, status);
  operator_ = logged_in;
}

bool RegisterRecorder::write(const RegisterRow &row) {
  try {
    if (started_) {
      if (connection_ == nullptr) throw DatabaseError(QStringLiteral("Baza podataka nije otvorena"));
      card_register::insert(*connection_, row);
    } else {
      // The desk's database opens only after the login; a login attempt is written all the same,
      // whether or not a login ever succeeds.
      SqlConnection own(nullptr);
      own.setTarget(target_);
      own.Open();
      card_register::prepare(own);
      card_register::insert(own, row);
    }
    return true;
  } catch (const DatabaseError &error) {
    if (report_) report_(error.text());
    return false;
  }
}

}  // namespace portena
