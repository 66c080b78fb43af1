#include "login/login_window.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/decimal.h"
#include "widgets/form_helpers.h"
#include "orvex/orvex.h"
#include "app/portena_error.h"
#include "register/register_recorder.h"

namespace portena {
namespace {

constexpr uint8_t kOperatorBlock = 64;
constexpr uint8_t KEY_INDEX = 5;

}  // namespace

int operator_card_number(const uint8_t (&block)[16]) {
  return block[2] * 256 + block[3];
}

TfrmLogin::TfrmLogin(ProgramGuard &guard, RunOnReader run_on_reader,
                     std::function<bool()> reader_open, std::function<QString()> admin_card)
    : btnLogin(named<QPushButton>("btnLogin", QStringLiteral("LOGOVANJE"))),
      pnlLoginInfo(named<QLabel>("pnlLoginInfo")),
      run_on_reader_(std::move(run_on_reader)),
      reader_open_(std::move(reader_open)),
      admin_card_(std::move(admin_card)) {
  setObjectName(QStringLiteral("frmLogin"));
  setWindowTitle(QStringLiteral("- Logovanje -"));
  // A title and nothing else: no close box, no system menu, no minimise or maximise box.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFixedSize(316, 147);
  setModal(true);
  fill_background(this, framework_colour(13092807));

  QFont button_font(QStringLiteral("Arial"));
  button_font.setPixelSize(16);
  button_font.setBold(true);
  btnLogin->setFont(button_font);
  btnLogin->setCursor(Qt::PointingHandCursor);
  btnLogin->setMinimumHeight(48);

  QFont info_font(QStringLiteral("Arial Black"));
  info_font.setPixelSize(16);
  info_font.setBold(true);
  pnlLoginInfo->setFont(info_font);
  pnlLoginInfo->setAlignment(Qt::AlignCenter);
  pnlLoginInfo->setWordWrap(true);
  pnlLoginInfo->setFrameShape(QFrame::Panel);
  pnlLoginInfo->setFrameShadow(QFrame::Sunken);
  fill_background(pnlLoginInfo, Qt::white);

  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(16, 14, 16, 14);
  column->setSpacing(10);
  column->addWidget(btnLogin);
  column->addWidget(pnlLoginInfo, 1);

  // Return presses LOGOVANJE, wherever the focus is in the window.
  btnLogin->setDefault(true);
  on(guard, btnLogin, &QPushButton::clicked, this, [this] { btnLoginClick(); });
}

// An attempt that reaches no card says why, so that the operator knows what to do next.
void TfrmLogin::ShowUnread(bool busy) {
  if (!reader_open_())
    pnlLoginInfo->setText(QStringLiteral("CITAC NIJE POVEZAN !"));
  else if (busy)
    pnlLoginInfo->setText(QStringLiteral("CITAC JE ZAUZET, POKUSAJTE PONOVO"));
  else
    pnlLoginInfo->setText(QStringLiteral("KARTICA NIJE PROCITANA !"));
}

void TfrmLogin::btnLoginClick() {
  // One attempt at a time: the button waits for the reader's answer.
  btnLogin->setEnabled(false);
  const bool identify = recorder_ != nullptr;
  run_on_reader_(
      [this, identify](ReaderCalls &calls) -> CardOutcome {
        const CardIdentity card = identify ? calls.identify() : CardIdentity{};
        uint8_t block[16] = {};
        // Key A from the reader's key slot 5: the key itself never passes through the program.
        const VEL_STATUS status = calls([&] { return BlockRead(block, kOperatorBlock, AUTH1A, KEY_INDEX); });
        return [this, card, block, status] { FinishLogin(card, block, status); };
      },
      [this] {
        btnLogin->setEnabled(true);
        ShowUnread(true);
      });
}

void TfrmLogin::FinishLogin(const CardIdentity &card, const uint8_t (&block)[16], VEL_STATUS status) {
  struct Again {
    QPushButton *button;
    ~Again() { button->setEnabled(true); }
  } again{btnLogin};
  if (status != VEL_OK) {
    if (recorder_ != nullptr) recorder_->recordLogin(card, QVariant(), false, status);
    ShowUnread(false);
    return;
  }
  const int number = operator_card_number(block);
  int expected = 0;
  try {
    expected = to_decimal(admin_card_(), QStringLiteral("Podesavanje admincard u settings.xml"));
  } catch (const PortenaError &) {
    // No card matches a setting that is not a number: the attempt is refused, and registered so.
    if (recorder_ != nullptr) recorder_->recordLogin(card, number, false, VEL_OK);
    throw;
  }
  const bool accepted = number == expected;
  if (recorder_ != nullptr) recorder_->recordLogin(card, number, accepted, VEL_OK);
  if (accepted) {
    accept();
  } else {
    pnlLoginInfo->setText(QStringLiteral("LOGOVANJE NIJE USPELO !"));
  }
}

void TfrmLogin::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape) return;
  QDialog::keyPressEvent(event);
}

}  // namespace portena
