/*
 * Shows a MessageBox description as a modal QMessageBox with Serbian button texts, and turns the
 * pressed button back into an Answer. The two custom buttons of ContinueOrEnd are recognised by
 * pointer. Standard buttons are recognised by their role.
 */
#include "widgets/message_boxes.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

namespace portena {
namespace {

QMessageBox::Icon icon_of(MessageBox::Icon icon) {
  switch (icon) {
    case MessageBox::Icon::Question:
      return QMessageBox::Question;
    case MessageBox::Icon::Warning:
      return QMessageBox::Warning;
    case MessageBox::Icon::Error:
      return QMessageBox::Critical;
    case MessageBox::Icon::Information:
      // Information leaves the switch and reaches the shared return, as would any value outside
      // the enum.
      break;
  }
  return QMessageBox::Information;
}

}  // namespace

Answer WidgetMessageBoxes::ask(QWidget *parent, const MessageBox &box) {
  // The dialog starts with no buttons, and the buttons kind below adds them.
  QMessageBox dialog(icon_of(box.icon), box.title, box.text, QMessageBox::NoButton, parent);
  QPushButton *go_on = nullptr;
  QPushButton *end = nullptr;
  // The informative text is set only when there is one, so no empty area appears under the text.
  if (!box.detail.isEmpty()) dialog.setInformativeText(box.detail);
  // The program speaks Serbian on its buttons too.
  switch (box.buttons) {
    case MessageBox::Buttons::Ok:
      dialog.addButton(QMessageBox::Ok)->setText(QStringLiteral("U redu"));
      break;
    case MessageBox::Buttons::YesNo:
      dialog.addButton(QMessageBox::Yes)->setText(QStringLiteral("Da"));
      dialog.addButton(QMessageBox::No)->setText(QStringLiteral("Ne"));
      dialog.setDefaultButton(QMessageBox::No);
      dialog.setEscapeButton(QMessageBox::No);
      break;
    case MessageBox::Buttons::ContinueOrEnd:
      go_on = dialog.addButton(QStringLiteral("NASTAVI"), QMessageBox::AcceptRole);
      end = dialog.addButton(QStringLiteral("KRAJ RADA"), QMessageBox::DestructiveRole);
      dialog.setDefaultButton(go_on);
      break;
  }
  dialog.exec();
  QAbstractButton *pressed = dialog.clickedButton();
  // The box was left without pressing a button, for example by closing its window.
  if (pressed == nullptr) return Answer::Closed;
  // go_on and end are null for the other button kinds, and pressed is never null here, so these
  // comparisons match only the custom buttons.
  if (pressed == go_on) return Answer::Continue;
  if (pressed == end) return Answer::End;
  switch (dialog.standardButton(pressed)) {
    case QMessageBox::Ok:
      return Answer::Ok;
    case QMessageBox::Yes:
      return Answer::Yes;
    case QMessageBox::No:
      return Answer::No;
    // Any other standard button is also reported as Closed.
    default:
      return Answer::Closed;
  }
}

}  // namespace portena
