#include "readersim/virtual_reader.h"

#include <exception>
#include <stdexcept>

#include "ftd2xx_virtual.h"

namespace readersim {
namespace {

SharedReader &shared(void *context) {
  return *static_cast<SharedReader *>(context);
}

// No exception may cross back into the driver: a handler that throws is a broken reader, which the
// host sees as a failing transfer.
template <class Body>
FT_STATUS guarded(Body body) {
  try {
    body();
    return FT_OK;
  } catch (const std::exception &) {
    return FT_IO_ERROR;
  }
}

FT_STATUS write(void *context, const uint8_t *data, uint32_t count, uint32_t *written) {
  *written = 0;
  return guarded([&] {
    shared(context).access()->receive(std::span(data, count));
    *written = count;
  });
}

// The simulated firmware answers at once, so whatever is not pending now would never come: a short
// read is the time-out, delivered without waiting for it.
FT_STATUS read(void *context, uint8_t *data, uint32_t count, uint32_t, uint32_t *done) {
  *done = static_cast<uint32_t>(shared(context).access()->transmit(std::span(data, count)));
  return FT_OK;
}

// The host pauses 10 ms after every purge, longer than the firmware waits inside a frame or block,
// so a purge also stands for the line going quiet.
void purge(void *context, uint32_t mask) {
  auto reader = shared(context).access();
  if (mask & FT_PURGE_RX) reader->drop_pending_output();
  reader->line_idle();
}

FT_STATUS set_rts(void *context, int level) {
  shared(context).access()->set_rts(level != 0);
  return FT_OK;
}

FT_STATUS set_baud_rate(void *context, uint32_t baud_rate) {
  shared(context).access()->set_baud_rate(baud_rate);
  return FT_OK;
}

}  // namespace

VirtualReader::VirtualReader(std::string serial, std::string description)
    : serial_(std::move(serial)), description_(std::move(description)) {
  plug();
}

VirtualReader::~VirtualReader() {
  unplug();
}

void VirtualReader::plug() {
  if (plugged()) return;
  const FTV_DEVICE device{&shared_, serial_.c_str(), description_.c_str(), write, read,
                          purge,    set_rts,         set_baud_rate};
  id_ = FTV_Register(&device);
  if (id_ < 0) throw std::runtime_error("the driver's table of virtual devices is full");
}

void VirtualReader::unplug() {
  if (!plugged()) return;
  FTV_Unregister(id_);
  id_ = -1;
}

}  // namespace readersim
