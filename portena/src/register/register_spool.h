// The desk's spool of register rows: a small SQLite file beside settings.xml holding, in the order
// they were made, the rows the register has not received yet. A row leaves the spool only after
// the register has it; the file outlives the program, so rows left at the end are sent at the next
// start.
#pragma once

#include <QList>
#include <QString>
#include <utility>

#include "register/card_register.h"

namespace portena {

class RegisterSpool {
 public:
  // The spool file's name, beside settings.xml.
  static QString fileName() { return QStringLiteral("portena-dnevnik-ceka.db"); }

  explicit RegisterSpool(QString path);
  ~RegisterSpool();
  RegisterSpool(const RegisterSpool &) = delete;
  RegisterSpool &operator=(const RegisterSpool &) = delete;

  // Keeps the row; returns its place in the spool. Throws DatabaseError.
  qint64 add(const RegisterRow &row);
  // The waiting rows, oldest first, with their places. Throws DatabaseError.
  QList<std::pair<qint64, RegisterRow>> waiting();
  // The register has the row at this place. Throws DatabaseError.
  void remove(qint64 place);
  // How many rows wait; -1 when the file cannot be read.
  int count();

 private:
  void open();

  QString path_;
  QString connection_;
};

}  // namespace portena
