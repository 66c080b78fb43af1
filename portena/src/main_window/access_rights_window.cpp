#include "main_window/access_rights_window.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStackedLayout>
#include <QTimer>

#include "database/data_module.h"
#include "widgets/form_helpers.h"
#include "login/login_window.h"
#include "widgets/panel_status_bar.h"
#include "rooms/room_preview_window.h"
#include "app/site_settings.h"
#include "register/register_spool.h"

namespace portena {

TfrmAccessRights::TfrmAccessRights(ProgramGuard &guard) : guard_(guard) {
  buildFrame();

  on(guard_, btnSetRightTimeSee, &QPushButton::clicked, this, [this] { btnSetRightTimeSeeClick(); });
  on(guard_, btnPreviewErase, &QPushButton::clicked, this, [this] { btnPreviewEraseClick(); });
  on(guard_, btnRoomPreview, &QPushButton::clicked, this, [this] { btnRoomPreviewClick(); });
  on(guard_, btnExit, &QPushButton::clicked, this, [this] { btnExitClick(); });
  on(guard_, btnRegister, &QPushButton::clicked, this, [this] { btnRegisterClick(); });
  on(guard_, rights.cboRoom, &QComboBox::currentIndexChanged, this, [this] { cboRoomChange(); });
  // Choosing the room already shown refills its readers too (after an erase emptied them).
  on(guard_, rights.cboRoom, &QComboBox::activated, this, [this] { cboRoomChange(); });
  connectCardOperations();
  recorder_.setReport(
      [this](RegisterWriter::Outcome outcome, const QString &message) { ReportRegisterFailure(outcome, message); });
  connect(&recorder_.writer(), &RegisterWriter::waitingChanged, this, [this](int rows) {
    if (rows == 0) register_refusal_shown_ = false;
    SetStatusBarValue(*stbStatBar, 2, WaitingRowsText(rows));
  });

  // The polling timer runs from the moment the window is made, through the login and every modal
  // box, to the end of the program.
  Timer = new QTimer(this);
  Timer->setObjectName(QStringLiteral("Timer"));
  Timer->setInterval(800);
  on(guard_, Timer, &QTimer::timeout, this, [this] { TimerTimer(); });
  Timer->start();

  guard_.guard([this] { FormCreate(); });
}

TfrmAccessRights::~TfrmAccessRights() {
  // Reader calls under way cannot be cut short; their outcome is dropped with the window.
  if (reader_thread_.joinable()) reader_thread_.join();
}

void TfrmAccessRights::attach(TfrmLogin &login, TDataModule1 &data, TfrmRoomPreview &rooms) {
  login_ = &login;
  data_ = &data;
  rooms_ = &rooms;
  login.setRecorder(&recorder_);
}

QString WaitingRowsText(int rows) {
  return rows > 0 ? QStringLiteral("CEKA: %1").arg(rows) : QString();
}

void TfrmAccessRights::FormCreate() {
  Conn = false;
  // What was read is taken up also when an element fails: the caption is whatever appname gave,
  // and the register still knows this desk and its database for the login attempts.
  struct Adopt {
    TfrmAccessRights &window;
    QString file;
    ~Adopt() {
      const Settings &s = window.settings_;
      window.setWindowTitle(s.appName);
      window.recorder_.setDesk(desk_name(s.Site));
      window.recorder_.setTarget(database_target(s),
                                 QDir(DeskFilesFolder(file)).filePath(RegisterSpool::fileName()));
    }
  } adopt{*this, {}};
  adopt.file = FindSettingsFile(SettingsPlaces());
  ReadingXMLFile(adopt.file, settings_);
}

void TfrmAccessRights::showEvent(QShowEvent *event) {
  QMainWindow::showEvent(event);
  if (shown_ || event->spontaneous()) return;
  shown_ = true;
  if (const QScreen *screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  bool logged_in = true;
  guard_.guard([&] { logged_in = FormShow(); });
  if (!logged_in) {
    // The program ends here; the main window is never put on the screen.
    setAttribute(Qt::WA_DontShowOnScreen);
    guard_.end(0);
  }
}

bool TfrmAccessRights::FormShow() {
  if (login_->exec() != QDialog::Accepted) return false;
  raise();
  activateWindow();
  SetPeriodOfValidity();
  data_->OpenDatabase(database_target(settings_));
  RoomUpdate();
  RoomChange();
  return true;
}

void TfrmAccessRights::SetStatusBarValue(PanelStatusBar &bar, uint8_t panel, const QString &text) {
  bar.setPanelText(panel, text);
}

void TfrmAccessRights::btnSetRightTimeSeeClick() {
  pages_->setCurrentWidget(pnlSetRigthsDateTime);
  ClearOutcome();
}

void TfrmAccessRights::btnPreviewEraseClick() {
  pages_->setCurrentWidget(preview.pnlPreview);
  ClearOutcome();
}

// A page change clears the last outcome, not the note that the card is being worked on.
void TfrmAccessRights::ClearOutcome() {
  if (stbStatBar->panelText(3) != kCardBusyText) SetStatusBarValue(*stbStatBar, 3, QString());
}

void TfrmAccessRights::btnRoomPreviewClick() {
  rooms_->exec();
  // Other desks may have changed rooms meanwhile: the selector follows the table.
  RoomReload();
}

void TfrmAccessRights::btnExitClick() {
  close();
}

}  // namespace portena
