// The frame of the main window: menu column, the container of the two pages, the status bar.
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "main_window/access_rights_window.h"
#include "widgets/form_helpers.h"
#include "widgets/panel_status_bar.h"

namespace portena {
namespace {

// Every menu entry gets the same 40-pixel height and pointing cursor, with the longer description
// shown as its tooltip.
QPushButton *menu_button(const char *name, const QString &text, const QString &hint) {
  auto *push = named<QPushButton>(name, text);
  push->setToolTip(hint);
  push->setCursor(Qt::PointingHandCursor);
  push->setFixedHeight(40);
  return push;
}

}  // namespace

// Creates every widget of the frame and sets the member pointers that the constructor connects
// right after, so it must run before any signal is wired.
void TfrmAccessRights::buildFrame() {
  setObjectName(QStringLiteral("frmAccessRights"));
  // The window keeps its title, system menu, minimise and close boxes, but has no maximise box,
  // since its size is fixed below.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  QFont font(QStringLiteral("Verdana"));
  font.setPixelSize(13);
  setFont(font);
  setFixedSize(769, 365);

  pnlMeni = named<QFrame>("pnlMeni");
  pnlMeni->setFixedWidth(152);
  fill_background(pnlMeni, framework_colour(11053224));
  btnSetRightTimeSee = menu_button("btnSetRightTimeSee", QStringLiteral("PORTENA"),
                                   QStringLiteral("Podesavanje portena i vremena vazenja"));
  btnPreviewErase = menu_button("btnPreviewErase", QStringLiteral("PREGLED "),
                                QStringLiteral("Pregled i brisanje prava vazenja"));
  btnRoomPreview =
      menu_button("btnRoomPreview", QStringLiteral("SOBE"), QStringLiteral("Pregled citaca po sobama"));
  btnRegister =
      menu_button("btnRegister", QStringLiteral("DNEVNIK"), QStringLiteral("Dnevnik operacija sa karticama"));
  btnExit = menu_button("btnExit", QStringLiteral("EXIT"), QStringLiteral("Kraj rada sa aplikacijom"));
  auto *menu = new QVBoxLayout(pnlMeni);
  menu->setContentsMargins(4, 4, 4, 4);
  menu->setSpacing(4);
  menu->addWidget(btnSetRightTimeSee);
  menu->addWidget(btnPreviewErase);
  // The spacing separates the two page buttons from the room and register entries, and the stretch
  // pushes EXIT to the bottom of the column.
  menu->addSpacing(17);
  menu->addWidget(btnRoomPreview);
  menu->addWidget(btnRegister);
  menu->addStretch(1);
  menu->addWidget(btnExit);

  // Both editors share one page side by side, and the trailing stretch takes whatever width they
  // leave.
  rights = build_rights_editor();
  validity = build_validity_editor();
  preview = build_preview_page();
  pnlSetRigthsDateTime = named<QFrame>("pnlSetRigthsDateTime");
  auto *editors = new QHBoxLayout(pnlSetRigthsDateTime);
  editors->setContentsMargins(0, 0, 0, 0);
  editors->setSpacing(0);
  editors->addWidget(rights.pnlSetRights);
  editors->addWidget(validity.pnlSetValidity);
  editors->addStretch(1);

  pnlContainer = named<QFrame>("pnlContainer");
  // The editors' page is index 0 and the preview is index 1; the menu handlers switch between them
  // with setCurrentWidget.
  pages_ = new QStackedLayout(pnlContainer);
  pages_->addWidget(pnlSetRigthsDateTime);
  pages_->addWidget(preview.pnlPreview);

  auto *client = new QWidget;
  auto *row = new QHBoxLayout(client);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(pnlMeni);
  row->addWidget(pnlContainer, 1);
  setCentralWidget(client);
  // The fitting runs once the grid sits inside the window, so grid->font() already reflects the
  // font set on the window above.
  fit_preview_grid(preview.stgPreview);

  // Panels 0 to 2 are as wide as their texts (panel 2: the register rows waiting on the desk), so
  // that panel 3 has the width its longest message needs, the register's note after an outcome
  // included.
  stbStatBar = new PanelStatusBar(QStringLiteral("stbStatBar"), {130, 80, 100, 0});
  // The status bar's height is fixed, so it does not change size with the text of its panels.
  stbStatBar->setFixedHeight(23);
  setStatusBar(stbStatBar);
}

}  // namespace portena
