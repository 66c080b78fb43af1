#include "type2_tag.h"

#include <algorithm>

namespace readersim::type2 {
namespace {

struct Model {
  uint8_t type;
  int data_size;
  int pages;
  // Tags of the NTAG kind leave the factory with their capability container written; the
  // Ultralight kind leave it blank for the first formatting.
  bool programmed_cc;
};

// Sizes from the data areas the NDEF layout names for each card type; the page counts add the
// tag's header pages and, on the larger tags, their lock and configuration pages.
constexpr Model kModels[] = {
    {0x01, 48, 16, false},  {0x04, 144, 48, false}, {0x05, 144, 45, false},
    {0x06, 48, 20, false},  {0x07, 128, 41, false}, {0x08, 144, 45, true},
    {0x09, 504, 135, true}, {0x0A, 888, 231, true}, {0x0B, 48, 16, false},
};

const Model *model(uint8_t type) {
  for (const Model &m : kModels)
    if (m.type == type) return &m;
  return nullptr;
}

constexpr int kLockPage = 2;
constexpr int kCapabilityPage = 3;
constexpr uint8_t kCascadeTag = 0x88;

// Lock byte 0 (page 2, byte 2): bit 0 freezes the capability container's lock bit, bit 1 the
// lock bits of pages 4-9, bit 2 those of pages 10-15; bit 3 locks page 3, bits 4-7 pages 4-7.
// Lock byte 1 (page 2, byte 3): bits 0-7 lock pages 8-15.
bool page_locked(std::span<const uint8_t> image, int page) {
  const uint8_t lock0 = image[kLockPage * kPageSize + 2], lock1 = image[kLockPage * kPageSize + 3];
  if (page == kCapabilityPage) return lock0 & 0x08;
  if (page >= 4 && page <= 7) return lock0 & (1 << page);
  if (page >= 8 && page <= 15) return lock1 & (1 << (page - 8));
  return false;
}

// Bits of the two lock bytes that may still change once block-locking bits are set.
std::array<uint8_t, 2> changeable_lock_bits(uint8_t lock0) {
  uint8_t mask0 = 0xFF, mask1 = 0xFF;
  if (lock0 & 0x01) mask0 &= static_cast<uint8_t>(~0x08);
  if (lock0 & 0x02) {
    mask0 &= 0x0F;
    mask1 &= static_cast<uint8_t>(~0x03);
  }
  if (lock0 & 0x04) mask1 &= 0x03;
  return {mask0, mask1};
}

}  // namespace

bool is_type2(uint8_t type) {
  return model(type) != nullptr;
}
int page_count(uint8_t type) {
  return model(type) ? model(type)->pages : 0;
}
int data_size(uint8_t type) {
  return model(type) ? model(type)->data_size : 0;
}

std::vector<uint8_t> factory_image(uint8_t type, std::span<const uint8_t> uid) {
  std::vector<uint8_t> image(static_cast<std::size_t>(page_count(type)) * kPageSize, 0);
  // A Type 2 tag has a 7-byte UID: UID0-2 and their check byte, UID3-6, then the second check byte.
  std::array<uint8_t, 7> u{};
  std::copy_n(uid.begin(), std::min<std::size_t>(uid.size(), u.size()), u.begin());
  image[0] = u[0];
  image[1] = u[1];
  image[2] = u[2];
  image[3] = kCascadeTag ^ u[0] ^ u[1] ^ u[2];
  std::copy(u.begin() + 3, u.end(), image.begin() + 4);
  image[8] = u[3] ^ u[4] ^ u[5] ^ u[6];
  image[9] = 0x48;
  if (model(type)->programmed_cc) {
    const uint8_t cc[] = {0xE1, 0x10, static_cast<uint8_t>(data_size(type) / 8), 0x00};
    std::copy(std::begin(cc), std::end(cc), image.begin() + kCapabilityPage * kPageSize);
    // An empty NDEF message and the terminator.
    const uint8_t empty[] = {0x03, 0x00, 0xFE};
    std::copy(std::begin(empty), std::end(empty), image.begin() + kFirstDataPage * kPageSize);
  }
  return image;
}

std::vector<uint8_t> uid_of(std::span<const uint8_t> image) {
  return {image[0], image[1], image[2], image[4], image[5], image[6], image[7]};
}

std::array<uint8_t, 16> read(std::span<const uint8_t> image, int page) {
  std::array<uint8_t, 16> out{};
  const auto size = image.size();
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = image[(static_cast<std::size_t>(page) * kPageSize + i) % size];
  return out;
}

bool write(std::span<uint8_t> image, int page, std::span<const uint8_t, kPageSize> bytes) {
  uint8_t *p = image.data() + static_cast<std::ptrdiff_t>(page) * kPageSize;
  if (page < kLockPage) return false;
  if (page == kLockPage) {
    const auto mask = changeable_lock_bits(p[2]);
    p[2] |= bytes[2] & mask[0];
    p[3] |= bytes[3] & mask[1];
    return true;
  }
  if (page_locked(image, page)) return false;
  if (page == kCapabilityPage) {
    for (int i = 0; i < kPageSize; ++i) p[i] |= bytes[i];
    return true;
  }
  std::copy(bytes.begin(), bytes.end(), p);
  return true;
}

}  // namespace readersim::type2
