// How late Portena's main window handles events while its polling timer runs against a reader that
// is absent, plugged in but silent, or slow to open (it answers at 125000 baud only, the last speed
// the open tries), and once it is open with a card on it; and against a reader that falls silent
// once it is open (each step's first call waits out its time-out, then the reopening does). Then with card
// operations clicked one after another against a reader on a serial line that falls silent mid-way,
// and against a database that hangs (another connection holds it locked while the register rows are
// written). A probe timer asks to fire every 10 ms; each firing's delay past its due time is how long an
// event (a click, a key) would have waited. The window must keep every delay under 100 ms.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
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

// Questions are answered Yes (the erase of all rights goes ahead); other boxes are counted.
class PrintedBoxes : public portena::MessageBoxes {
 public:
  portena::Answer ask(QWidget *, const portena::MessageBox &box) override {
    if (box.buttons == portena::MessageBox::Buttons::YesNo) return portena::Answer::Yes;
    if (++shown <= 3) std::fprintf(stderr, "box %s: %s\n", qPrintable(box.title), qPrintable(box.text));
    return portena::Answer::Continue;
  }
  int shown = 0;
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

// Clicks the card buttons in turn, one every 700 ms (so that clicks land during polling steps too),
// and times each operation from its click to its outcome.
class OperationDriver {
 public:
  explicit OperationDriver(portena::TfrmAccessRights &window) : window_(window) {
    window.SetPeriodOfValidity();
    // A right for readers 1 to 4 (no room: nothing to look up in the database).
    window.rights.txtSetFirstReader->setText(QStringLiteral("1"));
    window.rights.txtSetLastReader->setText(QStringLiteral("4"));
    buttons_ = {window.preview.btnLoadDataFromCard, window.rights.btnSetRights,
                window.preview.btnGetDateTimeValidity, window.validity.btnSetDateAndTimes,
                window.preview.btnEraseAllRights};
    click_.setInterval(700);
    QObject::connect(&click_, &QTimer::timeout, [this] {
      if (busy()) return;
      started_ = clock_.nsecsElapsed();
      running_ = true;
      buttons_[next_++ % buttons_.size()]->click();
    });
    watch_.setInterval(2);
    QObject::connect(&watch_, &QTimer::timeout, [this] {
      if (!running_ || busy()) return;
      running_ = false;
      ++done_;
      longest_ms_ = std::max(longest_ms_, (clock_.nsecsElapsed() - started_) / 1e6);
    });
    clock_.start();
    click_.start();
    watch_.start();
  }
  ~OperationDriver() {
    click_.stop();
    watch_.stop();
    // The last operation runs to its end before the window goes.
    while (busy()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
  }
  int done() const { return done_; }
  double longest_ms() const { return longest_ms_; }

 private:
  bool busy() const {
    return window_.FunctionOn() || window_.statusBar().panelText(3) == portena::kCardBusyText;
  }
  portena::TfrmAccessRights &window_;
  std::vector<QPushButton *> buttons_;
  QTimer click_, watch_;
  QElapsedTimer clock_;
  qint64 started_ = 0;
  bool running_ = false;
  std::size_t next_ = 0;
  int done_ = 0;
  double longest_ms_ = 0;
};

// The main window with the simulated reader behind a pseudo-terminal, once its polling has opened it.
std::unique_ptr<portena::TfrmAccessRights> open_serial_window(SimulatorProcess &sim, portena::ProgramGuard &guard) {
  qputenv("ORVEX_SERIAL_PORTS", QByteArray::fromStdString(sim.port()));
  auto window = std::make_unique<portena::TfrmAccessRights>(guard);
  QElapsedTimer waited;
  waited.start();
  while (!window->Connected() && waited.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
  if (!window->Connected()) std::fprintf(stderr, "the reader did not open\n");
  return window;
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
    auto window = open_serial_window(sim, guard);
    sim.command("fault silent");
    report("open, then falls silent (serial)", measure(seconds), *window);
    window.reset();
    ReaderClose();
    qputenv("ORVEX_SERIAL_PORTS", "");
  }

  std::printf("\nCard operations clicked every 700 ms, %d s each\n", seconds);
  std::printf("%-34s %6s %9s %9s %9s %6s   %s\n", "case", "probes", "median", "p99", "max", ">100ms",
              "operations, longest");
  const auto report_operations = [](const char *what, const Lateness &l, const OperationDriver &driver) {
    std::printf("%-34s %6d %9.1f %9.1f %9.1f %6d   %d, %.0f ms\n", what, l.probes, l.median_ms, l.p99_ms,
                l.max_ms, l.over_100ms, driver.done(), driver.longest_ms());
  };
  {
    // Over a serial line every time-out is waited out in full (1.5 s). Half-way through the run the
    // reader falls silent, in the middle of whichever operation is under way. The desk has no
    // register database yet, so its rows are refused at once: this case times the reader alone.
    SimulatorProcess sim(READERSIM_EXECUTABLE, {"--card", "21:04A1B2C3", "--line-timing"});
    auto window = open_serial_window(sim, guard);
    {
      OperationDriver driver(*window);
      QTimer::singleShot(seconds * 500, [&] { sim.command("fault silent"); });
      report_operations("reader falls silent mid-way", measure(seconds), driver);
    }
    window.reset();
    ReaderClose();
    qputenv("ORVEX_SERIAL_PORTS", "");
  }
  {
    // The register rows go to the desk's SQLite database (made here), which another connection holds
    // locked for the whole run: every row waits for the database's busy time-out.
    readersim::VirtualReader device;
    device.reader()->lay_card(readersim::parse_card("21:04A1B2C3"));
    auto window = std::make_unique<portena::TfrmAccessRights>(guard);
    while (!window->Connected()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    {
      QSqlDatabase lock = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-lock"));
      lock.setDatabaseName(work.filePath("r.db"));
      lock.open();
      QSqlQuery(lock).exec(QStringLiteral("BEGIN EXCLUSIVE"));
      {
        OperationDriver driver(*window);
        report_operations("database hangs (register rows)", measure(seconds), driver);
      }
      QSqlQuery(lock).exec(QStringLiteral("ROLLBACK"));
      lock.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-lock"));
    window.reset();
    ReaderClose();
  }
  return 0;
}
