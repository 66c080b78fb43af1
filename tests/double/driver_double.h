// A scripted stand-in for libftd2xx.so: the same 15 calls under the same soname, recording every
// call and answering from what a test queued. Tests that link it see exactly what the reader
// library asks of the driver and put on the wire.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace driver_double {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

struct Call {
  std::string name;            // "FT_Write", "FT_Purge", ...
  void *handle;                // null for FT_ListDevices and FT_Open
  std::vector<uint32_t> args;  // the call's numeric arguments, in order
  Bytes bytes;                 // written bytes (FT_Write)
  Clock::time_point at;
};

// Back to no devices, no script, empty log.
void reset();
void set_device_count(uint32_t count);
void set_device_strings(uint32_t index, const std::string &serial, const std::string &description);

// Bytes the device will deliver to reads, in order, as the answer to the host's next write (a
// reader answers a command): reads before that write find nothing of them. A read asking for more
// than there is gets a short count. A purge leaves them in place.
void queue(const Bytes &bytes);
// Bytes that reach the line only after `delay`, as a slow reader's answer does: until then a read
// waits for them up to the read timeout set on the port; once arrived, a purge discards them.
void queue_after(std::chrono::milliseconds delay, const Bytes &bytes);
// Called for every FT_Write with the bytes written and the handle's device index and baud rate;
// whatever it returns is queued for reading.
using Responder = std::function<Bytes(const Bytes &written, uint32_t device, uint32_t baud_rate)>;
void set_responder(Responder responder);
// The next call of this name (e.g. "FT_Write") fails with the given driver status.
void fail_next(const std::string &name, uint32_t status);
// FT_Open of this device fails. A device already open through another handle refuses FT_Open too.
void fail_open(uint32_t device);
// Ports opened and not closed.
size_t open_ports();

const std::vector<Call> &calls();
std::vector<Call> calls_named(const std::string &name);
// Everything written, concatenated.
Bytes written();

}  // namespace driver_double
