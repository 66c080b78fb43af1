// Arbitrary reader answers fed to every worker through a scripted device: whatever the reader
// sends, a call either succeeds or fails with its outputs exactly as they were (apart from the
// partial results some calls document), and nothing reads or writes outside a buffer.
//
// Input: byte 0 picks the operation from the export table, byte 1 says how many of the following
// bytes are the call's scalar arguments, and the rest is what the reader answers, delivered from
// the first command frame of the call on.
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "ftd2xx_virtual.h"
#include "orvex/orvex.h"

namespace {

constexpr size_t kSlots = 12;
constexpr size_t kSlotSize = 512;
constexpr uint8_t kUntouched = 0xA5;

// Every pointer an operation writes through gets a slot of its own, filled with kUntouched.
struct Outputs {
  alignas(8) uint8_t slot[kSlots][kSlotSize];
};

// Data and keys the caller hands in.
const uint8_t kInput[kSlotSize] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8, 9};

// The reader's side: silent until the call's first write, then the scripted bytes in order.
struct Line {
  const uint8_t *answers = nullptr;
  size_t size = 0;
  size_t at = 0;
  bool commanded = false;
} line;

FT_STATUS line_write(void *, const uint8_t *, uint32_t count, uint32_t *written) {
  line.commanded = true;
  *written = count;
  return FT_OK;
}

FT_STATUS line_read(void *, uint8_t *data, uint32_t count, uint32_t, uint32_t *done) {
  const size_t n = line.commanded ? std::min<size_t>(count, line.size - line.at) : 0;
  if (n > 0) std::memcpy(data, line.answers + line.at, n);
  line.at += n;
  *done = static_cast<uint32_t>(n);
  return FT_OK;
}

// A reader of type 0x12345678 and hardware version 1.1, opened once for the whole run.
VEL_HANDLE reader() {
  static VEL_HANDLE h = [] {
    unsetenv("ORVEX_SERIAL_PORTS");
    FTV_DEVICE d{};
    d.serial = "FUZZ0001";
    d.description = "Scripted reader";
    d.write = line_write;
    d.read = line_read;
    FTV_Register(&d);
    // Type answer with its block, then hardware version 1.1; each checksum is the XOR plus 7.
    static const uint8_t opening[] = {0xDE, 0x10, 0xED, 0x05, 0x00, 0x00, 0x2D, 0x78, 0x56, 0x34,
                                      0x12, 0x0F, 0xDE, 0x2A, 0xED, 0x00, 0x01, 0x01, 0x20};
    line = Line{opening, sizeof opening, 0, true};
    VEL_HANDLE opened = nullptr;
    if (ReaderOpenM(&opened) != VEL_OK) {
      std::fprintf(stderr, "the scripted reader did not open\n");
      std::abort();
    }
    return opened;
  }();
  return h;
}

// Scalar arguments come from the input; pointers from the output slots or the constant input.
struct Arguments {
  const uint8_t *bytes;
  size_t size;
  size_t at = 0;
  Outputs *out;
  size_t next_slot = 0;

  uint32_t take(size_t n) {
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i) v |= uint32_t{at < size ? bytes[at++] : uint8_t{0}} << (8 * i);
    return v;
  }

  template <class T>
  T make() {
    if constexpr (std::is_pointer_v<T> && std::is_const_v<std::remove_pointer_t<T>>) {
      return reinterpret_cast<T>(kInput);
    } else if constexpr (std::is_pointer_v<T>) {
      return reinterpret_cast<T>(out->slot[next_slot++ % kSlots]);
    } else if constexpr (sizeof(T) == 2) {
      // Lengths stay within a slot: the caller's buffers hold what it asks for.
      return static_cast<T>(take(2) % kSlotSize);
    } else {
      return static_cast<T>(take(sizeof(T)));
    }
  }
};

template <class... A>
VEL_STATUS call_with(VEL_STATUS(ORVEX_API *f)(VEL_HANDLE, A...), VEL_HANDLE h, Arguments &args) {
  // Braced initialisation takes the arguments in order.
  std::tuple<A...> values{args.make<A>()...};
  return std::apply([&](A... a) { return f(h, a...); }, values);
}

struct Operation {
  const char *name;
  VEL_STATUS (*call)(VEL_HANDLE, Arguments &);
};

#define ORVEX_FUZZ_ENTRY(export_name) \
  {#export_name, [](VEL_HANDLE h, Arguments &a) { return call_with(export_name, h, a); }},
#define ORVEX_OP(name, handle_name, params, args) ORVEX_FUZZ_ENTRY(handle_name)
#define ORVEX_OP0(name, handle_name)
#define ORVEX_KEYED(name, params, args) \
  ORVEX_FUZZ_ENTRY(name##M)             \
  ORVEX_FUZZ_ENTRY(name##_AKM1M) ORVEX_FUZZ_ENTRY(name##_AKM2M) ORVEX_FUZZ_ENTRY(name##_PKM)
#define ORVEX_SOLO(ret, name, params)
const Operation kOperations[] = {
#include "orvex/orvex_ops.h"
};
#undef ORVEX_OP
#undef ORVEX_OP0
#undef ORVEX_KEYED
#undef ORVEX_SOLO

bool starts_with(const char *name, std::string_view prefix) {
  return std::string_view(name).starts_with(prefix);
}

// What a failed call may still have written, as its description says: the counts and data of the
// chunks a linear transfer completed, the sectors a format reached, the value a read delivers with
// 115, the card type and daily duration, which read 0 after a failure, and the card-identifier
// send configuration, handed over with a checksum error so the caller sees what the reader holds.
void forget_documented_writes(const char *name, VEL_STATUS status, Outputs &out) {
  auto forget = [&](size_t slot) { std::memset(out.slot[slot], kUntouched, kSlotSize); };
  if (starts_with(name, "Linear")) {
    for (size_t s = 0; s < kSlots; ++s) forget(s);
  } else if (starts_with(name, "ValueBlock") &&
             std::string_view(name).find("Read") != std::string_view::npos &&
             status == VEL_VALUE_BLOCK_ADDR_INVALID) {
    forget(0);
  } else if (starts_with(name, "tam_get_card_typeM") || starts_with(name, "tam_get_card_daily_durationM")) {
    forget(0);
  } else if (starts_with(name, "GetAsyncCardIdSendConfigM") && status == VEL_CHKSUM_ERROR) {
    for (size_t s = 0; s < kSlots; ++s) forget(s);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  VEL_HANDLE h = reader();
  const Operation &op = kOperations[data[0] % (sizeof kOperations / sizeof kOperations[0])];
  const size_t argument_bytes = std::min<size_t>(data[1], size - 2);
  static Outputs out;
  std::memset(&out, kUntouched, sizeof out);
  Arguments args{data + 2, argument_bytes, 0, &out};
  line = Line{data + 2 + argument_bytes, size - 2 - argument_bytes, 0, false};
  const VEL_STATUS status = op.call(h, args);
  if (status == VEL_OK) return 0;
  forget_documented_writes(op.name, status, out);
  for (size_t s = 0; s < kSlots; ++s)
    for (size_t i = 0; i < kSlotSize; ++i)
      if (out.slot[s][i] != kUntouched) {
        std::fprintf(stderr, "%s failed with 0x%X but wrote output %zu byte %zu\n", op.name,
                     static_cast<unsigned>(status), s, i);
        std::abort();
      }
  return 0;
}
