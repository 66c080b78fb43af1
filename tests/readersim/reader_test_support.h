// Shared by the firmware tests: a reader and a way to talk to it in literal bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "readersim/reader.h"

namespace readersim {

using Bytes = std::vector<uint8_t>;

// Everything the reader has queued for the host.
inline Bytes drain(Reader &reader) {
  Bytes out(reader.pending());
  reader.transmit(out);
  return out;
}

inline Bytes concat(Bytes a, const Bytes &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class ReaderTest : public ::testing::Test {
 protected:
  Bytes exchange(const Bytes &bytes) {
    reader.receive(bytes);
    return drain(reader);
  }

  Reader reader;
};

// Frames and answers the tests use in several places.
inline const Bytes kTypeCommand = {0x55, 0x10, 0xAA, 0x00, 0xAA, 0xCC, 0x90};
inline const Bytes kTypeAnswer = {0xDE, 0x10, 0xED, 0x05, 0x00, 0x00, 0x2D, 0x04, 0x03, 0x02, 0x01, 0x0B};
inline const Bytes kCardTypeCommand = {0x55, 0x3C, 0xAA, 0x00, 0x00, 0x00, 0xCA};
inline const Bytes kSignalCommand = {0x55, 0x26, 0xAA, 0x00, 0x01, 0x01, 0xE0};
inline const Bytes kSignalAnswer = {0xDE, 0x26, 0xED, 0x00, 0x00, 0x00, 0x1C};
inline const Bytes kCommunicationError = {0xEC, 0x01, 0xCE, 0x00, 0x00, 0x00, 0x2A};
inline const Bytes kNoCard = {0xEC, 0x08, 0xCE, 0x00, 0x00, 0x00, 0x31};
inline const Bytes kNotSupported = {0xEC, 0x09, 0xCE, 0x00, 0x00, 0x00, 0x32};

// A command 0x70 of the tests' own that takes a block and answers with its data reversed: the
// block-out-in exchange that card memory commands will use.
inline const Bytes kBlockCommand = {0x55, 0x70, 0xAA, 0x06, 0x00, 0x00, 0x90};
inline const Bytes kBlockAck = {0xAC, 0x70, 0xCA, 0x06, 0x00, 0x00, 0x17};
inline const Bytes kBlock = {0x01, 0x02, 0x03, 0x04, 0x05, 0x08};

inline Reply reverse_block(const Request &request, ReaderState &) {
  return Reply::response(0, 0, Bytes(request.block.rbegin(), request.block.rend()));
}

}  // namespace readersim
