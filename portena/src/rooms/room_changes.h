// Adding, changing and deleting a room so that several desks can work on one rooms table: each
// change is one short transaction, ended before anything is shown to the operator, and a change
// that another desk's change got ahead of is refused instead of overwriting it.
#pragma once

#include <QString>
#include <QVariantList>
#include <cstdint>

#include "app/portena_error.h"

namespace portena {

class TDataModule1;

// A change refused because the table is not what the operator saw: the room number is taken, or
// the row was changed or deleted at another desk meanwhile. The text is for the operator; the
// detail is the database's own message where it gave one.
class RoomConflict : public DatabaseError {
 public:
  explicit RoomConflict(const QString &text, const QString &detail = QString())
      : DatabaseError(text), detail_(detail) {}
  const QString &detail() const { return detail_; }

 private:
  QString detail_;
};

namespace room_changes {

// The room and reader numbers are digits as the rooms window has checked them already.

// Throws RoomConflict when the number is taken, DatabaseError for anything else the database refuses.
void add(TDataModule1 &data, const QString &room, const QString &first, const QString &last);
// `seen` is the row (IDPrava, BrojSobe, PrviCitac, ZadnjiCitac) as the operator's list showed it.
void change(TDataModule1 &data, const QVariantList &seen, const QString &room, const QString &first,
            const QString &last);
void remove(TDataModule1 &data, const QVariantList &seen);

}  // namespace room_changes
}  // namespace portena
