#include "ndef/card_layout.h"

#include <cstring>

#include "link/workers.h"

namespace orvex::ndef {

namespace {

// A Type 2 tag: the size of its data area, the capability container's size byte (area / 8), the
// size byte its chip maker writes at the factory where that differs (the last 8 bytes of the data
// area left out), and what formatting writes at the start of the area. Small tags get an empty message and the
// terminator in block 4; larger ones a Lock Control TLV ahead of them, naming their dynamic lock bits.
struct Type2Model {
  uint8_t types[3];
  uint16_t area_size;
  uint8_t size_byte;
  uint8_t factory_size_byte;
  uint8_t start[8];
  uint8_t start_length;
};
constexpr Type2Model kType2Models[] = {
    {{0x01, 0x06, 0x0B}, 48, 0x06, 0x06, {0x03, 0x00, 0xFE, 0x00}, 4},
    {{0x04, 0x05, 0x05}, 144, 0x12, 0x12, {0x01, 0x03, 0xA0, 0x10, 0x44, 0x03, 0x00, 0xFE}, 8},
    {{0x07, 0x07, 0x07}, 128, 0x10, 0x10, {0x01, 0x03, 0x90, 0x0A, 0x34, 0x03, 0x00, 0xFE}, 8},
    {{0x08, 0x08, 0x08}, 144, 0x12, 0x12, {0x01, 0x03, 0xA0, 0x0C, 0x34, 0x03, 0x00, 0xFE}, 8},
    {{0x09, 0x09, 0x09}, 504, 0x3F, 0x3E, {0x01, 0x03, 0x88, 0x08, 0x66, 0x03, 0x00, 0xFE}, 8},
    {{0x0A, 0x0A, 0x0A}, 888, 0x6F, 0x6D, {0x01, 0x03, 0xE8, 0x0E, 0x66, 0x03, 0x00, 0xFE}, 8},
};

const Type2Model *type2_model(uint8_t card_type) {
  for (const Type2Model &m : kType2Models)
    for (uint8_t t : m.types)
      if (t == card_type) return &m;
  return nullptr;
}

constexpr uint8_t kClassic1K = 0x21, kClassic2K = 0x23, kClassic4K = 0x22, kClassic4KOther = 0x24;
bool is_classic(uint8_t t) {
  return t == kClassic1K || t == kClassic2K || t == kClassic4K || t == kClassic4KOther;
}
bool is_4k(uint8_t t) {
  return t == kClassic4K || t == kClassic4KOther;
}

constexpr uint8_t kMagic = 0xE1, kMappingVersion = 0x10;
constexpr uint8_t kCapabilityBlock = 3;
constexpr uint8_t kBlockSize = 16;
constexpr uint8_t kEmptyArea[4] = {0x03, 0x00, 0xFE, 0x00};

// The directory: sector 0's trailer carries the general-purpose byte (bit 7: a directory is
// present; bits 0-1: its version), MAD1 sits in linear 0-31 and MAD2 (sector 16) in linear 752-799.
constexpr uint8_t kGpbPresent = 0x80;
constexpr uint8_t kNdefSectorGpb = 0x40;
constexpr uint16_t kMad1Address = 0, kMad2Address = 752;
constexpr uint8_t kSmallSectorBytes = 48;
constexpr uint8_t kLargeSectorBytes = 240;

KeyMode provided(const uint8_t *key) {
  return KeyMode::provided(key);
}

VEL_STATUS read_linear(VEL_HANDLE h, uint8_t *data, uint16_t address, uint16_t length, uint8_t auth_mode,
                       const KeyMode &key) {
  uint16_t done = 0;
  return LinearReadHnd(h, data, address, length, &done, auth_mode, key);
}
VEL_STATUS write_linear(VEL_HANDLE h, const uint8_t *data, uint16_t address, uint16_t length,
                        uint8_t auth_mode, const KeyMode &key) {
  uint16_t done = 0;
  return LinearWriteHnd(h, data, address, length, &done, auth_mode, key);
}

// Writes bytes and reads them back with the given keys; VEL_NDEF_CARD_FORMAT_ERROR when they differ.
VEL_STATUS write_verified(VEL_HANDLE h, const uint8_t *data, uint16_t address, uint16_t length,
                          uint8_t write_auth, const KeyMode &write_key, const KeyMode &read_key) {
  if (VEL_STATUS s = write_linear(h, data, address, length, write_auth, write_key); s != VEL_OK) return s;
  uint8_t back[48];
  if (VEL_STATUS s = read_linear(h, back, address, length, AUTH1A, read_key); s != VEL_OK) return s;
  return std::memcmp(back, data, length) == 0 ? VEL_OK : VEL_NDEF_CARD_FORMAT_ERROR;
}

// Appends a sector's bytes to the area; a sector that continues the last segment joins it.
VEL_STATUS read_sector(VEL_HANDLE h, Area &area, uint16_t linear, uint16_t length) {
  if (VEL_STATUS s =
          read_linear(h, area.bytes + area.length, linear, length, AUTH1A, provided(kNfcForumPublicKeyA));
      s != VEL_OK)
    return s;
  area.length = static_cast<uint16_t>(area.length + length);
  Segment *last = area.segment_count > 0 ? &area.segments[area.segment_count - 1] : nullptr;
  if (last != nullptr && last->linear + last->length == linear)
    last->length = static_cast<uint16_t>(last->length + length);
  else
    area.segments[area.segment_count++] = {linear, length};
  return VEL_OK;
}

VEL_STATUS read_classic_area(VEL_HANDLE h, uint8_t card_type, Area &area) {
  // Without a directory checked good on this card there is nothing to say where NDEF lies.
  if (mad.version == 0) return VEL_WRONG_NDEF_CARD_FORMAT;
  for (int i = 0; i < 15; ++i) {
    if (!is_ndef_entry(mad.mad1, i)) continue;
    if (VEL_STATUS s = read_sector(h, area, static_cast<uint16_t>(32 + 48 * i), kSmallSectorBytes);
        s != VEL_OK)
      return s;
  }
  if (card_type == kClassic1K || mad.version != 2) return VEL_OK;
  const int entries = is_4k(card_type) ? 23 : 15;
  for (int i = 0; i < entries; ++i) {
    if (!is_ndef_entry(mad.mad2, i)) continue;
    const bool large = i >= 15;
    const auto linear = static_cast<uint16_t>(large ? 240 * i - 2080 : 800 + 48 * i);
    const VEL_STATUS s = read_sector(h, area, linear, large ? kLargeSectorBytes : kSmallSectorBytes);
    if (s == VEL_OK) continue;
    // The sectors of the second directory on a 4 KB card report which one failed.
    if (!is_4k(card_type)) return s;
    return static_cast<VEL_STATUS>((large ? 2000 : 1000) + i);
  }
  return VEL_OK;
}

// Writes bytes that stand at image offset `offset` (before the reserved area was dropped) to the
// linear addresses the image was read from.
VEL_STATUS write_image_range(VEL_HANDLE h, const Area &area, const uint8_t *bytes, uint16_t offset,
                             uint16_t length) {
  const bool type2 = is_type2_layout(area.card_type);
  const KeyMode key = type2 ? KeyMode::akm1() : provided(kNfcForumPublicKeyA);
  uint16_t base = 0;
  for (uint8_t k = 0; k < area.segment_count && length > 0; ++k) {
    const Segment &seg = area.segments[k];
    if (offset < base + seg.length) {
      const uint16_t into = static_cast<uint16_t>(offset - base);
      const uint16_t n = length < seg.length - into ? length : static_cast<uint16_t>(seg.length - into);
      if (VEL_STATUS s = write_linear(h, bytes, static_cast<uint16_t>(seg.linear + into), n, AUTH1A, key);
          s != VEL_OK)
        return s;
      bytes += n;
      offset = static_cast<uint16_t>(offset + n);
      length = static_cast<uint16_t>(length - n);
    }
    base = static_cast<uint16_t>(base + seg.length);
  }
  return length == 0 ? VEL_OK : VEL_MAX_ADDRESS_EXCEEDED;
}

// Formatting of a Type 2 tag: the capability container, then an empty message, each judged by
// reading it back (the tag's answer to a write is not).
VEL_STATUS format_type2(VEL_HANDLE h, const Type2Model &m) {
  uint8_t block[kBlockSize] = {kMagic, kMappingVersion, m.size_byte, 0x00};
  BlockWriteHnd(h, block, kCapabilityBlock, AUTH1A, KeyMode::akm1());
  uint8_t back[kBlockSize];
  if (VEL_STATUS s = BlockReadHnd(h, back, kCapabilityBlock, AUTH1A, KeyMode::akm1()); s != VEL_OK) return s;
  if (std::memcmp(back, block, 4) != 0) return VEL_NDEF_CARD_FORMAT_ERROR;
  if (m.start_length == 4) {
    uint8_t first[kBlockSize] = {};
    std::memcpy(first, m.start, 4);
    BlockWriteHnd(h, first, 4, AUTH1A, KeyMode::akm1());
    if (VEL_STATUS s = BlockReadHnd(h, back, 4, AUTH1A, KeyMode::akm1()); s != VEL_OK) return s;
  } else {
    write_linear(h, m.start, 0, m.start_length, AUTH1A, KeyMode::akm1());
    if (VEL_STATUS s = read_linear(h, back, 0, m.start_length, AUTH1A, KeyMode::akm1()); s != VEL_OK)
      return s;
  }
  return std::memcmp(back, m.start, m.start_length) == 0 ? VEL_OK : VEL_NDEF_CARD_FORMAT_ERROR;
}

// A sector's trailer: sector 0 by its absolute block, the others by sector and block in sector.
VEL_STATUS read_trailer(VEL_HANDLE h, uint8_t sector, uint8_t *trailer, const uint8_t *key) {
  if (sector == 0) return BlockReadHnd(h, trailer, kCapabilityBlock, AUTH1A, provided(key));
  const uint8_t block = sector < 32 ? 3 : 15;
  return BlockInSectorReadHnd(h, trailer, sector, block, AUTH1A, provided(key));
}

// Directory sectors: MAD key A, data blocks readable with either key and written with key B (100),
// trailer written with key B (011), the general-purpose byte; NDEF sectors: the NFC Forum public
// key A, data blocks open to both keys (000), the same trailer condition, byte 9 0x40. Key B stays
// the transport key.
struct SectorSetting {
  const uint8_t *key_a;
  uint8_t data_access;
  uint8_t gpb;
  const uint8_t *recognised_by;
};

VEL_STATUS write_setting(VEL_HANDLE h, uint8_t sector, const SectorSetting &setting, uint8_t auth_mode) {
  const uint8_t a = setting.data_access;
  return SectorTrailerWriteHnd(h, 1, sector, setting.key_a, a, a, a, 3, setting.gpb, kTransportKey, auth_mode,
                               provided(kTransportKey));
}

// A sector still opening with the transport key A gets its setting; one that refuses it was
// set before, and is left alone when its trailer already carries the setting's byte 9. The
// factory trailer lets key A alone write it (key B is readable there and opens nothing), so a
// sector that opened with the transport key A is written with key A on every card size.
VEL_STATUS set_sector(VEL_HANDLE h, uint8_t sector, const SectorSetting &setting, VEL_STATUS unreadable) {
  uint8_t trailer[kBlockSize];
  VEL_STATUS s = read_trailer(h, sector, trailer, kTransportKey);
  if (s == VEL_OK) return write_setting(h, sector, setting, AUTH1A);
  if (s != VEL_AUTH_ERROR) return s;
  s = read_trailer(h, sector, trailer, setting.recognised_by);
  if (s != VEL_OK) return unreadable == VEL_OK ? s : unreadable;
  if (trailer[9] == setting.gpb) return VEL_OK;
  return write_setting(h, sector, setting, AUTH1B);
}

VEL_STATUS format_classic(VEL_HANDLE h, uint8_t card_type) {
  const uint8_t gpb = card_type == kClassic1K ? 0xC1 : 0xC2;
  const SectorSetting directory{kMadKeyA, 4, gpb, kMadKeyA};
  const SectorSetting ndef{kNfcForumPublicKeyA, 0, kNdefSectorGpb, kNfcForumPublicKeyA};
  const KeyMode transport = provided(kTransportKey), mad_key = provided(kMadKeyA);
  if (VEL_STATUS s = set_sector(h, 0, directory, VEL_OK); s != VEL_OK) return s;
  if (VEL_STATUS s = write_verified(h, kMad1Image.data(), kMad1Address, 32, AUTH1B, transport, mad_key);
      s != VEL_OK)
    return s;
  for (uint8_t sector = 1; sector < 16; ++sector)
    if (VEL_STATUS s = set_sector(h, sector, ndef, VEL_OK); s != VEL_OK) return s;
  if (card_type != kClassic1K) {
    if (VEL_STATUS s = set_sector(h, 16, directory, VEL_OK); s != VEL_OK) return s;
    const uint8_t *mad2 = is_4k(card_type) ? kMad2Image4K.data() : kMad2Image2K.data();
    if (VEL_STATUS s = write_verified(h, mad2, kMad2Address, 48, AUTH1B, transport, mad_key); s != VEL_OK)
      return s;
    const uint8_t last = is_4k(card_type) ? 39 : 31;
    // A 4 KB sector that refuses both the transport key and the NFC Forum key reports 100.
    const VEL_STATUS unreadable = is_4k(card_type) ? VEL_STATUS{100} : VEL_STATUS{VEL_OK};
    for (uint8_t sector = 17; sector <= last; ++sector)
      if (VEL_STATUS s = set_sector(h, sector, ndef, unreadable); s != VEL_OK) return s;
  }
  const KeyMode nfc = provided(kNfcForumPublicKeyA);
  return write_verified(h, kEmptyArea, 32, sizeof kEmptyArea, AUTH1A, nfc, nfc);
}

}  // namespace

uint16_t formatted_message_room(uint8_t card_type) {
  // What formatting lays before the empty message: a Lock Control TLV on the larger tags.
  if (const Type2Model *m = type2_model(card_type))
    return static_cast<uint16_t>(m->area_size - (m->start_length - 3));
  if (card_type == kClassic1K) return 720;
  if (card_type == kClassic2K) return 1440;
  return is_4k(card_type) ? 3360 : 0;
}

VEL_STATUS check_capability_container(VEL_HANDLE hnd, uint8_t card_type, Container &container) {
  container = {};
  if (const Type2Model *m = type2_model(card_type)) {
    uint8_t cc[kBlockSize];
    if (VEL_STATUS s = BlockReadHnd(hnd, cc, kCapabilityBlock, AUTH1A, KeyMode::akm1()); s != VEL_OK)
      return s;
    // Byte 3: read access in the upper four bits, write access in the lower; 0 grants it, 0xF
    // refuses it, the values between are reserved and grant nothing either.
    container.read_only = cc[0] == kMagic && (cc[3] & 0x0F) != 0;
    const bool factory = cc[2] == m->factory_size_byte;
    if (cc[0] != kMagic || cc[1] != kMappingVersion || (cc[2] != m->size_byte && !factory))
      return VEL_WRONG_NDEF_CARD_FORMAT;
    container.area_size = static_cast<uint16_t>(cc[2] * 8);
    return VEL_OK;
  }
  if (!is_classic(card_type)) return VEL_NDEF_UNSUPPORTED_CARD_TYPE;
  // Until this card's directory is read and its CRC holds, no directory describes the card in the field.
  mad.version = 0;
  Directory d{};
  uint8_t trailer[kBlockSize];
  if (VEL_STATUS s = BlockReadHnd(hnd, trailer, kCapabilityBlock, AUTH1A, provided(kMadKeyA)); s != VEL_OK)
    return s;
  const uint8_t gpb = trailer[9];
  if (!(gpb & kGpbPresent)) return VEL_MAD_NOT_ENABLED;
  const uint8_t version = gpb & 0x03;
  if (version != 1 && version != 2) return VEL_MAD_VERSION_NOT_SUPPORTED;
  const KeyMode mad_key = provided(kMadKeyA);
  if (VEL_STATUS s = read_linear(hnd, d.mad1, kMad1Address, sizeof d.mad1, AUTH1A, mad_key); s != VEL_OK)
    return s;
  if (sector_0x00_crc8(d) != d.mad1[0]) {
    mad = d;
    return VEL_WRONG_NDEF_CARD_FORMAT;
  }
  if (card_type != kClassic1K && version == 2) {
    if (VEL_STATUS s = read_linear(hnd, d.mad2, kMad2Address, sizeof d.mad2, AUTH1A, mad_key); s != VEL_OK)
      return s;
    if (sector_0x10_crc8(d) != d.mad2[0]) {
      mad = d;
      return VEL_WRONG_NDEF_CARD_FORMAT;
    }
  }
  d.version = version;
  mad = d;
  return VEL_OK;
}

VEL_STATUS read_card_data(VEL_HANDLE hnd, uint8_t card_type, const Container &container, Area &area) {
  area.card_type = card_type;
  area.length = 0;
  area.segment_count = 0;
  area.reserved_start = area.reserved_size = 0;
  if (const Type2Model *m = type2_model(card_type)) {
    uint16_t done = 0;
    const uint16_t size = container.area_size != 0 ? container.area_size : m->area_size;
    const VEL_STATUS s = LinearReadHnd(hnd, area.bytes, 0, size, &done, AUTH1A, KeyMode::akm1());
    if (s != VEL_OK) return s;
    area.length = done;
    area.segments[area.segment_count++] = {0, done};
    return VEL_OK;
  }
  if (!is_classic(card_type)) return VEL_NDEF_UNSUPPORTED_CARD_TYPE;
  return read_classic_area(hnd, card_type, area);
}

VEL_STATUS write_area_range(VEL_HANDLE hnd, const Area &area, WriteRange range) {
  const auto value = static_cast<uint8_t>(range.value);
  const uint8_t *bytes = range.value >= 0 ? &value : area.bytes + range.offset;
  if (area.reserved_size == 0 || range.offset + range.length <= area.reserved_start)
    return write_image_range(hnd, area, bytes, range.offset, range.length);
  // Bytes from the reserved area's start on lie behind it on the card.
  uint16_t before = 0;
  if (range.offset < area.reserved_start) {
    before = static_cast<uint16_t>(area.reserved_start - range.offset);
    if (VEL_STATUS s = write_image_range(hnd, area, bytes, range.offset, before); s != VEL_OK) return s;
  }
  const auto after = static_cast<uint16_t>(range.offset + before + area.reserved_size);
  return write_image_range(hnd, area, bytes + before, after, static_cast<uint16_t>(range.length - before));
}

VEL_STATUS format_card_for_ndef(VEL_HANDLE hnd, uint8_t card_type) {
  if (const Type2Model *m = type2_model(card_type)) return format_type2(hnd, *m);
  if (!is_classic(card_type)) return VEL_NDEF_UNSUPPORTED_CARD_TYPE;
  return format_classic(hnd, card_type);
}

}  // namespace orvex::ndef
