// An NFC Forum Type 2 tag over its memory image of 4-byte pages: the UID in pages 0 to 2, the
// static lock bytes in page 2, the capability container in page 3, user data from page 4 on.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace readersim::type2 {

inline constexpr int kPageSize = 4;
inline constexpr int kFirstDataPage = 4;

bool is_type2(uint8_t type);
int page_count(uint8_t type);
// Bytes of the user data area that starts at page 4 (the tag's NDEF area).
int data_size(uint8_t type);

std::vector<uint8_t> factory_image(uint8_t type, std::span<const uint8_t> uid);
// The UID kept in pages 0 and 1 around the check byte.
std::vector<uint8_t> uid_of(std::span<const uint8_t> image);

// Sixteen bytes from the page on, rolling over to page 0 past the last page as the tag's read does.
std::array<uint8_t, 16> read(std::span<const uint8_t> image, int page);
// Writes one page as the tag does: the UID pages are read-only, the lock bytes and the capability
// container are one-time programmable (bits can be set, never cleared), and a page whose lock bit
// is set refuses the write. Returns false when the tag refuses.
bool write(std::span<uint8_t> image, int page, std::span<const uint8_t, kPageSize> bytes);

}  // namespace readersim::type2
