// The 15 D2XX calls: device listing, the handle table, and routing of each call to a serial port
// or a virtual device.
//
// Device order: virtual devices (registration order), FTDI ports found in sysfs, then the ports
// named in ORVEX_SERIAL_PORTS (a path already found in sysfs is listed once). The list is rebuilt
// on every count and every open.
//
// Handles are opaque numbers that are never reused, looked up in a table of live handles: a closed,
// stale or made-up handle (the reader library keeps all ones after a close) is FT_INVALID_HANDLE
// and never dereferenced.
//
// No exception crosses the C boundary: each call catches what allocation may throw (FT_IO_ERROR).
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <variant>

#include "ftd2xx.h"
#include "port_enumeration.h"
#include "serial_port.h"
#include "virtual_devices.h"

namespace orvex::ftd2xx {
namespace {

// Before FT_SetTimeouts: long enough for any reader answer, short enough not to stall a caller
// that forgot to set them.
constexpr uint32_t kDefaultTimeoutMs = 300;
constexpr std::size_t kListedSize = 64;

struct Handle {
  std::unique_ptr<SerialPort> port;  // a serial port, or
  int virtual_id = -1;               // a virtual device
  std::atomic<uint32_t> read_timeout_ms{kDefaultTimeoutMs};
  std::atomic<uint32_t> write_timeout_ms{kDefaultTimeoutMs};
};

struct HandleTable {
  std::mutex mutex;
  std::unordered_map<uintptr_t, std::shared_ptr<Handle>> live;
  uintptr_t next = 1;
};

HandleTable &handles() {
  static HandleTable t;
  return t;
}

// The handle object stays alive while a call uses it, even if another thread closes it meanwhile.
std::shared_ptr<Handle> lookup(FT_HANDLE h) {
  HandleTable &t = handles();
  std::lock_guard lock(t.mutex);
  auto it = t.live.find(reinterpret_cast<uintptr_t>(h));
  return it == t.live.end() ? nullptr : it->second;
}

struct Listed {
  std::variant<int, PortInfo> device;  // virtual id or serial port
  std::string serial;
  std::string description;
};

std::vector<Listed> enumerate() {
  std::vector<Listed> out;
  for (auto &v : list_virtual_devices()) out.push_back({v.id, v.serial, v.description});
  std::vector<PortInfo> ports = find_ftdi_ports("/sys");
  if (const char *named = std::getenv("ORVEX_SERIAL_PORTS")) {
    // A port is listed once however it is named: a symbolic link or a path through ".." is the
    // same port as the one it leads to.
    std::vector<std::string> listed;
    for (auto &q : ports) listed.push_back(canonical_path(q.device_path));
    for (auto &p : parse_port_list(named)) {
      std::string path = canonical_path(p.device_path);
      if (std::find(listed.begin(), listed.end(), path) != listed.end()) continue;
      listed.push_back(std::move(path));
      ports.push_back(std::move(p));
    }
  }
  for (auto &p : ports) {
    std::string serial = p.serial, description = p.description;
    out.push_back({std::move(p), std::move(serial), std::move(description)});
  }
  return out;
}

void copy_listed(const std::string &text, void *buffer) {
  std::size_t n = std::min(text.size(), kListedSize - 1);
  std::memcpy(buffer, text.data(), n);
  static_cast<char *>(buffer)[n] = '\0';
}

// Calls on a virtual device: each packs its arguments and unpacks them inside the callback hop.
template <typename Args>
FT_STATUS on_device(int id, Args &args, FT_STATUS (*fn)(const FTV_DEVICE &, Args &)) {
  struct Hop {
    FT_STATUS (*fn)(const FTV_DEVICE &, Args &);
    Args *args;
  } hop{fn, &args};
  return call_virtual_device(
      id,
      [](const FTV_DEVICE &d, void *p) -> FT_STATUS {
        auto *h = static_cast<Hop *>(p);
        return h->fn(d, *h->args);
      },
      &hop);
}

struct Transfer {
  uint8_t *data;
  uint32_t count;
  uint32_t timeout_ms;
  uint32_t *done;
};

struct Value {
  uint32_t value;
};

FT_STATUS virtual_read(const FTV_DEVICE &d, Transfer &t) {
  if (!d.read) return FT_OK;
  uint32_t done = 0;
  FT_STATUS status = d.read(d.context, t.data, t.count, t.timeout_ms, &done);
  *t.done = std::min(done, t.count);
  return status;
}

FT_STATUS virtual_write(const FTV_DEVICE &d, Transfer &t) {
  if (!d.write) {
    *t.done = t.count;
    return FT_OK;
  }
  uint32_t done = 0;
  FT_STATUS status = d.write(d.context, t.data, t.count, &done);
  *t.done = std::min(done, t.count);
  return status;
}

FT_STATUS virtual_purge(const FTV_DEVICE &d, Value &v) {
  if (d.purge) d.purge(d.context, v.value);
  return FT_OK;
}

FT_STATUS virtual_rts(const FTV_DEVICE &d, Value &v) {
  return d.set_rts ? d.set_rts(d.context, static_cast<int>(v.value)) : FT_STATUS{FT_OK};
}

FT_STATUS virtual_baud(const FTV_DEVICE &d, Value &v) {
  return d.set_baud_rate ? d.set_baud_rate(d.context, v.value) : FT_STATUS{FT_OK};
}

FT_STATUS virtual_present(const FTV_DEVICE &, Value &) {
  return FT_OK;
}

// A setting without a callback still fails once the device is gone, as every call does.
FT_STATUS virtual_check(int id) {
  Value none{0};
  return on_device(id, none, virtual_present);
}

}  // namespace
}  // namespace orvex::ftd2xx

using namespace orvex::ftd2xx;

extern "C" {

FT_EXPORT FT_STATUS FTAPI FT_ListDevices(void *arg1, void *arg2, uint32_t flags) try {
  if (flags == FT_LIST_NUMBER_ONLY) {
    if (!arg1) return FT_INVALID_PARAMETER;
    *static_cast<uint32_t *>(arg1) = static_cast<uint32_t>(enumerate().size());
    return FT_OK;
  }
  if (flags != (FT_LIST_BY_INDEX | FT_OPEN_BY_SERIAL_NUMBER) &&
      flags != (FT_LIST_BY_INDEX | FT_OPEN_BY_DESCRIPTION))
    return FT_INVALID_PARAMETER;
  if (!arg2) return FT_INVALID_PARAMETER;
  const uintptr_t index = reinterpret_cast<uintptr_t>(arg1);
  std::vector<Listed> devices = enumerate();
  if (index >= devices.size()) return FT_DEVICE_NOT_FOUND;
  const Listed &d = devices[index];
  copy_listed((flags & FT_OPEN_BY_DESCRIPTION) ? d.description : d.serial, arg2);
  return FT_OK;
} catch (...) {
  return FT_IO_ERROR;
}

FT_EXPORT FT_STATUS FTAPI FT_Open(int32_t index, FT_HANDLE *handle) try {
  if (!handle) return FT_INVALID_PARAMETER;
  std::vector<Listed> devices = enumerate();
  if (index < 0 || static_cast<std::size_t>(index) >= devices.size()) return FT_DEVICE_NOT_FOUND;
  auto h = std::make_shared<Handle>();
  if (const int *id = std::get_if<int>(&devices[index].device)) {
    if (!claim_virtual_device(*id)) return FT_DEVICE_NOT_OPENED;
    h->virtual_id = *id;
  } else if (FT_STATUS s = SerialPort::open(std::get<PortInfo>(devices[index].device), h->port)) {
    return s;
  }
  HandleTable &t = handles();
  std::lock_guard lock(t.mutex);
  uintptr_t token = t.next++;
  t.live.emplace(token, std::move(h));
  *handle = reinterpret_cast<FT_HANDLE>(token);
  return FT_OK;
} catch (...) {
  return FT_IO_ERROR;
}

FT_EXPORT FT_STATUS FTAPI FT_Close(FT_HANDLE handle) try {
  std::shared_ptr<Handle> h;
  {
    HandleTable &t = handles();
    std::lock_guard lock(t.mutex);
    auto it = t.live.find(reinterpret_cast<uintptr_t>(handle));
    if (it == t.live.end()) return FT_INVALID_HANDLE;
    h = std::move(it->second);
    t.live.erase(it);
  }
  if (h->virtual_id >= 0) release_virtual_device(h->virtual_id);
  return FT_OK;  // the port closes with the last reference (at once, unless a call is still running)
} catch (...) {
  return FT_IO_ERROR;
}

FT_EXPORT FT_STATUS FTAPI FT_Read(FT_HANDLE handle, void *buffer, uint32_t count, uint32_t *done) try {
  auto h = lookup(handle);
  if (!h) return FT_INVALID_HANDLE;
  if (!done || (!buffer && count)) return FT_INVALID_PARAMETER;
  *done = 0;
  Transfer t{static_cast<uint8_t *>(buffer), count, h->read_timeout_ms.load(), done};
  if (h->port) return h->port->read(t.data, count, t.timeout_ms, done);
  return on_device(h->virtual_id, t, virtual_read);
} catch (...) {
  return FT_IO_ERROR;
}

FT_EXPORT FT_STATUS FTAPI FT_Write(FT_HANDLE handle, void *buffer, uint32_t count, uint32_t *done) try {
  auto h = lookup(handle);
  if (!h) return FT_INVALID_HANDLE;
  if (!done || (!buffer && count)) return FT_INVALID_PARAMETER;
  *done = 0;
  Transfer t{static_cast<uint8_t *>(buffer), count, h->write_timeout_ms.load(), done};
  if (h->port) return h->port->write(t.data, count, t.timeout_ms, done);
  return on_device(h->virtual_id, t, virtual_write);
} catch (...) {
  return FT_IO_ERROR;
}

FT_EXPORT FT_STATUS FTAPI FT_SetBaudRate(FT_HANDLE handle, uint32_t baud_rate) try {
  auto h = lookup(handle);
  if (!h) return FT_INVALID_HANDLE;
  if (h->port) return h->port->set_baud_rate(baud_rate);
  if (baud_rate == 0) return FT_INVALID_BAUD_RATE;
  Value v{baud_rate};
  return on_device(h->virtual_id, v, virtual_baud);
} catch (...) {
  return FT_IO_ERROR;
}

FT_EXPORT FT_STATUS FTAPI FT_SetDataCharacteristics(FT_HANDLE handle, uint8_t word_length, uint8_t stop_bits,
                                                    uint8_t parity) try {
  auto h = lookup(handle);
  if (!h) return FT_INVALID_HANDLE;
  // D2XX codes: stop bits 0 = one, 2 = two; parity 0 none, 1 odd, 2 even (mark and space: no).
  if ((word_length != 7 && word_length != 8) || (stop_bits != 0 && stop_bits != 2) || parity > 2)
    return FT_INVALID_PARAMETER;
  if (h->port) return h->port->set_frame(word_length, stop_bits == 2 ? 2 : 1, parity);
  return virtual_check(h->virtual_id);
} catch (...) {
  return FT_IO_ERROR;
}

FT_EXPORT FT_STATUS FTAPI FT_SetFlowControl(FT_HANDLE handle, uint16_t flow_control, uint8_t xon,
                                            uint8_t xoff) try {
  (void)xon;
  (void)xoff;
  constexpr uint16_t kRtsCts = 0x0100;
  auto h = lookup(handle);
  if (!h) return FT_INVALID_HANDLE;
  if (flow_control != FT_FLOW_NONE && flow_control != kRtsCts) return FT_INVALID_PARAMETER;
  if (h->port) return h->port->set_rtscts(flow_control == kRtsCts);
  return virtual_check(h->virtual_id);
} catch (...) {
  return FT_IO_ERROR;
}

FT_EXPORT FT_STATUS FTAPI FT_SetTimeouts(FT_HANDLE handle, uint32_t read_timeout_ms,
                                         uint32_t write_timeout_ms) try {
  auto h = lookup(handle);
  if (!h) return FT_INVALID_HANDLE;
  if (!h->port)
    if (FT_STATUS s = virtual_check(h->virtual_id)) return s;
  h->read_timeout_ms = read_timeout_ms;
  h->write_timeout_ms = write_timeout_ms;
  return FT_OK;
} catch (...) {
  return FT_IO_ERROR;
}

FT_EXPORT FT_STATUS FTAPI FT_SetLatencyTimer(FT_HANDLE handle, uint8_t latency_ms) try {
  auto h = lookup(handle);
  if (!h) return FT_INVALID_HANDLE;
  if (latency_ms == 0) return FT_INVALID_PARAMETER;
  if (h->port) return h->port->set_latency_timer(latency_ms);
  return virtual_check(h->virtual_id);
} catch (...) {
  return FT_IO_ERROR;
}

FT_EXPORT FT_STATUS FTAPI FT_SetBitMode(FT_HANDLE handle, uint8_t mask, uint8_t mode) try {
  (void)mask;
  auto h = lookup(handle);
  if (!h) return FT_INVALID_HANDLE;
  if (mode != 0) return FT_INVALID_PARAMETER;  // only "reset to serial UART mode" exists on a tty
  return h->port ? FT_STATUS{FT_OK} : virtual_check(h->virtual_id);
} catch (...) {
  return FT_IO_ERROR;
}

FT_EXPORT FT_STATUS FTAPI FT_ResetDevice(FT_HANDLE handle) try {
  auto h = lookup(handle);
  if (!h) return FT_INVALID_HANDLE;
  // A tty cannot reset the chip; what remains of a reset is emptying both buffers.
  if (h->port) return h->port->purge(FT_PURGE_RX | FT_PURGE_TX);
  Value both{FT_PURGE_RX | FT_PURGE_TX};
  return on_device(h->virtual_id, both, virtual_purge);
} catch (...) {
  return FT_IO_ERROR;
}

FT_EXPORT FT_STATUS FTAPI FT_Purge(FT_HANDLE handle, uint32_t mask) try {
  auto h = lookup(handle);
  if (!h) return FT_INVALID_HANDLE;
  if (mask == 0 || (mask & ~(FT_PURGE_RX | FT_PURGE_TX))) return FT_INVALID_PARAMETER;
  if (h->port) return h->port->purge(mask);
  Value v{mask};
  return on_device(h->virtual_id, v, virtual_purge);
} catch (...) {
  return FT_IO_ERROR;
}

FT_EXPORT FT_STATUS FTAPI FT_SetRts(FT_HANDLE handle) try {
  auto h = lookup(handle);
  if (!h) return FT_INVALID_HANDLE;
  if (h->port) return h->port->set_rts(true);
  Value level{1};
  return on_device(h->virtual_id, level, virtual_rts);
} catch (...) {
  return FT_IO_ERROR;
}

FT_EXPORT FT_STATUS FTAPI FT_ClrRts(FT_HANDLE handle) try {
  auto h = lookup(handle);
  if (!h) return FT_INVALID_HANDLE;
  if (h->port) return h->port->set_rts(false);
  Value level{0};
  return on_device(h->virtual_id, level, virtual_rts);
} catch (...) {
  return FT_IO_ERROR;
}

}  // extern "C"
