/*
 * Builds a status bar from a row of sunken, centred labels, one per requested width. The row sits
 * in a single container added as a permanent widget. Panels are addressed by their index in the
 * constructor's list.
 */
#include "widgets/panel_status_bar.h"

#include <QHBoxLayout>
#include <QLabel>

namespace portena {

PanelStatusBar::PanelStatusBar(const QString &name, const QList<int> &widths, QWidget *parent)
    : QStatusBar(parent) {
  setObjectName(name);
  setSizeGripEnabled(false);
  auto *container = new QWidget(this);
  auto *row = new QHBoxLayout(container);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // A width above 0 fixes the panel's width. Zero or a negative width stretches with factor 1, so
  // several such panels share the remaining width equally.
  for (int width : widths) {
    auto *panel = new QLabel(container);
    // Panels are named after the bar and numbered from 0: a bar named "status" gets
    // "statusPanel0", "statusPanel1" and so on.
    panel->setObjectName(QStringLiteral("%1Panel%2").arg(name).arg(panels_.size()));
    panel->setAlignment(Qt::AlignCenter);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    if (width > 0) {
      panel->setFixedWidth(width);
      row->addWidget(panel);
    } else {
      row->addWidget(panel, 1);
    }
    panels_.append(panel);
  }
  addPermanentWidget(container, 1);
}

void PanelStatusBar::setPanelText(int panel, const QString &text) {
  // panel must be between 0 and panelCount() - 1, as QList::at requires.
  panels_.at(panel)->setText(text);
}

QString PanelStatusBar::panelText(int panel) const {
  return panels_.at(panel)->text();
}

}  // namespace portena
