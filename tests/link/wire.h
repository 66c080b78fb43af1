// Frames as the reader sends them, built by the tests themselves (never by the library's code).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "driver_double.h"
#include "orvex/orvex.h"

namespace wire {

using driver_double::Bytes;

inline uint8_t sum(const Bytes &b) {
  uint8_t x = 0;
  for (uint8_t v : b) x ^= v;
  return static_cast<uint8_t>(x + 7);
}
// The bytes given, followed by their checksum.
inline Bytes sealed(Bytes b) {
  b.push_back(sum(b));
  return b;
}
inline Bytes response(uint8_t code, uint8_t length = 0, uint8_t v0 = 0, uint8_t v1 = 0) {
  return sealed({0xDE, code, 0xED, length, v0, v1});
}
inline Bytes ack(uint8_t code, uint8_t length, uint8_t v0 = 0, uint8_t v1 = 0) {
  return sealed({0xAC, code, 0xCA, length, v0, v1});
}
inline Bytes error(uint8_t status) { return sealed({0xEC, status, 0xCE, 0, 0, 0}); }
inline Bytes operator+(Bytes a, const Bytes &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A reader that answers its type (0x12345678) and hardware version 1.1 at one line speed only.
inline driver_double::Responder reader_at(uint32_t baud, uint8_t hw_minor = 1) {
  return [=](const Bytes &w, uint32_t, uint32_t rate) -> Bytes {
    if (rate != baud || w.size() != 7) return {};
    if (w[1] == 0x10) return response(0x10, 5) + sealed({0x78, 0x56, 0x34, 0x12});
    if (w[1] == 0x2A) return response(0x2A, 0, 1, hw_minor);
    return {};
  };
}

// Every command frame on the wire (55 code AA ...) comes right after a purge of both driver buffers
// and at least 10 ms later; the blocks that follow a frame are sent without either. Returns the
// number of frames seen.
inline size_t check_purge_and_pause_before_frames(const std::vector<driver_double::Call> &calls) {
  size_t frames = 0;
  for (size_t i = 0; i < calls.size(); ++i) {
    const auto &c = calls[i];
    if (c.name != "FT_Write" || c.bytes.size() != 7 || c.bytes[0] != 0x55 || c.bytes[2] != 0xAA) continue;
    ++frames;
    if (i == 0) return 0;
    const auto &before = calls[i - 1];
    if (before.name != "FT_Purge" || before.args != std::vector<uint32_t>{3}) return 0;
    if (c.at - before.at < std::chrono::milliseconds(10)) return 0;
  }
  return frames;
}

// A fresh double with one reader on it, opened at the first speed; the double then answers only
// what a test queues.
inline VEL_HANDLE open_reader_on_double() {
  driver_double::reset();
  driver_double::set_device_count(1);
  driver_double::set_responder(reader_at(250000));
  VEL_HANDLE h = nullptr;
  if (ReaderOpenM(&h) != VEL_OK) return nullptr;
  driver_double::set_responder(nullptr);
  return h;
}

}  // namespace wire
