/*
 * Implements the driver's exported calls under their C names on one process-wide State, so that a
 * test can script what the device returns and then read back every call made. The functions in
 * driver_double fill that State with device counts and strings, held and timed bytes, a responder
 * and armed failures, and they read it back as the call log, the open ports and the written bytes.
 * Each exported call first logs itself, then takes any failure armed for its name, then checks its
 * handle, and only then acts. Bytes for reading move from held to pending at each write, and from
 * scheduled to arrived once their time has passed; a read drains pending before arrived. Every
 * test shares the State, so reset() has to run between tests.
 */
#include "driver_double.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <thread>

#include "ftd2xx.h"

namespace driver_double {
namespace {

// Settings of one opened handle. device is the index passed to FT_Open, and FT_Close sets open to
// false but leaves the entry in the map.
struct Port {
  uint32_t device;
  // Passed to the responder until FT_SetBaudRate changes it.
  uint32_t baud_rate = 9600;
  // Limits how long FT_Read waits for scheduled bytes.
  uint32_t read_timeout_ms = 1500;
  bool open = true;
};

struct State {
  uint32_t device_count = 0;
  // Index to (serial, description). FT_ListDevices reads this through operator[], so an index that
  // was never set lists as empty text.
  std::map<uint32_t, std::pair<std::string, std::string>> strings;
  std::deque<uint8_t> held;  // queued by a test, sent at the next write
  // Bytes the next read gets first: held bytes moved here by a write, followed by the responder's
  // answer.
  std::deque<uint8_t> pending;
  // Kept sorted by due time, which lets deliver_arrived stop at the first item that is not yet
  // due.
  std::deque<std::pair<Clock::time_point, Bytes>> scheduled;  // in order of arrival
  // Scheduled bytes whose time has passed. Reads take them after pending, and FT_Purge clears
  // them.
  std::deque<uint8_t> arrived;
  Responder responder;
  // One armed status per call name. Arming the same name again replaces the earlier status.
  std::map<std::string, uint32_t> failures;
  std::set<uint32_t> failing_opens;
  std::vector<Call> log;
  // Keyed by handle value. Closed entries stay, so an old handle is never mistaken for a newer
  // port.
  std::map<void *, Port> ports;
  // Handles are counter values cast to pointers, so none repeats within one State. reset() starts
  // the counter again.
  uintptr_t next_handle = 0x1000;
};

// A function-local static, built on first use and shared by every test in the process.
State &state() {
  static State s;
  return s;
}

// Called at the top of every exported call, before any failure or handle check, so refused calls
// also appear in the log.
void record(const char *name, void *handle, std::vector<uint32_t> args, Bytes bytes = {}) {
  state().log.push_back({name, handle, std::move(args), std::move(bytes), Clock::now()});
}

// A scripted failure for this call, if one is armed.
bool take_failure(const char *name, uint32_t *status) {
  // One-shot: the entry is erased once taken, so the next call of that name runs normally.
  auto &f = state().failures;
  auto it = f.find(name);
  if (it == f.end()) return false;
  *status = it->second;
  f.erase(it);
  return true;
}

// Scheduled bytes whose time has come reach the line.
void deliver_arrived() {
  auto &s = state().scheduled;
  // Only the front of the deque is checked, which relies on scheduled being ordered by due time.
  while (!s.empty() && s.front().first <= Clock::now()) {
    state().arrived.insert(state().arrived.end(), s.front().second.begin(), s.front().second.end());
    s.pop_front();
  }
}

// Returns nullptr both for a handle never issued and for a closed one.
Port *port(void *handle) {
  auto it = state().ports.find(handle);
  return it == state().ports.end() || !it->second.open ? nullptr : &it->second;
}

}  // namespace

// Replaces the whole State: log, ports, script and responder are cleared, and the handle counter
// starts again.
void reset() { state() = State{}; }
void set_device_count(uint32_t count) { state().device_count = count; }
void set_device_strings(uint32_t index, const std::string &serial, const std::string &description) {
  state().strings[index] = {serial, description};
}
// Held bytes can't be read until the next FT_Write moves them to pending.
void queue(const Bytes &bytes) { state().held.insert(state().held.end(), bytes.begin(), bytes.end()); }
void queue_after(std::chrono::milliseconds delay, const Bytes &bytes) {
  auto &s = state().scheduled;
  const Clock::time_point at = Clock::now() + delay;
  // Inserting before the first item due strictly later keeps the deque in time order and puts ties
  // after earlier entries. Example: with items due at 10 and 30 ms, one due at 20 ms goes between
  // them.
  auto later = std::find_if(s.begin(), s.end(), [&](const auto &item) { return item.first > at; });
  s.insert(later, {at, bytes});
}
void set_responder(Responder responder) { state().responder = std::move(responder); }
void fail_next(const std::string &name, uint32_t status) { state().failures[name] = status; }
void fail_open(uint32_t device) { state().failing_opens.insert(device); }
// Counts only entries still marked open. Closed handles stay in the map and are skipped here.
size_t open_ports() {
  return static_cast<size_t>(std::count_if(state().ports.begin(), state().ports.end(),
                                           [](const auto &p) { return p.second.open; }));
}
const std::vector<Call> &calls() { return state().log; }
std::vector<Call> calls_named(const std::string &name) {
  std::vector<Call> out;
  std::copy_if(state().log.begin(), state().log.end(), std::back_inserter(out),
               [&](const Call &c) { return c.name == name; });
  return out;
}
// Includes writes that failed by script or by bad handle, because record runs before those checks.
Bytes written() {
  Bytes out;
  for (const Call &c : calls_named("FT_Write")) out.insert(out.end(), c.bytes.begin(), c.bytes.end());
  return out;
}

}  // namespace driver_double

using namespace driver_double;

// C linkage and default visibility let the library under test bind to these functions by their
// driver names.
#define DOUBLE_EXPORT extern "C" __attribute__((visibility("default")))

// Calls on a handle: scripted failure first, then an unknown or closed handle is invalid.
#define HANDLE_PROLOGUE(name, handle)                 \
  uint32_t scripted = 0;                              \
  if (take_failure(name, &scripted)) return scripted; \
  Port *p = port(handle);                             \
  if (p == nullptr) return FT_INVALID_HANDLE;

// With FT_LIST_NUMBER_ONLY, arg1 points to the count. Otherwise arg1's pointer value is the device
// index itself, and arg2 is a 64-byte buffer for the text.
DOUBLE_EXPORT FT_STATUS FT_ListDevices(void *arg1, void *arg2, uint32_t flags) {
  // For the count form, the logged first argument is the low bits of the pointer, not a device
  // index.
  record("FT_ListDevices", nullptr, {static_cast<uint32_t>(reinterpret_cast<uintptr_t>(arg1)), flags});
  uint32_t scripted = 0;
  if (take_failure("FT_ListDevices", &scripted)) return scripted;
  if (flags == FT_LIST_NUMBER_ONLY) {
    *static_cast<uint32_t *>(arg1) = state().device_count;
    return FT_OK;
  }
  const auto index = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(arg1));
  if (index >= state().device_count) return FT_DEVICE_NOT_FOUND;
  auto &strings = state().strings[index];
  // FT_LIST_BY_INDEX is masked off. Only the serial-number flag selects the serial; any other
  // value selects the description.
  const std::string &text = (flags & ~FT_LIST_BY_INDEX) == FT_OPEN_BY_SERIAL_NUMBER ? strings.first : strings.second;
  // Zeroing all 64 bytes keeps the text terminated. Example: an 80-character serial copies its
  // first 63 bytes, and byte 63 stays 0.
  std::memset(arg2, 0, 64);
  std::memcpy(arg2, text.data(), std::min<size_t>(text.size(), 63));
  return FT_OK;
}

DOUBLE_EXPORT FT_STATUS FT_Open(int32_t index, FT_HANDLE *handle) {
  record("FT_Open", nullptr, {static_cast<uint32_t>(index)});
  uint32_t scripted = 0;
  if (take_failure("FT_Open", &scripted)) return scripted;
  // The checks run in order: an armed failure first, then an out-of-range or fail_open device
  // gives FT_DEVICE_NOT_FOUND, then a device already open gives FT_DEVICE_NOT_OPENED.
  if (index < 0 || static_cast<uint32_t>(index) >= state().device_count ||
      state().failing_opens.count(static_cast<uint32_t>(index)))
    return FT_DEVICE_NOT_FOUND;
  // Like a port, a device is open through one handle at a time.
  for (const auto &[other, port] : state().ports)
    if (port.open && port.device == static_cast<uint32_t>(index)) return FT_DEVICE_NOT_OPENED;
  void *h = reinterpret_cast<void *>(state().next_handle++);
  // The new port starts with the default baud rate and read timeout.
  state().ports[h] = Port{static_cast<uint32_t>(index)};
  *handle = h;
  return FT_OK;
}

DOUBLE_EXPORT FT_STATUS FT_Close(FT_HANDLE handle) {
  record("FT_Close", handle, {});
  HANDLE_PROLOGUE("FT_Close", handle);
  // A second FT_Close on this handle finds it closed and gets FT_INVALID_HANDLE from the prologue.
  p->open = false;
  return FT_OK;
}

DOUBLE_EXPORT FT_STATUS FT_Read(FT_HANDLE handle, void *buffer, uint32_t count, uint32_t *done) {
  record("FT_Read", handle, {count});
  HANDLE_PROLOGUE("FT_Read", handle);
  auto &pending = state().pending;
  auto &arrived = state().arrived;
  // Waits only while bytes are still on their way; a read with nothing scheduled returns at once.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(p->read_timeout_ms);
  for (;;) {
    deliver_arrived();
    const auto &scheduled = state().scheduled;
    // The wait ends when enough bytes are ready, when nothing more is scheduled, or at the
    // deadline. Example: timeout 1500 ms, 3 bytes due at 200 ms, count 10: the loop sleeps to 200
    // ms, delivers the bytes, finds scheduled empty and returns 3 without waiting for the timeout.
    if (pending.size() + arrived.size() >= count || scheduled.empty() || Clock::now() >= deadline) break;
    // Sleeps only until the next item is due or the deadline, whichever comes first.
    std::this_thread::sleep_until(std::min(scheduled.front().first, deadline));
  }
  auto *out = static_cast<uint8_t *>(buffer);
  uint32_t n = 0;
  for (auto *from : {&pending, &arrived}) {
    // Takes as much as fits in what is left of count. When both sources together hold fewer than
    // count bytes, done is a short count.
    const uint32_t take = std::min<uint32_t>(count - n, static_cast<uint32_t>(from->size()));
    std::copy_n(from->begin(), take, out + n);
    from->erase(from->begin(), from->begin() + take);
    n += take;
  }
  *done = n;
  return FT_OK;
}

DOUBLE_EXPORT FT_STATUS FT_Write(FT_HANDLE handle, void *buffer, uint32_t count, uint32_t *done) {
  const auto *bytes = static_cast<const uint8_t *>(buffer);
  // The bytes are logged before the prologue, so written() also shows writes that were refused.
  record("FT_Write", handle, {count}, Bytes(bytes, bytes + count));
  HANDLE_PROLOGUE("FT_Write", handle);
  *done = count;
  auto &s = state();
  // Held bytes are released by this write, ahead of the responder's answer to it.
  s.pending.insert(s.pending.end(), s.held.begin(), s.held.end());
  s.held.clear();
  if (s.responder) {
    const Bytes answer = s.responder(Bytes(bytes, bytes + count), p->device, p->baud_rate);
    s.pending.insert(s.pending.end(), answer.begin(), answer.end());
  }
  return FT_OK;
}

DOUBLE_EXPORT FT_STATUS FT_SetBaudRate(FT_HANDLE handle, uint32_t baud_rate) {
  record("FT_SetBaudRate", handle, {baud_rate});
  HANDLE_PROLOGUE("FT_SetBaudRate", handle);
  // Any rate is accepted and stored. The responder sees it with later writes.
  p->baud_rate = baud_rate;
  return FT_OK;
}

DOUBLE_EXPORT FT_STATUS FT_Purge(FT_HANDLE handle, uint32_t mask) {
  record("FT_Purge", handle, {mask});
  HANDLE_PROLOGUE("FT_Purge", handle);
  // Answers a test queued by hand stay; bytes that arrived late on the line are discarded.
  (void)p;
  // Delivering first means bytes already due are discarded too, while bytes not yet due stay
  // scheduled. The mask is not checked.
  deliver_arrived();
  state().arrived.clear();
  return FT_OK;
}

DOUBLE_EXPORT FT_STATUS FT_SetTimeouts(FT_HANDLE handle, uint32_t read_ms, uint32_t write_ms) {
  record("FT_SetTimeouts", handle, {read_ms, write_ms});
  HANDLE_PROLOGUE("FT_SetTimeouts", handle);
  // Only the read timeout affects behaviour; write_ms is just logged.
  p->read_timeout_ms = read_ms;
  return FT_OK;
}

// Each generated call logs its numeric arguments, goes through the prologue and returns FT_OK
// without changing any state.
#define SIMPLE_CALL(name, params, ...)                \
  DOUBLE_EXPORT FT_STATUS name params {               \
    record(#name, handle, {__VA_ARGS__});             \
    HANDLE_PROLOGUE(#name, handle);                   \
    (void)p;                                          \
    return FT_OK;                                     \
  }

// Each of these calls only logs and checks; tests look them up with calls_named.
SIMPLE_CALL(FT_SetDataCharacteristics, (FT_HANDLE handle, uint8_t bits, uint8_t stop, uint8_t parity), bits, stop,
            parity)
SIMPLE_CALL(FT_SetFlowControl, (FT_HANDLE handle, uint16_t flow, uint8_t xon, uint8_t xoff), flow, xon, xoff)
SIMPLE_CALL(FT_SetLatencyTimer, (FT_HANDLE handle, uint8_t latency), latency)
SIMPLE_CALL(FT_SetBitMode, (FT_HANDLE handle, uint8_t mask, uint8_t mode), mask, mode)
SIMPLE_CALL(FT_ResetDevice, (FT_HANDLE handle))
SIMPLE_CALL(FT_SetRts, (FT_HANDLE handle))
SIMPLE_CALL(FT_ClrRts, (FT_HANDLE handle))
