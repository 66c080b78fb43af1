// orvex-readersim end to end: the pseudo-terminal a host opens, and the command channel.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "reader_test_support.h"

extern char **environ;

namespace readersim {
namespace {

using namespace std::chrono_literals;

// Reads from fd until `count` bytes or the stop condition or the deadline; returns what came.
template <class Done>
std::string read_until(int fd, std::chrono::milliseconds limit, Done done) {
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done(got)) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd fd_poll{fd, POLLIN, 0};
    if (poll(&fd_poll, 1, static_cast<int>(left.count())) <= 0) break;
    char byte;
    if (read(fd, &byte, 1) != 1) break;
    got += byte;
  }
  return got;
}

class Simulator {
 public:
  explicit Simulator(std::vector<std::string> args) {
    int in[2], out[2];
    EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    args.insert(args.begin(), READERSIM_PROGRAM);
    std::vector<char *> argv;
    for (auto &arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, READERSIM_PROGRAM, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }

  ~Simulator() {
    if (to_ >= 0) close(to_);
    close(from_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }

  std::string line() {
    std::string text = read_until(from_, 5s, [](const std::string &s) { return s.ends_with('\n'); });
    if (text.ends_with('\n')) text.pop_back();
    return text;
  }

  // Sends one command and returns its answer (all lines up to END for listings).
  std::string command(const std::string &text) {
    const std::string line_out = text + "\n";
    EXPECT_EQ(write(to_, line_out.data(), line_out.size()), static_cast<ssize_t>(line_out.size()));
    std::string answer = line();
    if (text == "log" || text == "signals")
      while (!answer.ends_with("END") && !answer.empty()) answer += "\n" + line();
    return answer;
  }

  // Ends the command channel and returns the program's exit status.
  int finish() {
    close(to_);
    to_ = -1;
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
};

int open_port(const std::string &path, speed_t speed) {
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  EXPECT_GE(fd, 0) << path;
  termios settings{};
  tcgetattr(fd, &settings);
  cfmakeraw(&settings);
  cfsetispeed(&settings, speed);
  cfsetospeed(&settings, speed);
  tcsetattr(fd, TCSANOW, &settings);
  return fd;
}

Bytes exchange_over(int fd, const Bytes &command, std::size_t expected) {
  EXPECT_EQ(write(fd, command.data(), command.size()), static_cast<ssize_t>(command.size()));
  auto got = read_until(fd, expected ? 3000ms : 200ms,
                        [&](const std::string &s) { return s.size() >= expected && expected; });
  return Bytes(got.begin(), got.end());
}

TEST(ReaderSimProgram, ServesThePortAndTakesCommands) {
  // A short receive time-out, so that the test below need not wait out the default one.
  Simulator sim({"--card", "21:04A1B2C3", "--idle-ms", "8"});
  const std::string port_line = sim.line();
  ASSERT_TRUE(port_line.starts_with("PORT /dev/")) << port_line;
  const std::string port = port_line.substr(5);

  int fd = open_port(port, B38400);
  EXPECT_EQ(exchange_over(fd, kTypeCommand, 12), kTypeAnswer);
  EXPECT_EQ(exchange_over(fd, {0x55, 0x2C, 0xAA, 0x00, 0xAA, 0xCC, 0xBC}, 12),
            (Bytes{0xDE, 0x2C, 0xED, 0x05, 0x21, 0x04, 0x46, 0x04, 0xA1, 0xB2, 0xC3, 0xDB}));
  EXPECT_EQ(sim.command("remove"), "OK removed");
  EXPECT_EQ(exchange_over(fd, kCardTypeCommand, 7), kNoCard);
  EXPECT_EQ(sim.command("card 21 04A1B2C3"), "OK card 21:04A1B2C3");

  // The simulator reads the line speed the host set.
  EXPECT_EQ(sim.command("fault baud 38400"), "OK fault baud");
  EXPECT_EQ(exchange_over(fd, kCardTypeCommand, 7), (Bytes{0xDE, 0x3C, 0xED, 0x00, 0x21, 0x00, 0x35}));
  close(fd);

  // The host closes and reopens the port, now at another speed: the simulator keeps serving.
  fd = open_port(port, B9600);
  EXPECT_EQ(exchange_over(fd, kTypeCommand, 0), Bytes{});
  EXPECT_EQ(sim.command("fault clear"), "OK fault clear");
  EXPECT_EQ(exchange_over(fd, kTypeCommand, 12), kTypeAnswer);

  // A host that announces a block and then sends none: once the line has been quiet, the reader
  // takes the next bytes as a command again.
  EXPECT_EQ(exchange_over(fd, {0x55, 0x10, 0xAA, 0x05, 0xAA, 0xCC, 0x93}, 7),
            (Bytes{0xAC, 0x10, 0xCA, 0x05, 0x00, 0x00, 0x7A}));
  usleep(50000);
  EXPECT_EQ(exchange_over(fd, kTypeCommand, 12), kTypeAnswer);
  close(fd);

  EXPECT_EQ(sim.command("log"),
            "55 10 AA 00 AA CC 90\n55 2C AA 00 AA CC BC\n55 3C AA 00 00 00 CA\n55 3C AA 00 00 00 CA\n"
            "55 10 AA 00 AA CC 90\n55 10 AA 05 AA CC 93\n55 10 AA 00 AA CC 90\nEND");
  EXPECT_TRUE(sim.command("nonsense").starts_with("ERR "));
  EXPECT_EQ(sim.command("quit"), "OK bye");
  const int status = sim.finish();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(ReaderSimProgram, RefusesABadCommandLine) {
  Simulator sim({"--card", "21:0102"});
  const int status = sim.finish();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
}

// By default the reader waits far longer for an announced block than a loaded host stalls between
// frame and block: a block 100 ms behind its acknowledgement is still taken as the command's.
TEST(ReaderSimProgram, DefaultReceiveTimeOutOutlastsAStalledHost) {
  Simulator sim({"--card", "21:04A1B2C3"});
  const std::string port = sim.line().substr(5);
  int fd = open_port(port, B38400);
  EXPECT_EQ(exchange_over(fd, {0x55, 0x10, 0xAA, 0x05, 0xAA, 0xCC, 0x93}, 7),
            (Bytes{0xAC, 0x10, 0xCA, 0x05, 0x00, 0x00, 0x7A}));
  usleep(100000);
  const uint8_t sum = static_cast<uint8_t>((0x01 ^ 0x02 ^ 0x03 ^ 0x04) + 7);
  EXPECT_FALSE(exchange_over(fd, {0x01, 0x02, 0x03, 0x04, sum}, 7).empty());
  close(fd);
  EXPECT_NE(sim.command("log").find("55 10 AA 05 AA CC 93 + 01 02 03 04"), std::string::npos) << sim.command("log");
}

}  // namespace
}  // namespace readersim
