// The NDEF operations on the card in the field: each reads the card type, checks the card, reads its
// whole NDEF area, works on that image and writes back only the bytes that change.
#include "link/workers.h"
#include "ndef/area_scan.h"
#include "ndef/card_layout.h"
#include "ndef/ndef_record.h"

namespace orvex {
namespace {

using ndef::Area;
using ndef::WritePlan;

VEL_STATUS load_area(VEL_HANDLE h, uint8_t card_type, const ndef::Container &container, Area &area) {
  if (VEL_STATUS s = ndef::read_card_data(h, card_type, container, area); s != VEL_OK) return s;
  return ndef::drop_reserved_area(area);
}

// Nothing goes to the card unless every range of the plan can.
VEL_STATUS apply(VEL_HANDLE h, const Area &area, const WritePlan &plan) {
  if (VEL_STATUS s = ndef::check_plan(area, plan); s != VEL_OK) return s;
  for (int i = 0; i < plan.count; ++i)
    if (VEL_STATUS s = ndef::write_area_range(h, area, plan.ranges[i]); s != VEL_OK) return s;
  return VEL_OK;
}

// The card in the field: its type, the status of its check and what its container says.
struct Checked {
  uint8_t card_type = 0;
  VEL_STATUS check = VEL_OK;
  ndef::Container container;
};
VEL_STATUS identify(VEL_HANDLE h, Checked &card) {
  if (VEL_STATUS s = GetKestraCardTypeHnd(h, &card.card_type); s != VEL_OK) return s;
  card.check = ndef::check_capability_container(h, card.card_type, card.container);
  return VEL_OK;
}

// The area of a card that passes its check.
VEL_STATUS read_checked_area(VEL_HANDLE h, Area &area) {
  Checked card;
  if (VEL_STATUS s = identify(h, card); s != VEL_OK) return s;
  if (card.check != VEL_OK) return card.check;
  return load_area(h, card.card_type, card.container, area);
}

// Whether the area (all of it, or the part read before a read failed) holds an NDEF message TLV,
// readable or not: such a card is never formatted over.
bool holds_message(const Area &area) {
  ndef::MessageTlv m{};
  return ndef::find_message(area, 1, m) != VEL_NDEF_MESSAGE_NOT_FOUND;
}

// A sector of the directory's NDEF sectors that refuses the NFC Forum key: one that formatting has
// not reached yet (a 4 KB card reports the sectors behind its second directory by number).
bool closed_sector(VEL_STATUS read) {
  return read == VEL_AUTH_ERROR || (read >= 1000 && read <= 1014) || (read >= 2015 && read <= 2022);
}

VEL_STATUS erase(VEL_HANDLE h, uint8_t message_nr, bool erase_all) {
  Checked card;
  if (VEL_STATUS s = identify(h, card); s != VEL_OK) return s;
  if (card.container.read_only) return VEL_WRITING_ERROR;
  // A tag's area reads without a capability container; a MIFARE Classic card's only through the
  // directory its check has just read, never one left by an earlier card.
  if (!ndef::is_type2_layout(card.card_type) && card.check != VEL_OK) return card.check;
  Area area;
  if (VEL_STATUS s = load_area(h, card.card_type, card.container, area); s != VEL_OK) return s;
  WritePlan plan;
  if (VEL_STATUS s = ndef::erase_ndef_record(area, message_nr, erase_all, plan); s != VEL_OK) return s;
  return apply(h, area, plan);
}

}  // namespace

VEL_STATUS ndef_card_initializationHnd(VEL_HANDLE hnd) {
  uint8_t card_type = 0;
  if (VEL_STATUS s = GetKestraCardTypeHnd(hnd, &card_type); s != VEL_OK) return s;
  return ndef::format_card_for_ndef(hnd, card_type);
}

VEL_STATUS read_ndef_recordHnd(VEL_HANDLE hnd, uint8_t message_nr, uint8_t record_nr, uint8_t *tnf,
                               uint8_t *type_record, uint8_t *type_length, uint8_t *id, uint8_t *id_length,
                               uint8_t *payload, uint32_t *payload_length) {
  if (!tnf || !type_record || !type_length || !id || !id_length || !payload || !payload_length)
    return VEL_PARAMETERS_ERROR;
  Area area;
  if (VEL_STATUS s = read_checked_area(hnd, area); s != VEL_OK) return s;
  uint16_t start = 0;
  uint32_t size = 0;
  if (VEL_STATUS s = ndef::get_ndef_record(area, message_nr, record_nr, start, size); s != VEL_OK) return s;
  const ndef::Decoded d = ndef::ndef_record_from_byte_array(area.bytes + start, {type_record, id, payload});
  *tnf = d.header & ndef::kTnfMask;
  *type_length = d.type_length;
  *id_length = d.id_length;
  *payload_length = d.payload_length;
  return VEL_OK;
}

VEL_STATUS write_ndef_recordHnd(VEL_HANDLE hnd, uint8_t message_nr, const uint8_t *tnf,
                                const uint8_t *type_record, const uint8_t *type_length, const uint8_t *id,
                                const uint8_t *id_length, const uint8_t *payload,
                                const uint32_t *payload_length, uint8_t *card_formated) {
  if (!tnf || !type_length || !id_length || !payload_length || !card_formated) return VEL_PARAMETERS_ERROR;
  ndef::ndef_record record{};
  record.header = static_cast<uint8_t>((*tnf & ndef::kTnfMask) | (*id_length != 0 ? ndef::kIdPresent : 0) |
                                       (*payload_length < 256 ? ndef::kShortRecord : 0));
  record.type_length = *type_length;
  record.id_length = *id_length;
  record.payload_length = *payload_length;
  record.type = type_record;
  record.id = id;
  record.payload = payload;
  const uint64_t length = ndef::encoded_length(record);
  // TNF 0 (empty) and 7 (reserved) have no stored form: there would be no record to append.
  if (length == 0) return VEL_PARAMETERS_ERROR;
  const bool typed = (*tnf & ndef::kTnfMask) <= 4;
  if ((typed && *type_length != 0 && !type_record) || (*id_length != 0 && !id) ||
      (*payload_length != 0 && !payload))
    return VEL_PARAMETERS_ERROR;
  *card_formated = 0;
  if (length > ndef::kAreaBufferSize) return VEL_MAX_SIZE_EXCEEDED;

  Checked card;
  if (VEL_STATUS s = identify(hnd, card); s != VEL_OK) return s;
  if (card.container.read_only) return VEL_WRITING_ERROR;
  const uint8_t card_type = card.card_type;
  const bool type2 = ndef::is_type2_layout(card_type);
  // A card is formatted first when its check says it is not formatted (a MIFARE Classic card still
  // in its factory keys among them), and when a formatting cut short left it passing the check but
  // without its empty message or with NDEF sectors still closed; never when it holds a message.
  Area area;
  bool format = card.check == VEL_WRONG_NDEF_CARD_FORMAT || (!type2 && card.check == VEL_AUTH_ERROR);
  if (!format && !type2 && card.check != VEL_OK) return card.check;
  // A MIFARE Classic card that fails its check has no directory to read its area by.
  if (type2 || !format) {
    const VEL_STATUS read = load_area(hnd, card_type, card.container, area);
    const bool message = holds_message(area);
    if (message && format) return card.check;
    if (read != VEL_OK && (type2 || message || !closed_sector(read))) return read;
    format = format || (card.check == VEL_OK && !message);
  }
  if (format) {
    // A record that would not fit even the empty message of the freshly formatted card is refused
    // before formatting touches the card.
    const uint16_t room = ndef::formatted_message_room(card_type);
    if (room != 0 && length + (length >= 255 ? 4 : 2) > room) return VEL_MAX_SIZE_EXCEEDED;
    if (VEL_STATUS s = ndef::format_card_for_ndef(hnd, card_type); s != VEL_OK) return s;
    *card_formated = 1;
    // The directory image must describe the freshly formatted card.
    if (VEL_STATUS s = ndef::check_capability_container(hnd, card_type, card.container); s != VEL_OK) return s;
    if (VEL_STATUS s = load_area(hnd, card_type, card.container, area); s != VEL_OK) return s;
  }
  uint8_t encoded[ndef::kAreaBufferSize];
  const uint32_t encoded_length = ndef::ndef_record_to_byte_array(record, encoded);
  WritePlan plan;
  if (VEL_STATUS s =
          ndef::put_ndef_record(area, message_nr, encoded, static_cast<uint16_t>(encoded_length), plan);
      s != VEL_OK)
    return s;
  return apply(hnd, area, plan);
}

VEL_STATUS get_ndef_record_countHnd(VEL_HANDLE hnd, uint8_t *ndef_message_cnt, uint8_t *ndef_record_cnt,
                                    uint8_t *ndef_record_array, uint8_t *empty_ndef_message_cnt) {
  if (!ndef_message_cnt || !ndef_record_cnt || !ndef_record_array || !empty_ndef_message_cnt)
    return VEL_PARAMETERS_ERROR;
  Area area;
  if (VEL_STATUS s = read_checked_area(hnd, area); s != VEL_OK) return s;
  ndef::RecordCount count;
  if (VEL_STATUS s = ndef::count_ndef_record(area, count); s != VEL_OK) return s;
  *ndef_message_cnt = count.messages;
  *ndef_record_cnt = count.records;
  *empty_ndef_message_cnt = count.empty_messages;
  for (uint16_t i = 0; i < count.table_used; ++i) ndef_record_array[i] = count.table[i];
  return VEL_OK;
}

VEL_STATUS erase_last_ndef_recordHnd(VEL_HANDLE hnd, uint8_t message_nr) {
  return erase(hnd, message_nr, false);
}

VEL_STATUS erase_all_ndef_recordsHnd(VEL_HANDLE hnd, uint8_t message_nr) {
  return erase(hnd, message_nr, true);
}

}  // namespace orvex
