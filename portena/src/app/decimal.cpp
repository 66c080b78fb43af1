/*
 * Converts settings text to an int or throws.
 */
#include "app/decimal.h"

#include <QRegularExpression>

#include "app/portena_error.h"

namespace portena {

int to_decimal(const QString &text, const QString &what) {
  static const QRegularExpression kDecimal(QStringLiteral("^[+-]?[0-9]+$"));
  const QString trimmed = text.trimmed();
  bool ok = kDecimal.match(trimmed).hasMatch();
  // toInt runs only after the pattern matches and clears ok on 32-bit overflow, so "99999999999"
  // still throws.
  const int value = ok ? trimmed.toInt(&ok, 10) : 0;
  if (!ok) throw PortenaError(QStringLiteral("%1 nije ceo broj").arg(what));
  return value;
}

}  // namespace portena
