// What the card register adds to a card operation: writing its row (one insert that commits on its
// own) into the desk's SQLite file and into a local PostgreSQL server; what handing a row to the
// register writer costs the event thread, against a working register and against a server that
// accepts connections and never answers; the time from hand-over until the register has the row
// (through the spool); and identifying the card
// (one reader exchange, against the in-process simulated reader; the protocol opens every command
// with a 10 ms pause). The PostgreSQL figures need the test cluster's settings in the environment
// (eval "$(scripts/pg-test-cluster.sh start)"); without them that part is left out.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "register/card_register.h"
#include "orvex/orvex.h"
#include "app/portena_error.h"
#include "readersim/card.h"
#include "readersim/virtual_reader.h"
#include "register/register_recorder.h"
#include "register/register_writer.h"
#include "database/sql_components.h"
#include "database/sql_dialect.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
  double median;
  double p95;
};

Figures time_ms(int rounds, const std::function<void()> &work) {
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    work();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], times[times.size() * 95 / 100]};
}

portena::RegisterRow sample_row() {
  portena::RegisterRow row;
  row.desk = QStringLiteral("PULT-1");
  row.operator_card = 4660;
  row.uid = QStringLiteral("04A1B2C3");
  row.card_number = 3283263748LL;
  row.operation = portena::register_operation::kWriteRight;
  row.right = 3;
  row.room = 14;
  row.first_reader = 5;
  row.last_reader = 6;
  row.hours = QStringLiteral("08:30-16:45");
  row.days = QStringLiteral("1111100");
  row.outcome = portena::register_outcome::kDone;
  return row;
}

void insert_figures(const char *what, portena::SqlConnection &connection) {
  const portena::RegisterRow row = sample_row();
  const auto insert = [&] {
    portena::RegisterRow timed = row;
    timed.desk_time = portena::card_register::now_utc();
    portena::card_register::insert(connection, timed);
  };
  time_ms(20, insert);  // warm-up: statement preparation, caches
  const Figures f = time_ms(500, insert);
  std::printf("%-44s median %6.3f ms   p95 %6.3f ms\n", what, f.median, f.p95);
}

// The event thread's cost of handing a row over, and the time until the writer tells its outcome.
void writer_figures(const char *what, const portena::DatabaseTarget &target, const QString &spool, int rounds) {
  portena::RegisterWriter writer;
  writer.setTarget(target, spool);
  std::vector<double> handed;
  std::vector<double> told;
  Clock::time_point start;
  QEventLoop loop;
  QObject::connect(&writer, &portena::RegisterWriter::outcome, &loop, [&] {
    told.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    loop.quit();
  });
  for (int i = 0; i < rounds; ++i) {
    start = Clock::now();
    writer.enqueue(sample_row());
    handed.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    loop.exec();
  }
  std::sort(handed.begin(), handed.end());
  std::sort(told.begin(), told.end());
  std::printf("%-44s hand-over median %6.3f ms  max %6.3f ms;  outcome median %8.3f ms  p95 %8.3f ms\n", what,
              handed[handed.size() / 2], handed.back(), told[told.size() / 2], told[told.size() * 95 / 100]);
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  std::printf("What recording adds to one card operation (goal: under 5 ms)\n");
  try {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rooms.db"));
    {
      QFile file(path);
      file.open(QIODevice::WriteOnly);
    }
    portena::SqlConnection sqlite(nullptr);
    sqlite.setDatabaseName(path);
    sqlite.Open();
    QSqlDatabase db = sqlite.database();
    portena::sql_dialect::ensure_register(portena::Backend::SQLite, db);
    insert_figures("register row, desk's SQLite file:", sqlite);
    portena::DatabaseTarget file_target;
    file_target.path = path;
    writer_figures("writer, desk's SQLite file:", file_target, dir.filePath(QStringLiteral("spool.db")), 200);

    // A server that takes the connection and never answers: each row waits out the connect time-out
    // on the writer's thread, never on the event thread.
    QTcpServer silent;
    silent.listen(QHostAddress::LocalHost);
    silent.pauseAccepting();
    portena::DatabaseTarget hung;
    hung.backend = portena::Backend::PostgreSQL;
    hung.host = QStringLiteral("127.0.0.1");
    hung.port = QString::number(silent.serverPort());
    hung.name = QStringLiteral("portena");
    hung.user = QStringLiteral("desk1");
    hung.connect_timeout = 1;
    writer_figures("writer, server that never answers (1 s):", hung, dir.filePath(QStringLiteral("spool-hung.db")), 5);

    if (qEnvironmentVariableIsSet("PORTENA_PG_PORT")) {
      portena::DatabaseTarget target;
      target.backend = portena::Backend::PostgreSQL;
      target.host = qEnvironmentVariable("PORTENA_PG_HOST");
      target.port = qEnvironmentVariable("PORTENA_PG_PORT");
      target.name = qEnvironmentVariable("PORTENA_PG_DATABASE");
      target.user = QStringLiteral("desk1");
      portena::SqlConnection site(nullptr);
      site.setTarget(target);
      site.Open();
      insert_figures("register row, local PostgreSQL (TCP):", site);
      writer_figures("writer, local PostgreSQL (TCP):", target, dir.filePath(QStringLiteral("spool-pg.db")), 200);
    } else {
      std::printf("register row, local PostgreSQL: left out (no PORTENA_PG_* settings; see the header)\n");
    }
  } catch (const portena::PortenaError &error) {
    std::fprintf(stderr, "database: %s\n", error.what());
    return 1;
  }

  readersim::VirtualReader device;
  device.reader()->lay_card(readersim::parse_card("21:04A1B2C3"));
  if (ReaderOpen() != VEL_OK) {
    std::fprintf(stderr, "the simulated reader does not open\n");
    return 1;
  }
  const Figures id = time_ms(50, [] { portena::identify_card(); });
  std::printf("%-44s median %6.3f ms   p95 %6.3f ms  (10 ms of it the protocol's pause)\n",
              "card identification (GetCardIdEx):", id.median, id.p95);
  ReaderClose();
  return 0;
}
