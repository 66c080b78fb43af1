// The protocol's checksum: XOR of the bytes before the checksum byte, plus 7, modulo 256. It
// guards command frames, answer frames and extension blocks alike.
#pragma once

#include <cstdint>

namespace orvex {

// The checksum byte that bytes 0 to n-2 call for.
uint8_t GetChecksum_local(const uint8_t *bytes, uint8_t n);
// Stores that checksum in byte n-1.
void CalcChecksum(uint8_t *bytes, uint8_t n);
// True when byte n-1 holds it. A block of one byte is its checksum alone (0x07): an empty block,
// as the reader answers a read of nothing or a list of no entries. Nothing (n = 0) never passes.
bool TestChecksum(const uint8_t *bytes, uint8_t n);
// The running checksum of a block sent or received in pieces: the accumulator XORed with count
// bytes, without the +7.
uint8_t GetChecksumFragment(uint8_t accumulator, const uint8_t *bytes, uint32_t count);
inline uint8_t checksum_of(uint8_t accumulator) { return static_cast<uint8_t>(accumulator + 7); }

}  // namespace orvex
