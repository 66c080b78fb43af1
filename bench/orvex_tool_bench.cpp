// The orvex tool against orvex-readersim --line-timing, beside the floor a 250000-baud line sets:
// the 10 ms pause that opens every command plus every frame and block byte at 10 bits. The tool is
// timed as a user meets it, a whole process from start to exit.
//
//   dump of a 4K card   open (reader type, hardware version), card identity, 19 linear reads of
//                       up to 184 bytes for the 3440 data bytes, 41 block reads (block 0 and the
//                       40 trailers), with the transport key travelling in each command
//   ndef read           one record filling a 4K card's NDEF area; its floor is one pass of the
//                       library's own record read over the area, timed in-process
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "orvex/orvex.h"
#include "simulator_process.h"

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kPauseMs = 10.0;
constexpr double kBaud = 250000.0;

double floor_ms(int exchanges, int bytes) { return exchanges * kPauseMs + bytes * 10.0 * 1000.0 / kBaud; }

double median_ms(int rounds, const std::function<bool()> &run) {
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    if (!run()) {
      std::fprintf(stderr, "the run failed\n");
      std::exit(1);
    }
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Runs orvex with its output thrown away; true on exit status 0.
bool orvex(std::vector<std::string> args) {
  args.insert(args.begin(), ORVEX_EXECUTABLE);
  std::vector<char *> argv;
  for (auto &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, ORVEX_EXECUTABLE, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  return failed == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void row(const char *what, double measured, double floor) {
  std::printf("%-44s %10.1f ms %10.1f ms %7.2f\n", what, measured, floor, measured / floor);
}

double load_average() {
  double load = -1;
  if (std::FILE *f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = -1;
    std::fclose(f);
  }
  return load;
}

}  // namespace

int main(int argc, char **argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 9;
  SimulatorProcess sim(READERSIM_EXECUTABLE, {"--card", "22:04112233445566", "--line-timing"});
  setenv("ORVEX_SERIAL_PORTS", sim.port().c_str(), 1);
  const auto image = std::filesystem::temp_directory_path() / ("orvex_tool_bench_" + std::to_string(getpid()));
  std::printf("orvex tool benchmark, orvex-readersim --line-timing on %s, median of %d, load average %.2f\n",
              sim.port().c_str(), rounds, load_average());
  std::printf("%-44s %13s %13s %7s\n", "operation", "measured", "floor", "ratio");

  // Provided-key commands carry an 11-byte block head; every exchange is command, acknowledgement,
  // block, response and the answer block with its checksum.
  const int linear_bytes = 3440, linear_reads = 19;
  const int dump_exchanges = 2 + 1 + linear_reads + 41;
  const int dump_bytes = (7 + 7 + 5) + (7 + 7) + (7 + 7 + 8) + linear_reads * (7 + 7 + 11 + 7 + 1) + linear_bytes +
                         41 * (7 + 7 + 11 + 7 + 17);
  row("dump, MIFARE Classic 4K (63 exchanges)",
      median_ms(rounds, [&] { return orvex({"dump", "-o", image.string()}); }), floor_ms(dump_exchanges, dump_bytes));
  std::filesystem::remove(image);

  // One MIME record as large as the area takes: 3360 bytes less the message head (4), the record
  // head with its type (30) and the terminator.
  if (!orvex({"format"})) return 1;
  const std::string payload(2 * 3325, 'A');
  if (!orvex({"ndef", "write", "--mime", "application/octet-stream", "--data", payload})) {
    std::fprintf(stderr, "cannot write the record\n");
    return 1;
  }
  if (ReaderOpen() != VEL_OK) return 1;
  std::vector<uint8_t> type(256), id(256), data(4096);
  uint8_t tnf = 0, type_length = 0, id_length = 0;
  uint32_t length = 0;
  const double one_pass = median_ms(rounds, [&] {
    return read_ndef_record(1, 1, &tnf, type.data(), &type_length, id.data(), &id_length, data.data(), &length) ==
           VEL_OK;
  });
  ReaderClose();
  row("ndef read, one record filling a 4K area", median_ms(rounds, [&] { return orvex({"ndef", "read"}); }),
      one_pass);
  return 0;
}
