// Settings and fields hold numbers as text; this turns one into an integer where it is used.
#pragma once

#include <QString>

namespace portena {

// Surrounding blanks are ignored and leading zeros allowed ("0042" is 42). Anything else that is
// not an optionally signed run of decimal digits fitting in 32 bits throws PortenaError naming
// `what`; the text itself is left out of the message, as it may be the operator card's number.
int to_decimal(const QString &text, const QString &what);

}  // namespace portena
