// Which cards carry NDEF and how: the NFC Forum Type 2 layout (capability container in block 3,
// NDEF area from linear address 0) and MIFARE Classic cards organised by the MIFARE Application
// Directory (MAD) with NDEF sectors as the NFC Forum mapping for MIFARE Classic lays them out.
// Checking, formatting, reading a card's NDEF area and writing ranges of it back, all through the
// card-memory workers.
#pragma once

#include <cstdint>

#include "ndef/area.h"
#include "orvex/orvex.h"

namespace orvex::ndef {

// The three published keys of the NDEF layouts.
inline constexpr uint8_t kMadKeyA[6] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
inline constexpr uint8_t kNfcForumPublicKeyA[6] = {0xD3, 0xF7, 0xD3, 0xF7, 0xD3, 0xF7};
inline constexpr uint8_t kTransportKey[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The library's image of the application directory of the last card checked: MAD1 (sector 0,
// linear 0), MAD2 (sector 16, linear 752) and the directory version from the general-purpose byte.
// Version 0: no directory has been checked good on the card last checked.
struct Directory {
  uint8_t mad1[32];
  uint8_t mad2[48];
  uint8_t version;
};
extern Directory mad;

// The CRC-8 of the application directory: polynomial 0x1D, most significant bit first, no
// reflection, no final XOR. One step over one byte.
void nxp_crc(uint8_t &crc, uint8_t byte);
// CRC over MAD1 bytes 1 to 31 and over MAD2 bytes 1 to 47, each from 0xC7.
uint8_t sector_0x00_crc8(Directory directory);
uint8_t sector_0x10_crc8(Directory directory);

// Bytes of the NDEF area a card type offers once formatted; 0 for a type that carries no NDEF.
uint16_t ndef_area_size(uint8_t card_type);

VEL_STATUS check_capability_container(VEL_HANDLE hnd, uint8_t card_type);
// Reads the card's whole NDEF area, and where each byte of it lies; MIFARE Classic cards by the
// directory the last check loaded from this card.
VEL_STATUS read_card_data(VEL_HANDLE hnd, uint8_t card_type, Area &area);
// Writes a range of the area back where it was read from.
VEL_STATUS write_area_range(VEL_HANDLE hnd, const Area &area, WriteRange range);
// Whether every range can go to the card as it stands: on a MIFARE Classic card a range that
// would have to leap the reserved area is refused (VEL_WRONG_NDEF_CARD_FORMAT).
VEL_STATUS check_plan(const Area &area, const WritePlan &plan);
VEL_STATUS format_card_for_ndef(VEL_HANDLE hnd, uint8_t card_type);

}  // namespace orvex::ndef
