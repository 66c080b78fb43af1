// Every modal message box of the program goes through this interface, so that tests answer the
// boxes themselves instead of racing a dialog on the screen.
#pragma once

#include <QString>

class QWidget;

namespace portena {

struct MessageBox {
  enum class Icon { Information, Question, Warning, Error };
  // Every question of the program erases or deletes something: Return and Escape answer "Ne".
  enum class Buttons { Ok, YesNo, ContinueOrEnd };

  QString title;
  QString text;
  Icon icon = Icon::Information;
  Buttons buttons = Buttons::Ok;
  // Shown smaller below the text, such as the database's own message.
  QString detail = {};
};

// Closed covers every way of leaving a box without pressing one of its buttons.
enum class Answer { Ok, Yes, No, Continue, End, Closed };

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  virtual Answer ask(QWidget *parent, const MessageBox &box) = 0;
};

// The real boxes: QMessageBox, modal over parent.
class WidgetMessageBoxes : public MessageBoxes {
 public:
  Answer ask(QWidget *parent, const MessageBox &box) override;
};

}  // namespace portena
