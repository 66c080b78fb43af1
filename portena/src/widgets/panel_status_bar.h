// A status bar of fixed-width text panels, the last one taking the rest of the width. The panels
// sit in one permanent container, so temporary status messages never hide them.
#pragma once

#include <QList>
#include <QStatusBar>

class QLabel;

namespace portena {

class PanelStatusBar : public QStatusBar {
 public:
  // One panel per width; a width of 0 stretches to the right edge.
  PanelStatusBar(const QString &name, const QList<int> &widths, QWidget *parent = nullptr);

  void setPanelText(int panel, const QString &text);
  QString panelText(int panel) const;
  int panelCount() const { return static_cast<int>(panels_.size()); }

 private:
  QList<QLabel *> panels_;
};

}  // namespace portena
