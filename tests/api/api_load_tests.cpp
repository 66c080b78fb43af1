// The library as a program meets it that loads it by name at run time: every published name
// resolves, and every operation of the export table does the same in its single-reader form and in
// its handle form. Two readers sit on the driver double, each answered by a simulated reader of its
// own that starts in the same state: the implicit reader of ReaderOpen on device 0, a handle from
// ReaderOpenM on device 1. Both forms get the same arguments; their driver calls, bytes on the
// wire, statuses and output buffers must match, and each form must touch its own port only.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "driver_double.h"
// Types and the export table only: the test program does not link the library.
#include "orvex/orvex.h"
#include "readersim/card_memory.h"
#include "readersim/field.h"
#include "readersim/reader.h"

namespace {

using driver_double::Bytes;

// ---------------------------------------------------------------------------------------------
// The library, loaded once by its file name through the program's run path.

class Library {
 public:
  static const Library &get() {
    static const Library library;
    return library;
  }
  bool loaded() const { return handle_ != nullptr; }
  const std::string &error() const { return error_; }
  void *symbol(const std::string &name) const { return handle_ ? dlsym(handle_, name.c_str()) : nullptr; }
  template <class Function>
  Function function(const std::string &name) const {
    return reinterpret_cast<Function>(symbol(name));
  }

 private:
  Library() : handle_(dlopen("libOrvex1x.so", RTLD_NOW | RTLD_LOCAL)) {
    if (handle_ == nullptr) error_ = dlerror();
  }
  void *handle_;
  std::string error_;
};

// ---------------------------------------------------------------------------------------------
// Arguments: one slot per parameter, holding both an integer and a buffer; the parameter's type
// decides which one the call gets.

constexpr size_t kBufferSize = 4096;

Bytes operator+(Bytes a, const Bytes &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Bytes text(const std::string &s) {
  return Bytes(s.begin(), s.end());
}
Bytes native32(uint32_t v) {
  Bytes b(4);
  std::memcpy(b.data(), &v, 4);
  return b;
}

const Bytes kCardUid = {0x04, 0xA1, 0xB2, 0xC3};
const Bytes kTransportKey(6, 0xFF);
const Bytes kUriPayload = Bytes{0x04} + text("www.example.com/door/17");

// Integer arguments by parameter name, wherever the name appears; any other integer is 1.
const std::map<std::string, int64_t> kNumbers = {
    {"auth_mode", AUTH1A},  // key A of the sector
    {"key_index", 0},
    {"block_address", 4},  // sector 1, block 0: a value block on the default card
    {"sector_address", 1},
    {"block_in_sector_address", 0},
    {"value_address", 4},
    {"value", 100},
    {"linear_address", 0},
    {"linear_length", 16},
    {"address", 0},  // reader EEPROM
    {"size", 16},
    {"addressing_mode", 1},  // trailer named by its sector
    {"trailer_address", 1},
    {"block0_access", 0},  // transport access conditions: data 000, trailer 001
    {"block1_access", 0},
    {"block2_access", 0},
    {"data_access", 0},
    {"trailer_access", 1},
    {"trailer_byte9", 0x69},
    {"uid_size", 4},
    {"list_size", 5},  // one UID of 4 bytes with its length byte
    {"first_reader", 10},
    {"last_reader", 20},
    {"start_hour", 8},
    {"start_minute", 0},
    {"end_hour", 16},
    {"end_minute", 30},
    {"begin_year", 24},
    {"end_year", 25},
    {"end_month", 12},
    {"end_day", 31},
    // Seconds since 1970: a million minutes after the encryption job's epoch (late 2013), 90
    // minutes long.
    {"valid_from", 1325383200 + 60 * 1000000},
    {"valid_until", 1325383200 + 60 * 1000090},
};

// Where one operation reads a parameter otherwise than the rest of the table does.
const std::map<std::pair<std::string, std::string>, int64_t> kOperationNumbers = {
    // Full years here, where the validity record takes them less 2000.
    {{"tam_set_credit_and_period_validity", "begin_year"}, 2024},
    {{"tam_set_credit_and_period_validity", "end_year"}, 2025},
};

// First bytes of pointer arguments by parameter name; any other buffer starts zeroed.
const std::map<std::string, Bytes> kBuffers = {
    {"password", text("00000000")},  // the reader's factory password
    {"old_password", text("00000000")},
    {"new_password", text("00000000")},
    {"key", kTransportKey},
    {"provided_key", kTransportKey},
    {"new_key_a", kTransportKey},
    {"new_key_b", kTransportKey},
    {"trailer_bytes", kTransportKey + Bytes{0xFF, 0x07, 0x80, 0x69} + kTransportKey},
    {"uid", kCardUid},
    {"day_flags", {1, 1, 1, 1, 1, 0, 0}},
    // An NDEF URI record, https://www.example.com/door/17.
    {"tnf", {0x01}},
    {"type_record", text("U")},
    {"type_length", {0x01}},
    {"id_length", {0x00}},
    {"payload", kUriPayload},
    {"payload_length", native32(static_cast<uint32_t>(kUriPayload.size()))},
};

class Arguments {
 public:
  Arguments(const std::string &operation, const std::vector<std::string> &names)
      : numbers_(names.size(), 1), buffers_(names.size()) {
    for (size_t i = 0; i < names.size(); ++i) {
      if (auto n = kNumbers.find(names[i]); n != kNumbers.end()) numbers_[i] = n->second;
      if (auto n = kOperationNumbers.find({operation, names[i]}); n != kOperationNumbers.end())
        numbers_[i] = n->second;
      if (auto b = kBuffers.find(names[i]); b != kBuffers.end())
        std::copy(b->second.begin(), b->second.end(), buffers_[i].bytes.begin());
    }
  }
  template <class T>
  T get(size_t i) {
    if constexpr (std::is_pointer_v<T>)
      return reinterpret_cast<T>(buffers_[i].bytes.data());
    else
      return static_cast<T>(numbers_[i]);
  }
  // Every buffer as it stands after a call.
  std::vector<Bytes> buffers() const {
    std::vector<Bytes> out;
    for (const auto &b : buffers_) out.emplace_back(b.bytes.begin(), b.bytes.end());
    return out;
  }

 private:
  struct Buffer {
    alignas(8) std::array<uint8_t, kBufferSize> bytes{};
  };
  std::vector<int64_t> numbers_;
  std::vector<Buffer> buffers_;
};

// ---------------------------------------------------------------------------------------------
// The export table, expanded into pairs of forms called through pointers typed from it.

template <class Signature>
struct Forms;
template <class... P>
struct Forms<VEL_STATUS(P...)> {
  using Single = VEL_STATUS(ORVEX_API *)(P...);
  using Handle = VEL_STATUS(ORVEX_API *)(VEL_HANDLE, P...);
  static VEL_STATUS single(void *fn, Arguments &a) {
    return call_single(reinterpret_cast<Single>(fn), a, std::index_sequence_for<P...>{});
  }
  static VEL_STATUS handle(void *fn, VEL_HANDLE h, Arguments &a) {
    return call_handle(reinterpret_cast<Handle>(fn), h, a, std::index_sequence_for<P...>{});
  }
  template <size_t... I>
  static VEL_STATUS call_single(Single f, Arguments &a, std::index_sequence<I...>) {
    return f(a.template get<P>(I)...);
  }
  template <size_t... I>
  static VEL_STATUS call_handle(Handle f, VEL_HANDLE h, Arguments &a, std::index_sequence<I...>) {
    return f(h, a.template get<P>(I)...);
  }
};

struct Pair {
  std::string operation;  // the table's name: start states are chosen by it
  std::string single, handle;
  std::vector<std::string> params;
  VEL_STATUS (*run_single)(void *, Arguments &);
  VEL_STATUS (*run_handle)(void *, VEL_HANDLE, Arguments &);
};

void PrintTo(const Pair &p, std::ostream *os) {
  *os << p.single << " and " << p.handle;
}

// "(a, b, c)" as the table writes an argument list, and the key-mode parameter the keyed forms add.
std::vector<std::string> parameter_names(std::string list, const char *added) {
  std::vector<std::string> names;
  std::string name;
  for (char c : list) {
    if (c == '(' || c == ' ' || c == '\n') continue;
    if (c == ',' || c == ')') {
      if (!name.empty()) names.push_back(name);
      name.clear();
    } else {
      name += c;
    }
  }
  if (added != nullptr) names.push_back(added);
  return names;
}

template <class Signature>
Pair pair(const char *operation, std::string single, std::string handle, const char *args,
          const char *added) {
  return {operation,
          std::move(single),
          std::move(handle),
          parameter_names(args, added),
          &Forms<Signature>::single,
          &Forms<Signature>::handle};
}

#define ORVEX_OP(name, handle_name, params, args) \
  pair<VEL_STATUS params>(#name, #name, #handle_name, #args, nullptr),
#define ORVEX_OP0(name, handle_name) pair<VEL_STATUS()>(#name, #name, #handle_name, "()", nullptr),
#define ORVEX_KEYED(name, params, args)                                                               \
  pair<VEL_STATUS(ORVEX_UNPACK params, uint8_t)>(#name, #name, #name "M", #args, "key_index"),        \
      pair<VEL_STATUS params>(#name, #name "_AKM1", #name "_AKM1M", #args, nullptr),                  \
      pair<VEL_STATUS params>(#name, #name "_AKM2", #name "_AKM2M", #args, nullptr),                  \
      pair<VEL_STATUS(ORVEX_UNPACK params, const uint8_t *)>(#name, #name "_PK", #name "_PKM", #args, \
                                                             "provided_key"),
#define ORVEX_SOLO(ret, name, params)
const std::vector<Pair> kPairs = {
#include "orvex/orvex_ops.h"
};
#undef ORVEX_OP
#undef ORVEX_OP0
#undef ORVEX_KEYED
#undef ORVEX_SOLO

// The exports without a handle form, each with a resolver typed from the table.
struct Solo {
  std::string name;
  bool (*resolves)(const std::string &);
};
template <class Function>
bool resolves_as(const std::string &name) {
  return Library::get().function<Function>(name) != nullptr;
}
#define ORVEX_OP(name, handle_name, params, args)
#define ORVEX_OP0(name, handle_name)
#define ORVEX_KEYED(name, params, args)
#define ORVEX_SOLO(ret, name, params) Solo{#name, &resolves_as<ret(ORVEX_API *) params>},
const std::vector<Solo> kSolos = {
#include "orvex/orvex_ops.h"
};
#undef ORVEX_OP
#undef ORVEX_OP0
#undef ORVEX_KEYED
#undef ORVEX_SOLO

std::vector<std::string> table_names() {
  std::vector<std::string> names;
  for (const Pair &p : kPairs) {
    names.push_back(p.single);
    names.push_back(p.handle);
  }
  for (const Solo &s : kSolos) names.push_back(s.name);
  std::sort(names.begin(), names.end());
  return names;
}

// ---------------------------------------------------------------------------------------------
// Loading, names and the exports that need no reader.

TEST(LoadedByName, EveryPublishedNameResolvesAndTheTableNamesExactlyThose) {
  const Library &lib = Library::get();
  ASSERT_TRUE(lib.loaded()) << lib.error();
  std::ifstream file(EXPORTED_NAMES);
  ASSERT_TRUE(file) << EXPORTED_NAMES;
  std::vector<std::string> listed;
  for (std::string line; std::getline(file, line);)
    if (!line.empty()) listed.push_back(line);
  std::sort(listed.begin(), listed.end());

  EXPECT_EQ(listed.size(), 279u);
  EXPECT_EQ(table_names(), listed);
  for (const std::string &name : listed) EXPECT_NE(lib.symbol(name), nullptr) << name;
  // The library's driver calls are the double's: its libftd2xx.so stands in for the driver layer.
  EXPECT_EQ(lib.symbol("FT_Write"), dlsym(RTLD_DEFAULT, "FT_Write"));
}

TEST(LoadedByName, ExportsWithoutHandleFormWorkWithoutAReader) {
  const Library &lib = Library::get();
  ASSERT_TRUE(lib.loaded()) << lib.error();
  for (const Solo &s : kSolos) EXPECT_TRUE(s.resolves(s.name)) << s.name;

  using StatusText = char *(ORVEX_API *)(VEL_STATUS);
  using Version = uint32_t(ORVEX_API *)(void);
  const auto status_text = lib.function<StatusText>("VEL_Status2String");
  const auto version = lib.function<Version>("GetDllVersion");
  ASSERT_NE(status_text, nullptr);
  ASSERT_NE(version, nullptr);
  EXPECT_STREQ(status_text(VEL_NO_CARD), "[0x08 (8)] VEL_NO_CARD");
  EXPECT_STREQ(status_text(0x1234), "[0x1234 (4660)] UNDEFINED ERROR");
  EXPECT_EQ(version(), 0x00030403u);
}

// ---------------------------------------------------------------------------------------------
// Both forms of every operation, each on its own reader.

// The card laid on both readers: a factory MIFARE Classic 1K whose block 4 holds the value 100
// with address byte 4, in the value-block layout (value, its complement, value; address, its
// complement, address, its complement).
readersim::Card default_card() {
  readersim::Card card = readersim::new_card(0x21, kCardUid);
  const int32_t value = 100;
  const uint8_t address = 4;
  uint8_t block[16];
  const int32_t inverted = ~value;
  std::memcpy(block, &value, 4);
  std::memcpy(block + 4, &inverted, 4);
  std::memcpy(block + 8, &value, 4);
  block[12] = address;
  block[13] = static_cast<uint8_t>(~address);
  block[14] = address;
  block[15] = static_cast<uint8_t>(~address);
  std::copy(std::begin(block), std::end(block), card.memory.begin() + 4 * 16);
  return card;
}

// Start states for operations that the default reader would only refuse: a change to both
// simulated readers before the readers are opened, and calls made on both readers once they are.
void ndef_card(readersim::Reader &r) {
  r.lay_card(readersim::load_dump(0x21, std::string(NDEF_DUMPS) + "/classic1k_three_records.mfd"));
}
void anticollision_on(readersim::Reader &r) {
  readersim::set_anticollision(r.state(), true);
}
void card_selected(readersim::Reader &r) {
  anticollision_on(r);
  readersim::select_card(r.state(), kCardUid);
}
void job_running(readersim::Reader &r) {
  auto &job = r.state().job;
  job.running = true;
  job.number = 7;
  job.cards_made = 1;
  job.jobs_started = 1;
}
void keys_locked(readersim::Reader &r) {
  r.state().settings.keys_locked = true;
}
// The UID list is read with the size its enumeration reported.
void cards_enumerated(const Library &lib, VEL_HANDLE hnd) {
  uint8_t count = 0, size = 0;
  lib.function<VEL_STATUS(ORVEX_API *)(uint8_t *, uint8_t *)>("EnumCards")(&count, &size);
  lib.function<VEL_STATUS(ORVEX_API *)(VEL_HANDLE, uint8_t *, uint8_t *)>("EnumCardsMM")(hnd, &count, &size);
}

struct Start {
  void (*reader)(readersim::Reader &) = nullptr;
  void (*calls)(const Library &, VEL_HANDLE) = nullptr;
};
const std::map<std::string, Start> kStarts = {
    {"read_ndef_record", {ndef_card}},
    {"get_ndef_record_count", {ndef_card}},
    {"erase_last_ndef_record", {ndef_card}},
    {"erase_all_ndef_records", {ndef_card}},
    {"DisableAntiColl", {anticollision_on}},
    {"EnumCards", {anticollision_on}},
    {"ListCards", {anticollision_on, cards_enumerated}},
    {"SelectCard", {anticollision_on}},
    {"DeslectCard", {card_selected}},
    {"GetAntiCollStatus", {card_selected}},
    {"CardEncryption_GetNextEncryptedCard", {job_running}},
    {"CardEncryption_GetActualCardSN", {job_running}},
    {"CardEncryption_GetJobSN", {job_running}},
    {"CardEncryption_GetSalterSN", {job_running}},
    {"ReaderKeysUnlock", {keys_locked}},
};

// One driver call without its handle and time: what must be the same for both forms.
struct DriverCall {
  std::string name;
  std::vector<uint32_t> args;
  Bytes bytes;
  bool operator==(const DriverCall &) const = default;
};
void PrintTo(const DriverCall &c, std::ostream *os) {
  *os << c.name << "(";
  for (uint32_t a : c.args) *os << a << " ";
  *os << ")";
  for (uint8_t b : c.bytes) *os << ' ' << std::hex << int(b) << std::dec;
}

struct Outcome {
  VEL_STATUS status;
  std::vector<DriverCall> calls;
  std::vector<Bytes> buffers;
};

// Statuses of the single forms run in this program, for the closing summary.
std::map<std::string, VEL_STATUS> &statuses() {
  static std::map<std::string, VEL_STATUS> s;
  return s;
}

class Summary : public ::testing::Environment {
 public:
  void TearDown() override {
    if (statuses().empty()) return;
    size_t ok = 0;
    std::string refused;
    for (const auto &[name, status] : statuses()) {
      if (status == VEL_OK) {
        ++ok;
      } else {
        char text[64];
        std::snprintf(text, sizeof text, " %s=0x%X", name.c_str(), status);
        refused += text;
      }
    }
    std::printf("%zu operations compared: %zu succeed, %zu return an error:%s\n", statuses().size(), ok,
                statuses().size() - ok, refused.c_str());
  }
};
[[maybe_unused]] const auto *const kSummary = ::testing::AddGlobalTestEnvironment(new Summary);

class BothForms : public ::testing::TestWithParam<Pair> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lib.loaded()) << lib.error();
    driver_double::reset();
    driver_double::set_device_count(2);
    const auto found = kStarts.find(GetParam().operation);
    const Start start = found == kStarts.end() ? Start{} : found->second;
    for (auto &r : readers) {
      r = std::make_unique<readersim::Reader>();
      r->lay_card(default_card());
      if (start.reader) start.reader(*r);
    }
    // Each device is answered by its own reader; the answer reaches the line at once and, like a
    // real reader's, is thrown away by the host's next purge if left unread.
    driver_double::set_responder([this](const Bytes &written, uint32_t device, uint32_t) -> Bytes {
      device_of[driver_double::calls().back().handle] = device;
      readersim::Reader &r = *readers.at(device);
      r.receive(written);
      Bytes answer(r.pending());
      r.transmit(answer);
      if (!answer.empty()) driver_double::queue_after(std::chrono::milliseconds(0), answer);
      return {};
    });

    ASSERT_EQ(lib.function<VEL_STATUS(ORVEX_API *)(void)>("ReaderOpen")(), VEL_OK);
    single_port = last_port_written();
    ASSERT_EQ(lib.function<VEL_STATUS(ORVEX_API *)(VEL_HANDLE *)>("ReaderOpenM")(&hnd), VEL_OK);
    handle_port = last_port_written();
    ASSERT_EQ(device_of[single_port], 0u);
    ASSERT_EQ(device_of[handle_port], 1u);
    if (start.calls) start.calls(lib, hnd);
  }
  void TearDown() override {
    lib.function<VEL_STATUS(ORVEX_API *)(void)>("ReaderClose")();
    lib.function<VEL_STATUS(ORVEX_API *)(VEL_HANDLE)>("ReaderCloseM")(hnd);
    driver_double::set_responder(nullptr);
  }

  static void *last_port_written() {
    const auto writes = driver_double::calls_named("FT_Write");
    return writes.empty() ? nullptr : writes.back().handle;
  }

  // Runs one form from fresh arguments; every driver call it makes must be on `port`.
  template <class Call>
  Outcome run(const std::string &name, void *port, Call call) {
    Arguments args(GetParam().operation, GetParam().params);
    const size_t from = driver_double::calls().size();
    Outcome out{call(args), {}, {}};
    const auto &log = driver_double::calls();
    for (size_t i = from; i < log.size(); ++i) {
      const auto &c = log[i];
      if (c.handle != nullptr) {
        EXPECT_EQ(c.handle, port) << name << " called " << c.name << " on the other reader's port";
      }
      out.calls.push_back({c.name, c.args, c.bytes});
    }
    out.buffers = args.buffers();
    return out;
  }

  const Library &lib = Library::get();
  std::array<std::unique_ptr<readersim::Reader>, 2> readers;
  std::map<void *, uint32_t> device_of;
  void *single_port = nullptr;
  void *handle_port = nullptr;
  VEL_HANDLE hnd = nullptr;
};

TEST_P(BothForms, SameDriverCallsStatusAndOutputs) {
  const Pair &p = GetParam();
  void *single = lib.symbol(p.single);
  void *handle = lib.symbol(p.handle);
  ASSERT_NE(single, nullptr) << p.single;
  ASSERT_NE(handle, nullptr) << p.handle;

  const Outcome a = run(p.single, single_port, [&](Arguments &args) { return p.run_single(single, args); });
  const Outcome b =
      run(p.handle, handle_port, [&](Arguments &args) { return p.run_handle(handle, hnd, args); });
  statuses()[p.single] = a.status;

  EXPECT_EQ(a.status, b.status) << p.single << " and " << p.handle;
  EXPECT_EQ(a.calls, b.calls) << p.single << " and " << p.handle << " drive the reader differently";
  for (size_t i = 0; i < p.params.size(); ++i)
    EXPECT_TRUE(a.buffers[i] == b.buffers[i])
        << p.params[i] << " differs after " << p.single << " and " << p.handle;
}

INSTANTIATE_TEST_SUITE_P(ExportTable, BothForms, ::testing::ValuesIn(kPairs),
                         [](const ::testing::TestParamInfo<Pair> &info) { return info.param.single; });

}  // namespace
