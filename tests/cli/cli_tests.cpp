// The orvex tool run as a program against orvex-readersim on a pseudo-terminal: every command's
// main path, its failures and their exit statuses, JSON read back, and card images round trip.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <pty.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <vector>

#include "failure.h"
#include "simulator_process.h"

// Declared so posix_spawn can hand orvex the test process's current environment, which carries the
// ORVEX_SERIAL_PORTS value that SetUp or a test has just set with setenv.
extern char **environ;

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

using Bytes = std::vector<uint8_t>;

// The UID of the card the simulator starts with in SetUp; card_image's block 0 begins with the
// same four bytes, so images made here match that card.
constexpr const char *kUid = "04A1B2C3";

// What one run of a program left behind; exit stays -1 when the spawn or the wait failed.
// document() parses stdout as JSON, so calling it on a run that printed text throws nlohmann's
// parse error and the test fails there.
struct Outcome {
  int exit = -1;
  std::string out, err;
  json document() const { return json::parse(out); }
};

// Reads the whole file as bytes; a file that cannot be opened yields an empty string rather than
// an error.
std::string slurp(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The same bytes as slurp, as an unsigned byte vector for comparing card images.
Bytes load(const fs::path &path) {
  const std::string text = slurp(path);
  return Bytes(text.begin(), text.end());
}

// The stream is a temporary, so it is flushed and closed at the end of this statement and the file
// is complete before the next orvex run reads it.
void save(const fs::path &path, const Bytes &bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
}

// Each test gets its own folder, named after the test, and its own simulated reader on a
// pseudo-terminal; orvex finds that reader through ORVEX_SERIAL_PORTS and runs with the folder as
// its working directory.
class Cli : public ::testing::Test {
 protected:
  // The folder is cleared first so files left by an earlier aborted run cannot show up in files()
  // and break its empty or one-name checks.
  void SetUp() override {
    dir_ = fs::current_path() /
           (std::string("cli-work-") + testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // Captured stdout and stderr live inside the test folder under dot names; files() leaves these
    // two out.
    out_ = dir_ / ".stdout";
    err_ = dir_ / ".stderr";
    // A frame split across writes stays whole even when this shared machine stalls the tool for a
    // moment: the simulator waits 200 ms, not 8, before it drops an unfinished frame.
    sim_ = std::make_unique<SimulatorProcess>(
        READERSIM_EXECUTABLE,
        std::vector<std::string>{"--card", std::string("21:") + kUid, "--idle-ms", "200"});
    // Overwrites the variable each time, so a test that pointed it at a missing port or at two
    // ports does not leak that into the next test.
    setenv("ORVEX_SERIAL_PORTS", sim_->port().c_str(), 1);
  }
  // The simulator is destroyed before its folder goes.
  void TearDown() override {
    sim_.reset();
    fs::remove_all(dir_);
  }

  // Runs orvex with the arguments in the test's folder; stdout and stderr come back apart.
  Outcome orvex(const std::vector<std::string> &args) { return finish(start(args)); }

  // Spawns orvex without waiting and returns its pid, or -1 when the spawn failed; finish then
  // returns an Outcome with exit -1. Stdout and stderr are reopened on out_ and err_, stdin on
  // input_ only when that is set, otherwise the child shares the test's stdin.
  pid_t start(const std::vector<std::string> &args) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!input_.empty()) posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input_.c_str(), O_RDONLY, 0);
    // O_TRUNC drops what an earlier run left. In the progress bar test out_ and err_ are both the
    // terminal's name, so the child writes both streams to that one terminal.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<std::string> words{ORVEX_EXECUTABLE};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char *> argv;
    // The argv pointers point into words, which outlives the posix_spawn call below.
    for (auto &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    // posix_spawn here takes no working directory, so the test process changes its own and the
    // child inherits it; relative names such as "in.bin" then resolve in the test folder.
    const fs::path here = fs::current_path();
    fs::current_path(dir_);
    pid_t pid = -1;
    // posix_spawn, not posix_spawnp: ORVEX_EXECUTABLE is used as a path with no PATH search.
    if (posix_spawn(&pid, ORVEX_EXECUTABLE, &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    // The working directory is put back whether or not the spawn worked, so fs::current_path in
    // later SetUp calls is the original one.
    fs::current_path(here);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  // Blocks until the child ends. A child killed by a signal reports 128 plus its number, the way
  // shells show it, so a tool that re-raises SIGINT and one that calls exit(130) both read as 130.
  Outcome finish(pid_t pid) {
    Outcome run;
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return run;
    run.exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = slurp(out_);
    run.err = slurp(err_);
    // The capture files are removed once read, so the next start creates them afresh and no stale
    // text can be read back.
    fs::remove(out_);
    fs::remove(err_);
    return run;
  }

  // Runs orvex with this file as its standard input.
  Outcome orvex_fed(const fs::path &input, const std::vector<std::string> &args) {
    // input_ is set for this one run only and cleared afterwards, so later runs go back to the
    // inherited stdin.
    input_ = input;
    Outcome run = orvex(args);
    input_.clear();
    return run;
  }

  // Sends a control line to the simulator and returns its reply; tests that change the card check
  // that the reply starts with "OK".
  std::string sim(const std::string &command) { return sim_->command(command); }
  // The commands the simulated reader received since the log was last cleared, by command code.
  int commands(uint8_t code) {
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "55 %02X", code);
    int n = 0;
    for (const auto &line : sim_->listing("log"))
      if (line.rfind(prefix, 0) == 0) ++n;
    return n;
  }
  // Counts every logged command, whatever its code, by the shared "55 " prefix.
  int all_commands() {
    int n = 0;
    for (const auto &line : sim_->listing("log"))
      if (line.rfind("55 ", 0) == 0) ++n;
    return n;
  }
  // Waits until the reader has received a command with this code (a job under way).
  bool wait_for_command(uint8_t code) {
    // At most 2000 polls one millisecond apart, about two seconds plus the time each listing
    // takes; a false result lets the caller's ASSERT stop the test instead of hanging.
    for (int i = 0; i < 2000; ++i) {
      if (commands(code) > 0) return true;
      usleep(1000);
    }
    return false;
  }
  fs::path path(const std::string &name) const { return dir_ / name; }
  // The files the test folder holds (the tool's work files only).
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir_))
      if (entry.path() != out_ && entry.path() != err_) names.push_back(entry.path().filename().string());
    return names;
  }

  // An empty input_ means the child inherits stdin.
  fs::path dir_, out_, err_, input_;
  std::unique_ptr<SimulatorProcess> sim_;
};

// A 1K card image in the simulator's factory state with some data and the given trailer keys.
Bytes card_image(const Bytes &key_a, const Bytes &key_b) {
  Bytes image(1024, 0);
  const Bytes block0{0x04, 0xA1, 0xB2, 0xC3, 0x04 ^ 0xA1 ^ 0xB2 ^ 0xC3, 0x08, 0x04, 0x00};
  std::copy(block0.begin(), block0.end(), image.begin());
  for (int s = 0; s < 16; ++s) {
    // The trailer of sector s is block s*4+3; for sector 5 that is block 23 at offset 368, which
    // is why later tests patch keys at 23 * 16.
    uint8_t *t = &image[(s * 4 + 3) * 16];
    std::copy(key_a.begin(), key_a.end(), t);
    t[6] = 0xFF, t[7] = 0x07, t[8] = 0x80, t[9] = 0x69;
    std::copy(key_b.begin(), key_b.end(), t + 10);
    for (int i = 0; i < 16; ++i) image[(s * 4 + 1) * 16 + i] = static_cast<uint8_t>(s * 16 + i);
  }
  return image;
}

// The transport key is six 0xFF bytes; kKeyA and kKeyB are distinct patterns, so a test can tell
// which key ended up where in an image.
const Bytes kTransport(6, 0xFF);
const Bytes kKeyA{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
const Bytes kKeyB{0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5};

}  // namespace

// Covers list, info and card in text and JSON, with --json placed before and after the command
// word, and choosing a reader by index or description.
TEST_F(Cli, ListInfoAndCardWithJsonBeforeOrAfterTheCommand) {
  const Outcome list = orvex({"list"});
  ASSERT_EQ(list.exit, 0) << list.err;
  EXPECT_NE(list.out.find("SIM00001"), std::string::npos) << list.out;
  // --json before the command word; info below puts it after, and both must give the same kind of
  // document.
  const json readers = orvex({"--json", "list"}).document()["readers"];
  ASSERT_EQ(readers.size(), 1u);
  EXPECT_EQ(readers[0]["serial_number"], 0x162E);
  EXPECT_EQ(readers[0]["serial_description"], "SIM00001");

  const json info = orvex({"info", "--json"}).document();
  EXPECT_EQ(info["reader_type"], 0x01020304);
  // The list document carries the reader type as well, and it agrees with what info reports.
  EXPECT_EQ(readers[0]["reader_type"], 0x01020304);
  EXPECT_EQ(info["firmware_version"], "3.7");
  EXPECT_EQ(info["hardware_version"], "1.1");
  EXPECT_EQ(info["firmware_build"], 42);

  // The same command with --json on either side of the command word must give the same document.
  for (const auto &args : {std::vector<std::string>{"--json", "card"}, {"card", "--json"}}) {
    const Outcome card = orvex(args);
    ASSERT_EQ(card.exit, 0) << card.err;
    EXPECT_EQ(card.document()["card_type"], 0x21);
    EXPECT_EQ(card.document()["uid"], kUid);
    EXPECT_EQ(card.document()["card_type_name"], "MIFARE Classic 1K");
  }
  EXPECT_NE(orvex({"card"}).out.find("UID 04A1B2C3"), std::string::npos);

  // A reader chosen by index and by serial description; an index beyond the list is refused.
  EXPECT_EQ(orvex({"--reader", "0", "card"}).exit, 0);
  EXPECT_EQ(orvex({"card", "--reader", "SIM00001"}).exit, 0);
  // With a single simulated reader, index 3 lies past the end of the list; the library's status
  // name reaches stderr and the exit status is 105.
  const Outcome beyond = orvex({"card", "--reader", "3"});
  EXPECT_EQ(beyond.exit, 105);
  EXPECT_NE(beyond.err.find("VEL_DEVICE_INDEX_OUT_OF_BOUND"), std::string::npos) << beyond.err;
}

// Writes and reads a block by number and by sector and index, then a 400-byte linear range through
// files, then reads with other key sources.
TEST_F(Cli, BlocksAndLinearRangesInEveryAddressingForm) {
  const std::string data = "00112233445566778899AABBCCDDEEFF";
  ASSERT_EQ(orvex({"write", "--block", "4", "--data", data}).exit, 0);
  // Sector 1 index 0 is block 4 (sector times four plus index), so this reads back the block just
  // written.
  const Outcome block = orvex({"--json", "read", "--sector", "1", "--index", "0"});
  ASSERT_EQ(block.exit, 0) << block.err;
  EXPECT_EQ(block.document()["data"], data);
  EXPECT_EQ(block.document()["sector"], 1);
  EXPECT_EQ(orvex({"read", "--block", "4"}).out,
            "block 4: 00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF\n");

  // 400 bytes span several sectors and several exchanges; in from a file, out to a file.
  Bytes linear(400);
  // i * 7 wraps modulo 256 in the cast; the first three bytes are 0, 7 and 14, which is why the
  // three-byte read below gives "00070E".
  for (std::size_t i = 0; i < linear.size(); ++i) linear[i] = static_cast<uint8_t>(i * 7);
  save(path("in.bin"), linear);
  const Outcome wrote =
      orvex({"write", "--linear", "100", "-i", "in.bin", "--key", "FFFFFFFFFFFF", "--json"});
  ASSERT_EQ(wrote.exit, 0) << wrote.err;
  EXPECT_EQ(wrote.document()["length"], 400);
  // -o writes the raw bytes to a file, which must equal the input file byte for byte.
  ASSERT_EQ(orvex({"read", "--linear", "100", "--length", "400", "-o", "out.bin"}).exit, 0);
  EXPECT_EQ(load(path("out.bin")), linear);
  const Outcome hex = orvex({"--json", "read", "--linear", "100", "--length", "3"});
  EXPECT_EQ(hex.document()["data"], "00070E");

  // The reader's own key slot: the simulator's slots hold the transport key only when given it.
  sim("key 3 FFFFFFFFFFFF");
  // Slot 3 now holds the transport key, so reading with that slot succeeds; --akm1 is also
  // accepted for the same block.
  EXPECT_EQ(orvex({"read", "--block", "4", "--key-index", "3"}).exit, 0);
  EXPECT_EQ(orvex({"read", "--block", "4", "--akm1"}).exit, 0);
  // A key kept in a file stays out of the process list.
  save(path("key"), Bytes{'F', 'F', 'F', 'F', 'F', 'F', 'F', 'F', 'F', 'F', 'F', 'F', '\n'});
  EXPECT_EQ(orvex({"read", "--block", "4", "--key-file", "key"}).exit, 0);
  // Key B of the transport configuration is readable, so the card serves no data for it.
  EXPECT_EQ(orvex({"read", "--block", "4", "--auth", "B"}).exit, 3);
}

// Each case must exit with its own status and name its cause on stderr. The key fragment
// 5A5B5C5D5E is then looked for on both streams in every case, including those that never passed
// it. An empty expected text always matches, since find("") returns 0, so those cases check only
// the status.
TEST_F(Cli, FailuresExitWithTheirStatusAndNeverShowTheKey) {
  struct Case {
    const char *what;
    std::vector<std::string> args;
    int exit;
    const char *text;  // on stderr
  } cases[] = {
      {"wrong key", {"read", "--block", "4", "--key", "5A5B5C5D5E5F"}, 14, "VEL_AUTH_ERROR"},
      {"key of the wrong length", {"read", "--block", "4", "--key", "5A5B5C5D5E"}, 17, "12 hex digits"},
      {"key that is no hex", {"dump", "-o", "x.bin", "--key", "5A5B5C5D5EZZ"}, 17, "12 hex digits"},
      {"data that is no hex", {"write", "--block", "4", "--data", "0011zz"}, 17, "not hex"},
      {"block of the wrong size", {"write", "--block", "4", "--data", "0011"}, 17, "16 bytes"},
      {"trailer written as a block",
       {"write", "--block", "7", "--data", std::string(32, '0')},
       10,
       "VEL_FORBIDEN_DIRECT_WRITE_IN_SECTOR_TRAILER"},
      {"two key sources", {"read", "--block", "4", "--akm1", "--akm2"}, 17, ""},
      {"right number out of range", {"rights", "get", "10"}, 17, "1 to 9"},
      {"date that does not exist",
       {"validity", "set", "--begin", "2026-02-29 08:00", "--end", "2026-03-01 08:00"},
       17,
       "YYYY-MM-DD"},
      {"output folder missing", {"dump", "-o", "missing/x.bin"}, 18, "cannot write missing/x.bin"},
      {"input file missing", {"restore", "-i", "missing.bin"}, 18, "cannot read missing.bin"},
      {"unknown command", {"format-everything"}, 17, "unknown command 'format-everything'"},
  };
  // The cases run in order against the same card; none of them may change it in a way that breaks
  // a later case.
  for (const auto &c : cases) {
    const Outcome run = orvex(c.args);
    EXPECT_EQ(run.exit, c.exit) << c.what << ": " << run.err;
    EXPECT_NE(run.err.find(c.text), std::string::npos) << c.what << ": " << run.err;
    EXPECT_EQ(run.err.find("5A5B5C5D5E"), std::string::npos) << c.what << ": the key was shown";
    EXPECT_EQ(run.out.find("5A5B5C5D5E"), std::string::npos) << c.what << ": the key was shown";
  }
  // Some cases named output files (x.bin, missing/x.bin); none of them may be left behind, not
  // even a partly written file.
  EXPECT_EQ(files(), std::vector<std::string>{}) << "a failed command left a file";

  // With --json the failure is a document on stdout as well.
  const Outcome json_failure = orvex({"--json", "read", "--block", "4", "--key", "5A5B5C5D5E5F"});
  // The JSON error document gives the library status, its text, and the exit status the process
  // used.
  EXPECT_EQ(json_failure.document()["error"]["status"], 14);
  EXPECT_EQ(json_failure.document()["error"]["status_text"], "[0x0E (14)] VEL_AUTH_ERROR");
  EXPECT_EQ(json_failure.document()["error"]["exit_status"], 14);

  // With no card in the field, each card command exits 8 and names VEL_NO_CARD; the dump must not
  // leave x.bin.
  sim("remove");
  for (const auto &args :
       {std::vector<std::string>{"card"}, {"read", "--block", "1"}, {"dump", "-o", "x.bin"}}) {
    const Outcome no_card = orvex(args);
    EXPECT_EQ(no_card.exit, 8) << args[0];
    EXPECT_NE(no_card.err.find("[0x08 (8)] VEL_NO_CARD"), std::string::npos) << no_card.err;
  }
  EXPECT_EQ(files(), std::vector<std::string>{});

  // A port that does not exist makes the reader fail to open: exit 84, and status 0x54 in the
  // document, which is 84 in decimal.
  setenv("ORVEX_SERIAL_PORTS", path("no-such-port").c_str(), 1);
  const Outcome no_reader = orvex({"--json", "info"});
  EXPECT_EQ(no_reader.exit, 84);
  EXPECT_NE(no_reader.err.find("VEL_READER_OPENING_ERROR"), std::string::npos) << no_reader.err;
  EXPECT_EQ(no_reader.document()["error"]["status"], 0x54);
  // list does not fail without readers; it reports an empty array.
  EXPECT_EQ(orvex({"--json", "list"}).document()["readers"], json::array());
}

// Writes two blocks, dumps the card, loads a blank card with the same UID, restores, dumps again
// and demands the same 1024 bytes.
TEST_F(Cli, DumpRestoreDumpIsByteIdentical) {
  ASSERT_EQ(orvex({"write", "--block", "1", "--data", "0102030405060708090A0B0C0D0E0F10"}).exit, 0);
  ASSERT_EQ(orvex({"write", "--block", "62", "--data", "F0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF"}).exit, 0);
  const Outcome first = orvex({"--json", "dump", "-o", "first.bin"});
  ASSERT_EQ(first.exit, 0) << first.err;
  EXPECT_EQ(first.document()["bytes"], 1024);
  const Bytes image = load(path("first.bin"));
  ASSERT_EQ(image.size(), 1024u);
  // Block 62 starts at offset 62 * 16 = 992, where the first written byte 0xF0 must appear.
  EXPECT_EQ(image[62 * 16], 0xF0);
  // The trailer holds the key that opened the sector, though the card never sends key A.
  EXPECT_EQ(Bytes(image.begin() + 63 * 16, image.begin() + 64 * 16),
            (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0x80, 0x69, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                   0xFF}));
  // The image is created with owner read and write only, nothing for group or others.
  EXPECT_EQ(fs::status(path("first.bin")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  ASSERT_EQ(sim("card 21:04A1B2C3").rfind("OK", 0), 0u);  // a blank card with the same UID
  // Restore writes 47 blocks: 64 in all, less block 0 and the 16 trailers, and reports that it
  // read them back.
  const Outcome restore = orvex({"--json", "restore", "-i", "first.bin"});
  ASSERT_EQ(restore.exit, 0) << restore.err;
  EXPECT_EQ(restore.document()["blocks_written"], 47);  // neither block 0 nor the 16 trailers
  EXPECT_EQ(restore.document()["verified"], true);
  ASSERT_EQ(orvex({"dump", "-o", "second.bin"}).exit, 0);
  EXPECT_EQ(load(path("second.bin")), image);
}

// A dump that fails on one sector leaves the earlier image and no temporary file; a dump cut by
// SIGINT leaves nothing; and images of the wrong size or for the wrong card kind are refused.
TEST_F(Cli, DumpIsAllOrNothingAndRestoreRefusesWhatDoesNotFit) {
  // Sector 5 keeps other keys: the dump names it and leaves neither image nor temporary file.
  Bytes image = card_image(kTransport, kTransport);
  // Block 23 is sector 5's trailer: key A goes at its start and key B at offset 10, so the
  // transport key opens every sector except that one.
  std::copy(kKeyA.begin(), kKeyA.end(), image.begin() + 23 * 16);
  std::copy(kKeyB.begin(), kKeyB.end(), image.begin() + 23 * 16 + 10);
  save(path("laid.bin"), image);
  // The simulator takes the image as its card's contents.
  ASSERT_EQ(sim("dump 21 " + path("laid.bin").string()).rfind("OK", 0), 0u);
  // Removed so that files() afterwards can hold only old.bin.
  fs::remove(path("laid.bin"));
  // An earlier image filled with 0xEE; the failed dump must leave it untouched, content and all.
  save(path("old.bin"), Bytes(1024, 0xEE));
  const Outcome failed = orvex({"dump", "-o", "old.bin"});
  EXPECT_EQ(failed.exit, 14);
  EXPECT_NE(failed.err.find("sector 5 cannot be read"), std::string::npos) << failed.err;
  EXPECT_NE(failed.err.find("key B"), std::string::npos) << failed.err;
  EXPECT_EQ(files(), std::vector<std::string>{"old.bin"});
  EXPECT_EQ(load(path("old.bin")), Bytes(1024, 0xEE)) << "the earlier image was touched";

  // Interrupted, a dump takes its temporary file with it: half-way, and at the very moment the
  // file appears (the signal then lands while the file is being made).
  sim("card 21:04A1B2C3");
  // Started without waiting; the loop waits up to 500 times 2 ms for a second name next to
  // old.bin, which is the dump's temporary file.
  const pid_t dumping = start({"dump", "-o", "cut.bin"});
  for (int i = 0; i < 500 && files().size() < 2; ++i) usleep(2000);
  ASSERT_EQ(files().size(), 2u) << "the dump made no temporary file";
  // The signal arrives while the temporary file exists; afterwards old.bin must be the only file
  // left.
  kill(dumping, SIGINT);
  EXPECT_EQ(finish(dumping).exit, 128 + SIGINT);
  EXPECT_EQ(files(), std::vector<std::string>{"old.bin"});
  // Twenty rounds that send SIGINT the moment a name starting with "cut.bin" is created, which
  // catches the tool while it is still making the file. The capture files are created by each
  // start as well, but their names do not start with "cut.bin", so those events are skipped.
  for (int round = 0; round < 20; ++round) {
    const int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, dir_.c_str(), IN_CREATE), 0);
    const pid_t cut = start({"dump", "-o", "cut.bin"});
    for (;;) {
      alignas(inotify_event) char events[4096];
      // read blocks until at least one event is queued.
      const ssize_t n = read(watch, events, sizeof events);
      ASSERT_GT(n, 0);
      bool made = false;
      // inotify events vary in length: each is the fixed struct followed by len bytes of name, so
      // the walk advances by both.
      for (ssize_t at = 0; at < n;) {
        const auto *event = reinterpret_cast<const inotify_event *>(events + at);
        if (event->len > 0 && std::string(event->name).rfind("cut.bin", 0) == 0) made = true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
      if (made) break;
    }
    kill(cut, SIGINT);
    close(watch);
    // Only reaps the child; its status is not checked because the signal can land at different
    // points.
    finish(cut);
    ASSERT_EQ(files(), std::vector<std::string>{"old.bin"}) << "round " << round;
  }

  // An image of 1000 bytes is refused with exit 19, and the message gives its size.
  save(path("short.bin"), Bytes(1000, 0));
  const Outcome short_image = orvex({"restore", "-i", "short.bin"});
  EXPECT_EQ(short_image.exit, 19);
  EXPECT_NE(short_image.err.find("1000 bytes"), std::string::npos) << short_image.err;

  // The card is replaced by a 4K card, so the 1024-byte old.bin does not fit it and the error
  // names the card type.
  sim("card 22:04A1B2C3D4E5F6");  // a 4K card takes no 1K image
  const Outcome other_size = orvex({"restore", "-i", "old.bin"});
  EXPECT_EQ(other_size.exit, 19);
  EXPECT_NE(other_size.err.find("MIFARE Classic 4K"), std::string::npos) << other_size.err;

  // A card that is not MIFARE Classic is refused with exit 19, before any output file is made.
  sim("card 04:04A1B2C3D4E5F6");  // a Type 2 tag is no MIFARE Classic card
  EXPECT_EQ(orvex({"dump", "-o", "tag.bin"}).exit, 19);
  EXPECT_FALSE(fs::exists(path("tag.bin")));
}

// A dump made with a card's own key A carries that key in the trailers; a restore with --trailers
// checks every trailer's access bytes before writing anything, then writes all 16.
TEST_F(Cli, TrailersTravelOnlyWhenAskedAndBrokenAccessBytesAreRefused) {
  // A card whose sectors open with key A = A0..A5; the dump with that key carries it in the image.
  const Bytes keyed = card_image(kKeyA, kKeyB);
  save(path("keyed.bin"), keyed);
  ASSERT_EQ(sim("dump 21 " + path("keyed.bin").string()).rfind("OK", 0), 0u);
  // The image equals the source in full, trailers included, because the key that opened each
  // sector is what goes into key A.
  ASSERT_EQ(orvex({"dump", "-o", "dumped.bin", "--key", "A0A1A2A3A4A5"}).exit, 0);
  EXPECT_EQ(load(path("dumped.bin")), keyed);

  // A blank card with the same UID replaces the keyed one for the restores below.
  sim("card 21:04A1B2C3");
  Bytes broken = keyed;
  // Block 7 is sector 1's trailer and byte 6 its first access byte; XOR 0x01 flips its lowest bit,
  // turning 0xFF into 0xFE.
  broken[7 * 16 + 6] ^= 0x01;  // sector 1's access bytes no longer agree with their inverted copy
  save(path("broken.bin"), broken);
  const Outcome refused = orvex({"restore", "--trailers", "-i", "broken.bin"});
  EXPECT_EQ(refused.exit, 19);
  EXPECT_NE(refused.err.find("sector 1"), std::string::npos) << refused.err;
  // Block 1 of the blank card is still all zeros, so the refused restore did not write data blocks
  // either.
  EXPECT_EQ(orvex({"read", "--block", "1"}).out, "block 1: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n")
      << "the refused restore wrote to the card";

  const Outcome restore = orvex({"--json", "restore", "--trailers", "-i", "dumped.bin"});
  ASSERT_EQ(restore.exit, 0) << restore.err;
  EXPECT_EQ(restore.document()["trailers_written"], 16);
  // After the restore the trailers hold kKeyA and kKeyB, so the default transport key is refused
  // with exit 14.
  EXPECT_EQ(orvex({"read", "--block", "4"}).exit, 14) << "the transport key still opens the card";
  ASSERT_EQ(orvex({"dump", "-o", "again.bin", "--key", "A0A1A2A3A4A5"}).exit, 0);
  EXPECT_EQ(load(path("again.bin")), keyed);
}

// Sets, reads and erases one of the nine rights, then sets and reads the validity period.
TEST_F(Cli, RightsAndValidity) {
  const Outcome set = orvex(
      {"rights", "set", "3", "--readers", "16-30", "--from", "08:00", "--to", "16:30", "--days", "1-5,7"});
  ASSERT_EQ(set.exit, 0) << set.err;
  const json rights = orvex({"--json", "rights", "get"}).document()["rights"];
  // The list always holds nine entries; entry 2 is right 3, and the others are still erased.
  ASSERT_EQ(rights.size(), 9u);
  EXPECT_EQ(rights[0]["erased"], true);
  // "--days 1-5,7" comes back expanded into the list of single days.
  EXPECT_EQ(rights[2], (json{{"number", 3},
                             {"erased", false},
                             {"first_reader", 16},
                             {"last_reader", 30},
                             {"from", "08:00"},
                             {"to", "16:30"},
                             {"days", {1, 2, 3, 4, 5, 7}}}));
  EXPECT_EQ(orvex({"rights", "get", "3"}).out, "right 3: readers 16-30, 08:00-16:30, days 1,2,3,4,5,7\n");
  // erase without a number or --all is refused with exit 17 rather than erasing every right.
  EXPECT_EQ(orvex({"rights", "erase"}).exit, 17) << "erasing all nine wants --all";
  const Outcome erased = orvex({"--json", "rights", "erase", "3"});
  ASSERT_EQ(erased.exit, 0) << erased.err;
  EXPECT_EQ(erased.document(), (json{{"rights", {3}}, {"erased", true}}));
  EXPECT_EQ(orvex({"--json", "rights", "get", "3"}).document()["rights"][0]["erased"], true);
  ASSERT_EQ(orvex({"rights", "erase", "--all"}).exit, 0);

  // Before any set, both ends of the period are null.
  EXPECT_EQ(orvex({"--json", "validity", "get"}).document(), (json{{"begin", nullptr}, {"end", nullptr}}));
  ASSERT_EQ(orvex({"validity", "set", "--begin", "2026-01-01 08:00", "--end", "2027-02-28T23:59"}).exit, 0);
  EXPECT_EQ(orvex({"validity", "get", "--json"}).document(),
            (json{{"begin", "2026-01-01 08:00"}, {"end", "2027-02-28 23:59"}}));
  // A begin later than the end is refused with exit 17.
  EXPECT_EQ(orvex({"validity", "set", "--begin", "2027-01-01 08:00", "--end", "2026-01-01 08:00"}).exit, 17);
  EXPECT_EQ(orvex({"validity", "get"}).out, "valid from 2026-01-01 08:00 to 2027-02-28 23:59\n");
}

// Stores a key in a reader slot, locks and unlocks the key store by password, and round-trips the
// clock, user data and EEPROM, with no password or key shown on a failure.
TEST_F(Cli, ReaderSettingsAndSecretsStayOutOfTheOutput) {
  // This key file has no trailing newline, unlike the one in the block test; both forms are
  // accepted.
  save(path("key"), Bytes{'A', '0', 'A', '1', 'A', '2', 'A', '3', 'A', '4', 'A', '5'});
  ASSERT_EQ(orvex({"reader", "keys", "set", "3", "--key-file", "key"}).exit, 0);
  save(path("keyed.bin"), card_image(kKeyA, kKeyB));
  ASSERT_EQ(sim("dump 21 " + path("keyed.bin").string()).rfind("OK", 0), 0u);
  // Slot 3 holds kKeyA and the loaded card uses kKeyA in every sector, so reading with the slot
  // proves the key was stored.
  EXPECT_EQ(orvex({"read", "--block", "4", "--key-index", "3"}).exit, 0) << "the stored key opens the card";

  const std::string password = "00000000";  // the simulated reader's factory password
  ASSERT_EQ(orvex({"reader", "keys", "lock", "--password", password}).exit, 0);
  // With the store locked, setting a key is refused with exit 118 and VEL_KEYS_LOCKED.
  const Outcome locked = orvex({"reader", "keys", "set", "4", "--key", "5A5B5C5D5E5F"});
  EXPECT_EQ(locked.exit, 118);
  EXPECT_NE(locked.err.find("VEL_KEYS_LOCKED"), std::string::npos) << locked.err;
  const Outcome wrong = orvex({"reader", "keys", "unlock", "--password", "5A5B5C5D"});
  EXPECT_EQ(wrong.exit, 120);
  EXPECT_NE(wrong.err.find("VEL_WRONG_PASSWORD"), std::string::npos) << wrong.err;
  // The rejected key and the wrong password share the prefix 5A5B5C5D, so one search covers both
  // secrets on both streams.
  for (const auto &o : {locked, wrong}) {
    EXPECT_EQ(o.err.find("5A5B5C5D"), std::string::npos) << "a secret was shown: " << o.err;
    EXPECT_EQ(o.out.find("5A5B5C5D"), std::string::npos) << "a secret was shown: " << o.out;
  }
  ASSERT_EQ(orvex({"reader", "keys", "unlock", "--password", password}).exit, 0);

  // The clock takes twelve hex digits and gives back the same twelve; four digits are refused with
  // exit 17.
  ASSERT_EQ(orvex({"reader", "clock", "set", "--time", "1A0C10081E00", "--password", password}).exit, 0);
  EXPECT_EQ(orvex({"--json", "reader", "clock", "get"}).document()["clock"], "1A0C10081E00");
  EXPECT_EQ(orvex({"reader", "clock", "set", "--time", "1A0C", "--password", password}).exit, 17);

  const std::string user = "000102030405060708090A0B0C0D0E0F";
  ASSERT_EQ(orvex({"reader", "userdata", "set", "--data", user}).exit, 0);
  EXPECT_EQ(orvex({"reader", "userdata", "get", "--json"}).document()["data"], user);

  // 300 bytes take three EEPROM commands each way.
  Bytes eeprom(300);
  // i * 3 wraps modulo 256; the first two bytes are 0 and 3, hence "0003" from the two-byte read
  // at address 100.
  for (std::size_t i = 0; i < eeprom.size(); ++i) eeprom[i] = static_cast<uint8_t>(i * 3);
  save(path("eeprom.bin"), eeprom);
  ASSERT_EQ(
      orvex({"reader", "eeprom", "write", "--address", "100", "-i", "eeprom.bin", "--password", password})
          .exit,
      0);
  ASSERT_EQ(orvex({"reader", "eeprom", "read", "--address", "100", "--length", "300", "-o", "back.bin"}).exit,
            0);
  EXPECT_EQ(load(path("back.bin")), eeprom);
  EXPECT_EQ(
      orvex({"--json", "reader", "eeprom", "read", "--address", "100", "--length", "2"}).document()["data"],
      "0003");
}

// A 4K card is added next to the 1K card; --all reports both in this order, and afterwards the
// single-card command must work again.
TEST_F(Cli, EveryCardInTheFieldByAnticollision) {
  ASSERT_EQ(sim("add 22:04112233445566").rfind("OK", 0), 0u);
  const Outcome all = orvex({"--json", "card", "--all"});
  ASSERT_EQ(all.exit, 0) << all.err;
  const json cards = all.document()["cards"];
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(cards[0]["uid"], kUid);
  EXPECT_EQ(cards[0]["card_type"], 0x21);
  EXPECT_EQ(cards[1]["uid"], "04112233445566");
  EXPECT_EQ(cards[1]["card_type_name"], "MIFARE Classic 4K");
  // Anticollision is off again: the plain card commands work as before.
  EXPECT_EQ(orvex({"card"}).exit, 0);
  sim("remove");
  // With no card left, --all fails with exit 8 like the single-card command.
  EXPECT_EQ(orvex({"card", "--all"}).exit, 8);
}

// The same sequence runs on a Classic 1K card and on a Type 2 tag: format, write four kinds of
// record, count, read as JSON and as text, erase the last record, then erase all.
TEST_F(Cli, NdefRecordsOnAClassicCardAndATypeTwoTag) {
  Bytes picture(40);
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(i);
  save(path("picture.bin"), picture);
  // A factory 1K card and a 144-byte Type 2 tag.
  for (const std::string card : {"21:04A1B2C3", "04:04112233445566"}) {
    SCOPED_TRACE(card);
    // Each round starts from a fresh card, since "card" replaces what the simulator holds.
    ASSERT_EQ(sim("card " + card).rfind("OK", 0), 0u);
    const Outcome format = orvex({"--json", "format"});
    ASSERT_EQ(format.exit, 0) << format.err;
    EXPECT_EQ(format.document()["formatted"], true);
    EXPECT_EQ(orvex({"ndef", "read"}).out, "no records in message 1\n");

    const Outcome uri = orvex({"--json", "ndef", "write", "--uri", "https://example.com/door"});
    ASSERT_EQ(uri.exit, 0) << uri.err;
    // The card was formatted just before, so this write reports that it formatted nothing.
    EXPECT_EQ(uri.document()["card_formatted"], false);
    // The literal is split after \xBD because a hex escape would otherwise take the following
    // digit 1 into itself.
    ASSERT_EQ(orvex({"ndef", "write", "--text",
                     "Sala \xC5\xBD"
                     "1",
                     "--lang", "sr"})
                  .exit,
              0);
    ASSERT_EQ(orvex({"ndef", "write", "--mime", "application/octet-stream", "--data", "0102FF"}).exit, 0);
    const Outcome file = orvex({"ndef", "write", "--mime", "image/x-test", "-i", "picture.bin"});
    ASSERT_EQ(file.exit, 0) << file.err;

    EXPECT_EQ(orvex({"--json", "ndef", "count"}).document(),
              (json{{"messages", 1}, {"records", 4}, {"empty_messages", 0}}));
    const Outcome read = orvex({"ndef", "read", "--json"});
    ASSERT_EQ(read.exit, 0) << read.err;
    const json records = read.document()["records"];
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0]["uri"], "https://example.com/door");
    // The payload is the card's bytes, the prefix https:// as its code 0x04; the URI is written out.
    EXPECT_EQ(records[0]["payload"], "046578616D706C652E636F6D2F646F6F72");
    EXPECT_EQ(records[1]["text"],
              "Sala \xC5\xBD"
              "1");
    EXPECT_EQ(records[1]["language"], "sr");
    EXPECT_EQ(records[1]["encoding"], "UTF-8");
    // The MIME record's whole document: message 1, record 3, TNF 2, an empty id, and the payload
    // as hex.
    EXPECT_EQ(records[2], (json{{"message", 1},
                                {"record", 3},
                                {"tnf", 2},
                                {"type", "application/octet-stream"},
                                {"id", ""},
                                {"payload", "0102FF"}}));
    EXPECT_EQ(records[3]["type"], "image/x-test");
    EXPECT_EQ(records[3]["payload"].get<std::string>().size(), 80u);
    // Text output gives the language in brackets and the text itself.
    EXPECT_EQ(orvex({"ndef", "read", "--index", "2"}).out,
              "message 1 record 2: text (sr) Sala \xC5\xBD"
              "1\n");
    EXPECT_EQ(orvex({"ndef", "read", "--index", "3"}).out,
              "message 1 record 3: MIME application/octet-stream, 3 bytes: 01 02 FF\n");

    // erase without --all removes only the last record: three remain, record 4 is gone (exit 97)
    // and record 3 keeps its payload.
    const Outcome erase = orvex({"--json", "ndef", "erase"});
    ASSERT_EQ(erase.exit, 0) << erase.err;
    EXPECT_EQ(erase.document()["erased"], true);
    EXPECT_EQ(erase.document()["records"], "last");
    EXPECT_EQ(orvex({"--json", "ndef", "count"}).document()["records"], 3);
    EXPECT_EQ(orvex({"ndef", "read", "--index", "4"}).exit, 97) << "the erased record is still there";
    EXPECT_EQ(orvex({"--json", "ndef", "read", "--index", "3"}).document()["records"][0]["payload"],
              "0102FF");
    // erase --all leaves one message with no records, which count reports as one empty message.
    ASSERT_EQ(orvex({"ndef", "erase", "--all"}).exit, 0);
    EXPECT_EQ(orvex({"ndef", "count"}).out, "1 message (1 empty), 0 records\n");
    EXPECT_EQ(orvex({"--json", "ndef", "read"}).document()["records"], json::array());
  }
}

TEST_F(Cli, NdefWriteFormatsABlankCardAndRefusesWhatDoesNotFit) {
  // The factory card is formatted by the first write.
  const Outcome first = orvex({"--json", "ndef", "write", "--uri", "tel:+381111"});
  ASSERT_EQ(first.exit, 0) << first.err;
  // The first write to a factory card formats it and says so; the next write finds it formatted.
  EXPECT_EQ(first.document()["card_formatted"], true);
  EXPECT_EQ(orvex({"--json", "ndef", "write", "--uri", "urn:x"}).document()["card_formatted"], false);

  // A record larger than the tag's 144 bytes is refused and the one before it stays whole.
  ASSERT_EQ(sim("card 04:04112233445566").rfind("OK", 0), 0u);
  // A first record that fits, which the refused write below must leave whole.
  ASSERT_EQ(orvex({"ndef", "write", "--uri", "https://example.com"}).exit, 0);
  // 300 hex digits are 150 bytes of payload, more than the tag's 144, so the write is refused with
  // exit 16 and VEL_MAX_SIZE_EXCEEDED.
  const Outcome too_big = orvex({"ndef", "write", "--mime", "text/plain", "--data", std::string(300, 'A')});
  EXPECT_EQ(too_big.exit, 16);
  EXPECT_NE(too_big.err.find("VEL_MAX_SIZE_EXCEEDED"), std::string::npos) << too_big.err;
  const json kept = orvex({"--json", "ndef", "read"}).document()["records"];
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0]["uri"], "https://example.com");

  // Text from the card reaches a terminal without its control bytes, and JSON stays valid when the
  // card holds bytes that are no UTF-8.
  ASSERT_EQ(orvex({"ndef", "write", "--text", "a\x1B[2Jb\xFF"}).exit, 0);
  // In text output the escape byte 0x1B appears as the four characters \x1B while 0xFF passes
  // unchanged; JSON gives the payload as hex, so neither byte can break the document.
  EXPECT_EQ(orvex({"ndef", "read", "--index", "2"}).out, "message 1 record 2: text (en) a\\x1B[2Jb\xFF\n");
  const Outcome raw = orvex({"--json", "ndef", "read", "--index", "2"});
  ASSERT_EQ(raw.exit, 0) << raw.err;
  EXPECT_EQ(raw.document()["records"][0]["payload"], "02656E611B5B324A62FF");
}

// A record in chunks (CF set on all but the last) shows as the one record it is; the library
// hands out its chunks, the first with the type, the others TNF 6.
TEST_F(Cli, NdefReadJoinsAChunkedRecord) {
  // The message is written as raw bytes to a formatted tag, so the tool reads a message it did not
  // write itself.
  ASSERT_EQ(sim("card 04:04112233445566").rfind("OK", 0), 0u);
  ASSERT_EQ(orvex({"format"}).exit, 0);
  const std::string message = "0320"
                              "B20A03746578742F706C61696E616263"  // text/plain, "abc", CF
                              "3600026465"                        // TNF 6, "de", CF
                              "16000166"                          // TNF 6, "f", the last chunk
                              "51010355046162"                    // URI https://ab, ME
                              "FE";
  // The bytes start at linear address 5.
  ASSERT_EQ(orvex({"write", "--linear", "5", "--data", message}).exit, 0);
  // The three chunks are records 1 to 3 in the library's numbering; the tool shows them joined as
  // record 1 and gives the URI its own number, 4.
  EXPECT_EQ(orvex({"ndef", "read"}).out,
            "message 1 record 1: MIME text/plain, 6 bytes: 61 62 63 64 65 66\n"
            "message 1 record 4: URI https://ab\n");
}

// Each case must exit with its status and name its cause; the formatted cases must leave the
// card's empty message as it was, and every NDEF command must exit 8 with no card.
TEST_F(Cli, NdefFailuresExitWithTheirStatusAndWriteNothing) {
  struct Case {
    const char *what;
    std::vector<std::string> args;
    int exit;
    const char *text;  // on stderr
  };
  // On a factory card count and read fail with exit 14 because there is no NDEF directory.
  const Case unformatted[] = {
      {"count on a factory card", {"ndef", "count"}, 14, "the card has no NDEF directory"},
      {"read on a factory card", {"ndef", "read"}, 14, "the card has no NDEF directory"},
  };
  const Case formatted[] = {
      {"no record kind", {"ndef", "write"}, 17, "--uri URI, --text TEXT or --mime TYPE"},
      {"two record kinds", {"ndef", "write", "--uri", "x:y", "--text", "y"}, 17, "excludes"},
      {"language without text", {"ndef", "write", "--uri", "x:y", "--lang", "sr"}, 17, "requires"},
      {"empty URI", {"ndef", "write", "--uri", ""}, 17, "wants a URI"},
      {"empty language", {"ndef", "write", "--text", "t", "--lang", ""}, 17, "language code"},
      {"MIME without payload", {"ndef", "write", "--mime", "text/plain"}, 17, "--data HEX or -i FILE"},
      {"MIME type without a slash", {"ndef", "write", "--mime", "plain", "--data", "00"}, 17, "media type"},
      {"payload that is no hex", {"ndef", "write", "--mime", "text/plain", "--data", "0g"}, 17, "not hex"},
      {"payload file missing", {"ndef", "write", "--mime", "a/b", "-i", "missing.bin"}, 18, "cannot read"},
      {"message 0", {"ndef", "read", "--message", "0"}, 17, "1 to 255"},
      {"record 256", {"ndef", "read", "--index", "256"}, 17, "1 to 255"},
      {"no ndef command", {"ndef"}, 17, ""},
      {"second message", {"ndef", "read", "--message", "2"}, 97, "VEL_NDEF_MESSAGE_NOT_FOUND"},
      {"record beyond the message", {"ndef", "read", "--index", "1"}, 97, "VEL_NDEF_MESSAGE_NOT_FOUND"},
      {"last record of an empty message", {"ndef", "erase"}, 97, "VEL_NDEF_MESSAGE_NOT_FOUND"},
  };
  // Takes a span so both arrays of cases can be passed as they are.
  const auto run_all = [&](std::span<const Case> cases) {
    for (const auto &c : cases) {
      const Outcome run = orvex(c.args);
      EXPECT_EQ(run.exit, c.exit) << c.what << ": " << run.err;
      EXPECT_NE(run.err.find(c.text), std::string::npos) << c.what << ": " << run.err;
    }
  };
  // The order matters: the unformatted cases need the factory card, so they run before format.
  run_all(unformatted);
  ASSERT_EQ(orvex({"format"}).exit, 0);
  run_all(formatted);
  // None of the formatted cases may have added a record or message.
  EXPECT_EQ(orvex({"ndef", "count"}).out, "1 message (1 empty), 0 records\n") << "a refused command wrote";

  sim("remove");
  for (const auto &args : {std::vector<std::string>{"format"},
                           {"ndef", "write", "--uri", "https://example.com"},
                           {"ndef", "read"},
                           {"ndef", "count"},
                           {"ndef", "erase", "--all"}}) {
    const Outcome no_card = orvex(args);
    // args.back() tells which command failed in the message.
    EXPECT_EQ(no_card.exit, 8) << args.back();
    EXPECT_NE(no_card.err.find("[0x08 (8)] VEL_NO_CARD"), std::string::npos) << no_card.err;
  }
}

// Checks the mapping from library status to exit status without a reader: unknown statuses give
// 125. 1014 gives 102 and 1015 gives 125; 2014 gives 125 and 2015 gives 102, so both sides of each
// edge are pinned.
TEST(CliExitStatus, LibraryStatusesMapIntoOneTo125) {
  struct Case {
    VEL_STATUS status;
    int exit;
  } cases[] = {{VEL_COMMUNICATION_ERROR, 1},
               {VEL_NO_CARD, 8},
               {VEL_AUTH_ERROR, 14},
               {VEL_MAX_SIZE_EXCEEDED, 16},
               {0x11, 125},
               {VEL_COMMUNICATION_BREAK, 80},
               {VEL_READER_OPENING_ERROR, 84},
               {0x57, 125},
               {VEL_WRITE_VERIFICATION_ERROR, 112},
               {VEL_RTC_SET_ERROR, 124},
               {VEL_WRONG_NDEF_CARD_FORMAT, 96},
               {VEL_MAD_VERSION_NOT_SUPPORTED, 101},
               {VEL_FT_STATUS_ERROR_1, 64},
               {VEL_FT_STATUS_ERROR_2, 65},
               {0xAF, 79},
               {0xB3, 125},
               {VEL_DEVICE_WRONG_HANDLE, 104},
               {VEL_DEVICE_ALREADY_CLOSED, 107},
               // A 4 KB card's NDEF sector behind the second directory that cannot be read.
               {VEL_STATUS{1000}, 102},
               {VEL_STATUS{1014}, 102},
               {VEL_STATUS{2015}, 102},
               {VEL_STATUS{2022}, 102},
               {VEL_STATUS{1015}, 125},
               {VEL_STATUS{2014}, 125},
               {MAX_VEL_STATUS, 125}};
  // The status is printed in hex when a case fails.
  for (const auto &c : cases) EXPECT_EQ(orvex_cli::exit_status_of(c.status), c.exit) << std::hex << c.status;
}

// A dump made through a reader slot cannot learn key A, so its image holds zeros there; a trailer
// restore from it is refused until --new-key-a or --new-key-a-file provides the key.
TEST_F(Cli, RestoreNeverWritesAKeyTheDumpDidNotKnow) {
  // A card keyed A0..A5 / B0..B5, dumped with the key from a reader slot: the card never sends key
  // A, so the image holds zeros there, and the dump says so.
  const Bytes keyed = card_image(kKeyA, kKeyB);
  save(path("keyed.bin"), keyed);
  ASSERT_EQ(sim("dump 21 " + path("keyed.bin").string()).rfind("OK", 0), 0u);
  // Slot 3 holds kKeyA, which opens every sector of the loaded card.
  sim("key 3 A0A1A2A3A4A5");
  const Outcome dumped = orvex({"dump", "-o", "slot.bin", "--key-index", "3"});
  ASSERT_EQ(dumped.exit, 0) << dumped.err;
  EXPECT_NE(dumped.out.find("no usable key A in the trailers of sectors 0-15"), std::string::npos) << dumped.out;
  // The same dump as JSON, written over slot.bin, lists all 16 sectors as lacking key A and none
  // as lacking key B.
  const json document = orvex({"--json", "dump", "-o", "slot.bin", "--key-index", "3"}).document();
  EXPECT_EQ(document["sectors_without_key_a"].size(), 16u);
  EXPECT_EQ(document["sectors_without_key_b"], json::array());

  // Onto a blank card: refused as a whole, nothing written, the transport key still opens it.
  sim("card 21:04A1B2C3");
  // The refusal names the sectors and the option that supplies the key.
  const Outcome refused = orvex({"restore", "--trailers", "-i", "slot.bin"});
  EXPECT_EQ(refused.exit, 19);
  EXPECT_NE(refused.err.find("no key A for sectors 0-15"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("--new-key-a"), std::string::npos) << refused.err;
  // Block 5 is sector 1's second block, which would hold 10 11 ... 1F after a data restore; all
  // zeros proves nothing was written.
  EXPECT_EQ(orvex({"read", "--block", "5"}).out, "block 5: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n")
      << "the refused restore wrote data";

  // With the key given (here from a file) the trailers are written and the card opens with it.
  save(path("new-a"), Bytes{'A', '0', 'A', '1', 'A', '2', 'A', '3', 'A', '4', 'A', '5', '\n'});
  // The key from the file fills key A in every trailer; the success message must not contain it.
  const Outcome restored = orvex({"restore", "--trailers", "-i", "slot.bin", "--new-key-a-file", "new-a"});
  ASSERT_EQ(restored.exit, 0) << restored.err;
  EXPECT_EQ(restored.out.find("A0A1A2"), std::string::npos) << "the key was shown";
  ASSERT_EQ(orvex({"dump", "-o", "again.bin", "--key", "A0A1A2A3A4A5"}).exit, 0);
  // The dump with kKeyA equals the original keyed image, so both keys and all data came back.
  EXPECT_EQ(load(path("again.bin")), keyed);
  // A new key is only meaningful with --trailers, so without it the run is refused with exit 17.
  EXPECT_EQ(orvex({"restore", "-i", "slot.bin", "--new-key-a", "A0A1A2A3A4A5"}).exit, 17)
      << "a new key without --trailers";
}

// Sector 5 refuses key A, so the dump must read the other sectors linearly and fall back for
// sector 5 alone, and a restore must write with linear writes only.
TEST_F(Cli, DumpReadsLinearlyAndFallsBackToTheOtherKeySectorBySector) {
  // Sector 5 opens only with key B (the transport key, usable since its access bits hide it), every
  // other sector with key A as well.
  Bytes image = card_image(kTransport, kTransport);
  // Sector 5's key A becomes kKeyA and its access bytes change, while key B stays the transport
  // key.
  std::copy(kKeyA.begin(), kKeyA.end(), image.begin() + 23 * 16);
  image[23 * 16 + 6] = 0x7F, image[23 * 16 + 7] = 0x07, image[23 * 16 + 8] = 0x88;
  save(path("card.bin"), image);
  ASSERT_EQ(sim("dump 21 " + path("card.bin").string()).rfind("OK", 0), 0u);
  // The log is cleared so the counts below cover this dump only.
  sim("log clear");
  const Outcome dumped = orvex({"dump", "-o", "dumped.bin"});
  ASSERT_EQ(dumped.exit, 0) << dumped.err;
  // Five linear reads cover the 752 data bytes; the one that holds sector 5 is read again sector
  // by sector; block 0 and the trailers by block.
  // The second piece (sectors 4 to 7) is refused; sector 5 takes two tries.
  EXPECT_EQ(commands(0x14), 5 + 5);
  EXPECT_EQ(commands(0x16), 1 + 16);  // block 0 and the trailers
  Bytes expected = image;
  // The expected image differs from the loaded card only in sector 5's key A, which the card does
  // not send.
  std::fill_n(expected.begin() + 23 * 16, 6, 0);  // key A of sector 5 is what the card hides
  EXPECT_EQ(load(path("dumped.bin")), expected);
  // The text names sector 5 as lacking a usable key A.
  EXPECT_NE(dumped.out.find("no usable key A in the trailers of sector 5 "), std::string::npos) << dumped.out;

  // A restore writes linearly too, and reads back what it wrote.
  sim("card 21:04A1B2C3");
  save(path("plain.bin"), card_image(kTransport, kTransport));
  // The log is cleared again so only the restore's commands are counted.
  sim("log clear");
  const Outcome restored = orvex({"--json", "restore", "-i", "plain.bin"});
  ASSERT_EQ(restored.exit, 0) << restored.err;
  EXPECT_EQ(restored.document()["blocks_written"], 47);
  EXPECT_EQ(commands(0x17), 0) << "block writes where linear writes serve";
  // The 752 bytes are 47 blocks of 16; 4 pieces of 178 make 712, so a fifth piece is needed.
  EXPECT_EQ(commands(0x15), 5);  // 752 bytes in pieces of 178, the key travelling along
  ASSERT_EQ(orvex({"dump", "-o", "back.bin"}).exit, 0);
  EXPECT_EQ(load(path("back.bin")), card_image(kTransport, kTransport));
}

TEST_F(Cli, ALinkFailureIsRetriedOnceThenReportedWithItsStatusNotAsAKeyRefusal) {
  // A dump with no fault, used as the reference for the dump that meets one.
  ASSERT_EQ(orvex({"dump", "-o", "calm.bin"}).exit, 0);
  // The reader stays silent for one command in the middle of the dump: the exchange is sent again.
  sim("log clear");
  // The fault is set only after the first 0x14 command arrives, so it hits an exchange in the
  // middle of the dump.
  pid_t job = start({"dump", "-o", "once.bin"});
  ASSERT_TRUE(wait_for_command(0x14));
  sim("fault silent once");
  const Outcome once = finish(job);
  ASSERT_EQ(once.exit, 0) << once.err;
  // One retry is enough: the image equals the undisturbed one.
  EXPECT_EQ(load(path("once.bin")), load(path("calm.bin")));

  // Silent for good: the link's status, the sectors named, no other key tried.
  for (const auto &args : {std::vector<std::string>{"dump", "-o", "cut.bin"}, {"restore", "-i", "calm.bin"}}) {
    SCOPED_TRACE(args[0]);
    // The fault from the previous round is cleared first so the job can get under way.
    sim("fault clear");
    sim("log clear");
    job = start(args);
    // A dump is waited on by its first linear read (0x14), a restore by its first linear write
    // (0x15).
    ASSERT_TRUE(wait_for_command(args[0] == "dump" ? 0x14 : 0x15));
    sim("fault silent");
    const Outcome cut = finish(job);
    EXPECT_EQ(cut.exit, 80) << cut.err;
    EXPECT_NE(cut.err.find("VEL_COMMUNICATION_BREAK"), std::string::npos) << cut.err;
    EXPECT_NE(cut.err.find("sector"), std::string::npos) << cut.err;
    EXPECT_EQ(cut.err.find("key B"), std::string::npos) << cut.err;
  }
  // The failed dump leaves no cut.bin.
  EXPECT_FALSE(fs::exists(path("cut.bin")));
}

// A restore killed by SIGINT or SIGTERM must exit with 128 plus the signal and tell on stderr how
// much it had written.
TEST_F(Cli, ARestoreStoppedByASignalSaysWhatItWrote) {
  ASSERT_EQ(orvex({"dump", "-o", "card.bin"}).exit, 0);
  for (int signal_number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal_number);
    // Each round clears the silence left by the previous one and the log, so wait_for_command sees
    // only this job.
    sim("fault clear");
    sim("log clear");
    const pid_t job = start({"restore", "-i", "card.bin"});
    ASSERT_TRUE(wait_for_command(0x15));
    // The reader falls silent, so the restore is surely still under way when the signal comes.
    sim("fault silent");
    // A short pause so the tool is inside a stalled exchange when the signal arrives.
    usleep(100000);
    kill(job, signal_number);
    const Outcome stopped = finish(job);
    EXPECT_EQ(stopped.exit, 128 + signal_number);
    EXPECT_NE(stopped.err.find("orvex: restore stopped; "), std::string::npos) << stopped.err;
    EXPECT_TRUE(stopped.err.find(" written") != std::string::npos) << stopped.err;
  }
}

// "-" means stdin for -i and stdout for -o; writing through a symlink keeps the link, and a device
// is written to rather than replaced.
TEST_F(Cli, DashIsStandardOutputAndInputAndLinksAndDevicesAreWrittenThrough) {
  save(path("block.bin"), Bytes{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC,
                                0xDD, 0xEE, 0xFF});
  // The 16 bytes reach orvex on its stdin.
  const Outcome wrote = orvex_fed(path("block.bin"), {"write", "--block", "4", "-i", "-"});
  ASSERT_EQ(wrote.exit, 0) << wrote.err;
  const Outcome read = orvex({"read", "--block", "4", "-o", "-"});
  ASSERT_EQ(read.exit, 0) << read.err;
  // With -o - stdout holds only the 16 raw bytes, no text.
  EXPECT_EQ(Bytes(read.out.begin(), read.out.end()), load(path("block.bin"))) << "only the bytes on stdout";
  // --json together with -o - is refused with exit 17.
  EXPECT_EQ(orvex({"--json", "read", "--block", "4", "-o", "-"}).exit, 17);

  // A dump to stdout gives exactly the 1024 image bytes.
  const Outcome dumped = orvex({"dump", "-o", "-"});
  ASSERT_EQ(dumped.exit, 0) << dumped.err;
  ASSERT_EQ(dumped.out.size(), 1024u);
  save(path("image.bin"), Bytes(dumped.out.begin(), dumped.out.end()));
  EXPECT_EQ(orvex_fed(path("image.bin"), {"restore", "-i", "-"}).exit, 0);
  // "-" is never taken as a file name.
  EXPECT_FALSE(fs::exists(path("-")));

  // A symlink keeps being a link; its target gets the image. A device is written, not replaced.
  save(path("target.bin"), Bytes(3, 1));
  // The link is relative and resolves inside the test folder.
  fs::create_symlink("target.bin", path("link.bin"));
  ASSERT_EQ(orvex({"dump", "-o", "link.bin"}).exit, 0);
  EXPECT_TRUE(fs::is_symlink(path("link.bin")));
  // The target, three bytes before, now holds the whole image while link.bin is still a link.
  EXPECT_EQ(load(path("target.bin")).size(), 1024u);
  const Outcome device = orvex({"dump", "-o", "/dev/null"});
  EXPECT_EQ(device.exit, 0) << device.err;
  // /dev/null is still a character device after the dump.
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// A password can come from a file or from stdin through "-"; giving two sources, or none, is
// refused with exit 17.
TEST_F(Cli, PasswordsComeFromAFileOrStandardInput) {
  save(path("password"), Bytes{'0', '0', '0', '0', '0', '0', '0', '0', '\n'});
  ASSERT_EQ(orvex({"reader", "keys", "lock", "--password-file", "password"}).exit, 0);
  // The store is locked, so setting a key fails with 118.
  EXPECT_EQ(orvex({"reader", "keys", "set", "4", "--key", "5A5B5C5D5E5F"}).exit, 118);
  // The same password file is fed on stdin.
  const Outcome unlocked = orvex_fed(path("password"), {"reader", "keys", "unlock", "--password-file", "-"});
  EXPECT_EQ(unlocked.exit, 0) << unlocked.err;
  EXPECT_EQ(orvex({"reader", "keys", "lock", "--password", "00000000", "--password-file", "password"}).exit, 17);
  EXPECT_EQ(orvex({"reader", "keys", "lock"}).exit, 17);
}

// The help texts must contain these phrases; help exits 0.
TEST_F(Cli, HelpTextsTellWhatFormatAndRightsDo) {
  const Outcome format = orvex({"format", "--help"});
  EXPECT_EQ(format.exit, 0);
  EXPECT_NE(format.out.find("every data sector is re-keyed"), std::string::npos) << format.out;
  EXPECT_NE(format.out.find("transport key no longer opens block 4"), std::string::npos) << format.out;
  const Outcome rights = orvex({"rights", "set", "--help"});
  EXPECT_NE(rights.out.find("Portena shows them 15 lower"), std::string::npos) << rights.out;
  EXPECT_NE(orvex({"reader", "keys", "lock", "--help"}).out.find("--password-file"), std::string::npos);
  EXPECT_NE(orvex({"restore", "--help"}).out.find("--new-key-a"), std::string::npos);
}

TEST_F(Cli, TextOutputEscapesC1ControlsAsWellAsC0) {
  ASSERT_EQ(orvex({"format"}).exit, 0);
  // CSI as U+009B in UTF-8 and as the lone byte 0x9B; the euro sign's 0x82 stays inside its sequence.
  ASSERT_EQ(orvex({"ndef", "write", "--text", "a\xC2\x9B" "2Jb\x9B" "c\xE2\x82\xAC"}).exit, 0);
  // The written text was split into separate literals so that \x9B does not absorb the following 2
  // or c. Both forms of 0x9B, the UTF-8 pair C2 9B and the lone byte, come out as escapes, while
  // the euro sign's three bytes print unchanged.
  EXPECT_EQ(orvex({"ndef", "read"}).out,
            "message 1 record 1: text (en) a\\xC2\\x9B2Jb\\x9Bc\xE2\x82\xAC\n");
}

// Counts the commands an NDEF read sends against those of a count on the same card.
TEST_F(Cli, NdefReadOfOneMessageReadsTheAreaOncePerRecordBesidesTheCount) {
  ASSERT_EQ(orvex({"ndef", "write", "--uri", "https://example.com"}).exit, 0);
  sim("log clear");
  ASSERT_EQ(orvex({"ndef", "count"}).exit, 0);
  const int count = all_commands();
  sim("log clear");
  // If count sends N commands, two of them for opening the reader, read sends 2 + 2(N - 2) = 2N -
  // 2; with N = 5 that is 8.
  ASSERT_EQ(orvex({"ndef", "read"}).exit, 0);
  // The count and record 1; no search for a record 2.
  EXPECT_EQ(all_commands(), 2 * count - 2) << "the reader is opened once (2 commands), the area read twice";
}

// Both streams go to one pseudo-terminal; the first line of the result must start after a newline,
// so it never shares a line with the progress bar.
TEST_F(Cli, TheProgressBarEndsItsLineBeforeTheResult) {
  // stdout and stderr on one terminal, as a technician sees them.
  int terminal = -1, side = -1;
  char name[256];
  // terminal is the side the test reads; name is the device the child opens for stdout and stderr.
  ASSERT_EQ(openpty(&terminal, &side, name, nullptr, nullptr), 0);
  out_ = name;
  err_ = name;
  const pid_t job = start({"dump", "-o", "card.bin"});
  // Only the child keeps the device open from here on.
  close(side);
  std::string seen;
  char buffer[4096];
  bool ended = false;
  // Reads while output arrives and checks for the child's exit when a poll times out; after the
  // exit it makes one more pass with no timeout to drain what is left, then stops.
  for (;;) {
    pollfd p{terminal, POLLIN, 0};
    ssize_t n = 0;
    if (poll(&p, 1, ended ? 0 : 100) > 0 && (n = ::read(terminal, buffer, sizeof buffer)) > 0) {
      seen.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (ended) break;
    int status = 0;
    ended = waitpid(job, &status, WNOHANG) == job;
  }
  close(terminal);
  // The capture paths are put back for any later run in this test.
  out_ = dir_ / ".stdout";
  err_ = dir_ / ".stderr";
  const auto result = seen.find("MIFARE Classic 1K 04A1B2C3:");
  ASSERT_NE(result, std::string::npos) << seen;
  ASSERT_GT(result, 0u);
  // The byte before the result's first line must be a newline.
  EXPECT_EQ(seen[result - 1], '\n') << seen;
  EXPECT_NE(seen.find("dumping ["), std::string::npos) << seen;
}

// A second, silent simulator is listed after the first; naming the first reader by index,
// description or serial number must never probe the silent port.
TEST_F(Cli, NamingTheFirstReaderProbesNoOtherPort) {
  SimulatorProcess silent(READERSIM_EXECUTABLE, {"--card", "21:04A1B2C3", "--idle-ms", "200"});
  silent.command("fault silent");
  // The variable lists the two ports separated by a colon, the first reader's port first.
  setenv("ORVEX_SERIAL_PORTS", (sim_->port() + ":" + silent.port()).c_str(), 1);
  // 5678 is 0x162E, the serial number list reports for the first reader.
  for (const char *name : {"0", "SIM00001", "5678"}) {
    const Outcome card = orvex({"--reader", name, "card"});
    EXPECT_EQ(card.exit, 0) << name << ": " << card.err;
  }
  // The silent simulator logged no command at all.
  EXPECT_EQ(silent.listing("log"), std::vector<std::string>{}) << "the silent port was probed";
}

// Runs orvex-probe through the shell with stderr sent to probe.err in the current directory: help,
// version, an unknown option, and a port that does not exist.
TEST(OrvexProbe, AnswersHelpAndVersionAndReportsFailuresOnStderr) {
  // fgets reads stdout line by line; exit stays -1 when popen fails or the probe did not exit
  // normally.
  const auto run = [](const std::string &args) {
    Outcome o;
    const std::string command = std::string(ORVEX_PROBE_EXECUTABLE) + " " + args + " 2>probe.err";
    if (std::FILE *p = popen(command.c_str(), "r")) {
      char buffer[512];
      while (std::fgets(buffer, sizeof buffer, p)) o.out += buffer;
      const int status = pclose(p);
      o.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    o.err = slurp("probe.err");
    fs::remove("probe.err");
    return o;
  };
  const Outcome help = run("--help");
  EXPECT_EQ(help.exit, 0);
  EXPECT_NE(help.out.find("Usage: orvex-probe"), std::string::npos) << help.out;
  const Outcome version = run("--version");
  EXPECT_EQ(version.exit, 0);
  EXPECT_EQ(version.out.rfind("orvex-probe ", 0), 0u) << version.out;
  // An unknown option exits 2.
  EXPECT_EQ(run("--frobnicate").exit, 2);
  // This stays set for the rest of the process; the fixture's SetUp sets it again for each Cli
  // test.
  setenv("ORVEX_SERIAL_PORTS", "/nonexistent-port", 1);
  const Outcome none = run("");
  // With no reader the probe exits 1 and names ReaderOpen on stderr, never on stdout.
  EXPECT_EQ(none.exit, 1);
  EXPECT_NE(none.err.find("ReaderOpen"), std::string::npos) << none.err;
  EXPECT_EQ(none.out.find("ReaderOpen"), std::string::npos) << none.out;
}
