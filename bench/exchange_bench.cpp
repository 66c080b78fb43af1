// Time per exchange and per ReaderOpen against orvex-readersim behind a pseudo-terminal, beside
// the protocol's floor: the 10 ms pause that opens every command plus the frame and block bytes at
// 10 bits each on the line (8N1) at the opening speed. The simulator holds its answers for the
// time the bytes would take on a real line, so the floor is one a real reader would set.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "orvex/orvex.h"
#include "simulator_process.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kPauseMs = 10.0;
constexpr double kBaud = 250000.0;

double floor_ms(int exchanges, int bytes) { return exchanges * kPauseMs + bytes * 10.0 * 1000.0 / kBaud; }

// Median of `rounds` timed calls, in milliseconds; a call that times only a part of itself leaves
// that part's time in *part.
double median_ms(int rounds, const std::function<VEL_STATUS()> &call, const double *part = nullptr) {
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    const VEL_STATUS s = call();
    const auto stop = Clock::now();
    if (s != VEL_OK) {
      std::fprintf(stderr, "call failed: %s\n", VEL_Status2String(s));
      std::exit(1);
    }
    times.push_back(part ? *part : std::chrono::duration<double, std::milli>(stop - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void row(const char *what, double measured, double floor) {
  std::printf("%-40s %9.3f ms %9.3f ms %7.3f\n", what, measured, floor, measured / floor);
}

}  // namespace

int main(int argc, char **argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 200;
  SimulatorProcess sim(READERSIM_EXECUTABLE, {"--card", "21:04A1B2C3", "--line-timing"});
  setenv("ORVEX_SERIAL_PORTS", sim.port().c_str(), 1);
  if (ReaderOpen() != VEL_OK) {
    std::fprintf(stderr, "cannot open the simulated reader on %s\n", sim.port().c_str());
    return 1;
  }
  std::printf("orvex exchange benchmark, orvex-readersim on %s, median of %d\n", sim.port().c_str(), rounds);
  std::printf("%-40s %12s %12s %7s\n", "operation", "measured", "floor", "ratio");

  uint32_t type = 0;
  uint8_t card_type = 0, uid[10], uid_size = 0;
  double last_ms = 0;
  // Command frame, response frame, 5-byte block.
  row("GetReaderType (7 + 7 + 5 bytes)", median_ms(rounds, [&] { return GetReaderType(&type); }), floor_ms(1, 19));
  // Command frame, response frame.
  row("GetKestraCardType (7 + 7 bytes)", median_ms(rounds, [&] { return GetKestraCardType(&card_type); }),
      floor_ms(1, 14));
  // Command frame, response frame, UID block of 4 bytes + checksum.
  row("GetCardIdEx (7 + 7 + 5 bytes)", median_ms(rounds, [&] { return GetCardIdEx(&card_type, uid, &uid_size); }),
      floor_ms(1, 19));
  // The call after one that timed out (the reader silenced once) first waits for a second of quiet
  // on the line, so that a late answer is dropped: the price of a time-out, paid once.
  row("GetKestraCardType after a time-out", median_ms(std::max(rounds / 40, 3), [&] {
        sim.command("fault silent once");
        if (GetKestraCardType(&card_type) != VEL_COMMUNICATION_BREAK) return VEL_STATUS{MAX_VEL_STATUS};
        const auto start = Clock::now();
        const VEL_STATUS s = GetKestraCardType(&card_type);
        last_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        return s;
      }, &last_ms),
      1000.0 + floor_ms(1, 14));
  ReaderClose();
  // Reader type and hardware version at the first speed.
  row("ReaderOpen + ReaderClose (2 exchanges)", median_ms(std::max(rounds / 10, 5), [] {
        const VEL_STATUS s = ReaderOpen();
        ReaderClose();
        return s;
      }),
      floor_ms(2, 19 + 14));
  return 0;
}
