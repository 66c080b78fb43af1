// Which cards carry NDEF and how: the NFC Forum Type 2 layout (capability container in block 3,
// NDEF area from linear address 0) and MIFARE Classic cards organised by the MIFARE Application
// Directory (MAD) with NDEF sectors as the NFC Forum mapping for MIFARE Classic lays them out.
// Checking, formatting, reading a card's NDEF area and writing ranges of it back, all through the
// card-memory workers.
#pragma once

#include <cstdint>

#include "ndef/area.h"
#include "ndef/directory.h"
#include "orvex/orvex.h"

namespace orvex::ndef {

// The three published keys of the NDEF layouts.
inline constexpr uint8_t kMadKeyA[6] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
inline constexpr uint8_t kNfcForumPublicKeyA[6] = {0xD3, 0xF7, 0xD3, 0xF7, 0xD3, 0xF7};
inline constexpr uint8_t kTransportKey[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// Bytes a freshly formatted card of the type offers its NDEF message TLV, header included; 0 for a
// type that carries no NDEF.
uint16_t formatted_message_room(uint8_t card_type);

// What a Type 2 tag's capability container says: the bytes of its NDEF area (8 x its size byte;
// 0 when the container is not one to go by) and whether it withholds write access. A MIFARE
// Classic card's directory says where its area lies.
struct Container {
  uint16_t area_size = 0;
  bool read_only = false;
};
// A Type 2 tag passes with its table size byte or its chip maker's factory one.
VEL_STATUS check_capability_container(VEL_HANDLE hnd, uint8_t card_type, Container &container);
// Reads the card's whole NDEF area, and where each byte of it lies: on a Type 2 tag the area its
// container gives (the table's size without one), on MIFARE Classic cards by the directory the
// last check loaded from this card. A read that fails leaves the sectors read before it.
VEL_STATUS read_card_data(VEL_HANDLE hnd, uint8_t card_type, const Container &container, Area &area);
// Writes a range of the area back where it was read from (a range's own byte where it has one).
VEL_STATUS write_area_range(VEL_HANDLE hnd, const Area &area, WriteRange range);
VEL_STATUS format_card_for_ndef(VEL_HANDLE hnd, uint8_t card_type);

}  // namespace orvex::ndef
