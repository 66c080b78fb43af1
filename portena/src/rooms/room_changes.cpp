/*
 * Room changes all run through data.quListaSoba. Each function closes it, sets an insert or a
 * guarded update or delete, and binds the typed numbers; change and remove also bind the row as
 * the operator saw it. commit() then executes and commits. When change or remove reports zero
 * rows, refuse_stale looks the row up by IDPrava and throws a RoomConflict saying whether it was
 * deleted or changed. A duplicate-value error while executing becomes a RoomConflict naming the
 * room number.
 */
#include "rooms/room_changes.h"

#include "database/data_module.h"
#include "rooms/room_statements.h"

namespace portena::room_changes {
namespace {

const QString kRefreshed = QStringLiteral("Lista soba je osvezena.");

// The text gives the trimmed room number and the refresh notice; the database's own message
// travels as the conflict's detail.
RoomConflict number_taken(const QString &room, const QString &detail) {
  return RoomConflict(QStringLiteral("Broj sobe %1 vec postoji (mozda ga je upravo uneo drugi pult).\n%2")
                          .arg(room.trimmed(), kRefreshed),
                      detail);
}

// Runs the statement that quListaSoba carries and commits it; a broken uniqueness rule becomes the
// operator's message. Returns the number of rows changed.
int commit(TDataModule1 &data, const QString &room) {
  // If ExecSQL throws, Commit is never reached. Only DuplicateValueError is translated; every
  // other exception leaves unchanged.
  try {
    const int rows = data.quListaSoba->ExecSQL();
    data.SQLTrans->Commit();
    return rows;
  } catch (const DuplicateValueError &duplicate) {
    throw number_taken(room, duplicate.text());
  }
}

// No row matched what the operator saw: tell whether it is gone or holds other values now. The
// transaction is over by then, so no lock is held while the operator reads the message.
[[noreturn]] void refuse_stale(TDataModule1 &data, const QVariantList &seen) {
  // The lookup uses myKveri, so quListaSoba keeps the statement it just ran. Zero rows for the key
  // means the row was deleted; a row found means only its values differ from what was seen.
  SqlQuery *lookup = data.myKveri;
  lookup->Close();
  lookup->setSQL(room_sql::select_id(data.table()));
  lookup->setParam(QStringLiteral("id"), seen.value(0));
  lookup->Open();
  const bool gone = lookup->RecordCount() == 0;
  lookup->Close();
  throw RoomConflict(
      (gone ? QStringLiteral("Sobu %1 je u medjuvremenu obrisao drugi pult.\n%2")
            : QStringLiteral("Sobu %1 je u medjuvremenu izmenio drugi pult.\n%2 Proverite nove vrednosti i "
                             "pokusajte ponovo."))
          .arg(seen.value(1).toString(), kRefreshed));
}

// Positions 1 to 3 of seen hold the old room number and readers; they fill the condition that
// room_sql appends to the update and the delete.
void set_seen(SqlQuery *list, const QVariantList &seen) {
  list->setParam(QStringLiteral("staraSoba"), seen.value(1));
  list->setParam(QStringLiteral("stariCitac1"), seen.value(2));
  list->setParam(QStringLiteral("stariCitac2"), seen.value(3));
}

}  // namespace

void add(TDataModule1 &data, const QString &room, const QString &first, const QString &last) {
  SqlQuery *list = data.quListaSoba;
  list->Close();
  list->setSQL(room_sql::insert_room(data.table()));
  // The text is trimmed before toInt, so " 12 " binds 12; the window has already refused anything
  // but digits.
  list->setParam(QStringLiteral("soba"), room.trimmed().toInt());
  list->setParam(QStringLiteral("citac1"), first.trimmed().toInt());
  list->setParam(QStringLiteral("citac2"), last.trimmed().toInt());
  commit(data, room);
}

void change(TDataModule1 &data, const QVariantList &seen, const QString &room, const QString &first,
            const QString &last) {
  SqlQuery *list = data.quListaSoba;
  list->Close();
  list->setSQL(room_sql::update_seen_room(data.table(), data.SQLConn->backend()));
  list->setParam(QStringLiteral("soba"), room.trimmed().toInt());
  list->setParam(QStringLiteral("citac1"), first.trimmed().toInt());
  list->setParam(QStringLiteral("citac2"), last.trimmed().toInt());
  list->setParam(QStringLiteral("id"), seen.value(0));
  set_seen(list, seen);
  // Zero rows changed means no row had both this key and the values the operator saw.
  if (commit(data, room) == 0) refuse_stale(data, seen);
}

void remove(TDataModule1 &data, const QVariantList &seen) {
  SqlQuery *list = data.quListaSoba;
  list->Close();
  list->setSQL(room_sql::delete_seen_room(data.table(), data.SQLConn->backend()));
  list->setParam(QStringLiteral("ID"), seen.value(0));
  set_seen(list, seen);
  // A delete names no room number, so an empty string goes to commit for the duplicate message.
  if (commit(data, QString()) == 0) refuse_stale(data, seen);
}

}  // namespace portena::room_changes
