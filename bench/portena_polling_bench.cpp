// How late Portena's main window handles events while its polling timer runs against a reader that
// is absent, plugged in but silent, or slow to open (it answers at 125000 baud only, the last speed
// the open tries), and once it is open with a card on it; and against a reader that falls silent
// once it is open (each step's first call waits out its time-out, then the reopening does). A probe timer
// asks to fire every 10 ms; each firing's delay past its due time is how long an event (a click, a key) would
// have waited. The window must keep every delay under 100 ms.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "main_window/access_rights_window.h"
#include "widgets/message_boxes.h"
#include "orvex/orvex.h"
#include "widgets/panel_status_bar.h"
#include "app/program_guard.h"
#include "readersim/card.h"
#include "readersim/virtual_reader.h"
#include "simulator_process.h"

namespace {

constexpr int kProbeMs = 10;

class PrintedBoxes : public portena::MessageBoxes {
 public:
  portena::Answer ask(QWidget *, const portena::MessageBox &box) override {
    std::fprintf(stderr, "box %s: %s\n", qPrintable(box.title), qPrintable(box.text));
    return portena::Answer::Continue;
  }
};

struct Lateness {
  double max_ms = 0;
  double p99_ms = 0;
  double median_ms = 0;
  int over_100ms = 0;
  int probes = 0;
};

// Runs the event loop for `seconds` while the main window's timer ticks; sums up the probe delays.
Lateness measure(int seconds) {
  std::vector<double> delays;
  QElapsedTimer clock;
  clock.start();
  qint64 due_ns = clock.nsecsElapsed() + kProbeMs * 1000000LL;
  QTimer probe;
  probe.setTimerType(Qt::PreciseTimer);
  probe.setInterval(kProbeMs);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    delays.push_back(std::max<qint64>(0, now - due_ns) / 1e6);
    due_ns = now + kProbeMs * 1000000LL;
  });
  probe.start();
  QEventLoop loop;
  QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
  loop.exec();
  probe.stop();

  Lateness result;
  result.probes = static_cast<int>(delays.size());
  if (delays.empty()) return result;
  std::sort(delays.begin(), delays.end());
  result.max_ms = delays.back();
  result.p99_ms = delays[delays.size() * 99 / 100];
  result.median_ms = delays[delays.size() / 2];
  result.over_100ms =
      static_cast<int>(std::count_if(delays.begin(), delays.end(), [](double d) { return d > 100; }));
  return result;
}

void report(const char *what, const Lateness &l, const portena::TfrmAccessRights &window) {
  std::printf("%-34s %6d %9.1f %9.1f %9.1f %6d   %s\n", what, l.probes, l.median_ms, l.p99_ms, l.max_ms,
              l.over_100ms, qPrintable(window.statusBar().panelText(0)));
}

}  // namespace

int main(int argc, char **argv) {
  const int seconds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 8;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Only the in-process simulated reader: no serial port of the machine takes part.
  qputenv("ORVEX_SERIAL_PORTS", "");
  QApplication app(argc, argv);

  QTemporaryDir work;
  QFile settings(work.filePath("settings.xml"));
  if (!work.isValid() || !settings.open(QIODevice::WriteOnly)) return 1;
  settings.write(
      "<s><appname>bench</appname><admincard>1</admincard><numberofrights>0</numberofrights>"
      "<starthour>8</starthour><startminute>0</startminute><finalhour>16</finalhour>"
      "<finalminute>0</finalminute><daysofweek>5</daysofweek><sqlitedbase><dbname>r.db</dbname>"
      "<dbpath>r.db</dbpath><tableroom>sobe</tableroom></sqlitedbase></s>");
  settings.close();
  QDir::setCurrent(work.path());

  PrintedBoxes boxes;
  portena::ProgramGuard guard(boxes, [](int) {});

  std::printf("Portena event delays while the polling timer runs, %d s each, probe every %d ms\n", seconds,
              kProbeMs);
  std::printf("%-34s %6s %9s %9s %9s %6s   %s\n", "reader", "probes", "median", "p99", "max", ">100ms",
              "panel 0");
  {
    auto window = std::make_unique<portena::TfrmAccessRights>(guard);
    report("absent", measure(seconds), *window);
  }
  ReaderClose();
  {
    readersim::VirtualReader device;
    device.reader()->faults().silence(readersim::Times::kAlways);
    auto window = std::make_unique<portena::TfrmAccessRights>(guard);
    report("plugged in, silent", measure(seconds), *window);
    window.reset();
    ReaderClose();
  }
  {
    readersim::VirtualReader device;
    device.reader()->faults().answer_only_at(125000);
    device.reader()->lay_card(readersim::parse_card("21:04A1B2C3"));
    auto window = std::make_unique<portena::TfrmAccessRights>(guard);
    report("opened at 125000 baud, then open", measure(seconds), *window);
    window.reset();
    ReaderClose();
  }
  {
    // The in-process reader gives a time-out at once; over a serial line the library waits the
    // whole of it, as it would for a real reader.
    SimulatorProcess sim(READERSIM_EXECUTABLE, {"--card", "21:04A1B2C3", "--line-timing"});
    qputenv("ORVEX_SERIAL_PORTS", QByteArray::fromStdString(sim.port()));
    auto window = std::make_unique<portena::TfrmAccessRights>(guard);
    QElapsedTimer waited;
    waited.start();
    while (!window->Connected() && waited.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    if (!window->Connected()) std::fprintf(stderr, "the reader did not open\n");
    sim.command("fault silent");
    report("open, then falls silent (serial)", measure(seconds), *window);
    window.reset();
    ReaderClose();
    qputenv("ORVEX_SERIAL_PORTS", "");
  }
  return 0;
}
