// The desk after a successful login, for the tests of the rights and validity editors: rooms 12
// (readers 1 to 4) and 14 (5 to 6) in the database, the simulated reader open with a MIFARE
// Classic card on it, the polling timer stopped so that the tests run every step themselves.
#pragma once

#include <QTableWidget>
#include <QTimer>
#include <memory>

#include "orvex/orvex.h"
#include "widgets/panel_status_bar.h"
#include "app/portena_forms.h"
#include "portena_test_support.h"
#include "readersim/virtual_reader.h"

namespace portena_test {

struct Desk {
  Workspace work;
  readersim::VirtualReader device;
  Guarded g;
  std::unique_ptr<portena::PortenaForms> forms;

  // `site` is put into settings.xml: a <sitedatabase> element moves the desk to that server.
  explicit Desk(const QString &site = {}) {
    work.createRooms({{12, 1, 4}, {14, 5, 6}});
    work.writeSettings({}, site);
    device.reader()->state().stored_keys.keys[5] = kOperatorKey;
    device.reader()->lay_card(operator_card(0x12, 0x34));
    forms = std::make_unique<portena::PortenaForms>(g.guard);
    window().findChild<QTimer *>(QStringLiteral("Timer"))->stop();
    window().ReaderLoop();
    if (!finish_step(window())) qFatal("the reader did not open");
    QTimer::singleShot(0, &forms->frmLogin, [this] { forms->frmLogin.btnLogin->click(); });
    window().show();
    if (!window().isVisible() || !g.boxes.shown.isEmpty()) qFatal("the desk did not start");
    device.reader()->lay_card(readersim::parse_card("21:04A1B2C3"));
    device.reader()->clear_received();
  }
  ~Desk() {
    forms.reset();
    ReaderClose();
  }

  portena::TfrmAccessRights &window() { return forms->frmAccessRights; }
  QString panel3() { return window().statusBar().panelText(3); }

  // What the card on the reader holds now.
  readersim::AccessRecords card() { return device.reader()->state().card.value().access; }
  void setCard(const readersim::AccessRecords &records) { device.reader()->state().card->access = records; }
  // The command codes the reader received since the last clear, in order.
  std::vector<uint8_t> commands() {
    std::vector<uint8_t> codes;
    for (const auto &received : device.reader()->received()) codes.push_back(received.frame[1]);
    return codes;
  }
  std::vector<readersim::Signal> signals() { return device.reader()->signals(); }

  // Columns 1 to 13 of a grid row.
  QStringList row(int r) {
    QStringList cells;
    for (int column = 1; column < 14; ++column) cells << window().preview.stgPreview->item(r, column)->text();
    return cells;
  }
};

// A right as the card block holds it: first and last reader, start and end minute of the day (low
// byte first each), day mask.
inline std::array<uint8_t, 9> right_bytes(uint16_t first, uint16_t last, uint16_t start, uint16_t end,
                                          uint8_t days) {
  return {static_cast<uint8_t>(first),     static_cast<uint8_t>(first >> 8), static_cast<uint8_t>(last),
          static_cast<uint8_t>(last >> 8), static_cast<uint8_t>(start),      static_cast<uint8_t>(start >> 8),
          static_cast<uint8_t>(end),       static_cast<uint8_t>(end >> 8),   days};
}

}  // namespace portena_test
