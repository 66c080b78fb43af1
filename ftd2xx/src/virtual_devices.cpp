#include "virtual_devices.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace orvex::ftd2xx {
namespace {

constexpr int kMaxDevices = 16;
constexpr std::size_t kMaxListed = 63;

struct Slot {
  bool used = false;
  bool listed = false;  // false once unregistered, while running callbacks drain
  bool claimed = false;
  int id = -1;
  int in_flight = 0;
  FTV_DEVICE device{};
  std::string serial;
  std::string description;
};

struct Registry {
  std::mutex mutex;
  std::condition_variable drained;
  Slot slots[kMaxDevices];
  int next_id = 0;
};

Registry &registry() {
  static Registry r;
  return r;
}

// Devices whose callbacks this thread is inside, so that a callback may unregister its own device.
thread_local std::vector<int> calling_ids;

// A call counted as running on a device: uncounted on every way out, a throw included, so that
// FTV_Unregister never waits for a call that has already left.
struct RunningCall {
  Registry &r;
  int id;
  ~RunningCall() {
    calling_ids.pop_back();
    std::lock_guard lock(r.mutex);
    for (Slot &s : r.slots) {
      if (!s.used || s.id != id) continue;
      if (--s.in_flight == 0 && !s.listed) s = Slot{};  // the last callback of a removed device
      r.drained.notify_all();
    }
  }
};

Slot *find_listed(Registry &r, int id) {
  for (Slot &s : r.slots)
    if (s.used && s.listed && s.id == id) return &s;
  return nullptr;
}

std::string copy_listed(const char *text) {
  std::string s = text ? text : "";
  if (s.size() > kMaxListed) s.resize(kMaxListed);
  return s;
}

}  // namespace

std::vector<VirtualListing> list_virtual_devices() {
  Registry &r = registry();
  std::vector<VirtualListing> out;
  {
    std::lock_guard lock(r.mutex);
    for (const Slot &s : r.slots)
      if (s.used && s.listed) out.push_back({s.id, s.serial, s.description});
  }
  std::sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.id < b.id; });
  return out;
}

bool claim_virtual_device(int id) {
  Registry &r = registry();
  std::lock_guard lock(r.mutex);
  Slot *s = find_listed(r, id);
  if (!s || s->claimed) return false;
  s->claimed = true;
  return true;
}

void release_virtual_device(int id) {
  Registry &r = registry();
  std::lock_guard lock(r.mutex);
  if (Slot *s = find_listed(r, id)) s->claimed = false;
}

FT_STATUS call_virtual_device(int id, FT_STATUS (*fn)(const FTV_DEVICE &device, void *arg), void *arg) {
  Registry &r = registry();
  calling_ids.push_back(id);  // before the count: a throw here leaves nothing counted
  FTV_DEVICE device;
  {
    std::lock_guard lock(r.mutex);
    Slot *s = find_listed(r, id);
    if (!s) {
      calling_ids.pop_back();
      return FT_IO_ERROR;
    }
    ++s->in_flight;
    device = s->device;
  }
  RunningCall running{r, id};
  return fn(device, arg);
}

}  // namespace orvex::ftd2xx

using namespace orvex::ftd2xx;

extern "C" FT_EXPORT int FTV_Register(const FTV_DEVICE *device) try {
  if (!device) return -1;
  Registry &r = registry();
  std::lock_guard lock(r.mutex);
  for (Slot &s : r.slots) {
    if (s.used) continue;
    s = Slot{};
    s.used = true;
    s.listed = true;
    s.id = r.next_id++;
    s.device = *device;
    s.device.serial = nullptr;  // the copies below are what is listed
    s.device.description = nullptr;
    s.serial = copy_listed(device->serial);
    s.description = copy_listed(device->description);
    return s.id;
  }
  return -1;
} catch (...) {  // the listed strings' copies; nothing crosses the C boundary
  return -1;
}

extern "C" FT_EXPORT void FTV_Unregister(int id) {
  Registry &r = registry();
  std::unique_lock lock(r.mutex);
  Slot *s = find_listed(r, id);
  if (!s) return;
  s->listed = false;
  if (s->in_flight == 0) {
    *s = Slot{};
    return;
  }
  // Wait for running callbacks, except those of this device on this thread (a callback that
  // unregisters its own device): they return after us, and the last one frees the slot.
  const int own = static_cast<int>(std::count(calling_ids.begin(), calling_ids.end(), id));
  r.drained.wait(lock, [&] { return !s->used || s->id != id || s->in_flight <= own; });
}
