// Several cards in the reader's field: anticollision mode on and off, the count and UID list of the
// cards found, selecting one by its UID (card commands then reach that card) and deselecting it.
// The reader runs the anticollision and keeps the list; the library passes the list on unparsed.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "link/exchange.h"
#include "link/required.h"
#include "link/workers.h"

namespace orvex {
namespace {

constexpr Command kEnable{0x2D, 0, 0x00, 0x00};
constexpr Command kDisable{0x2E, 0, 0x00, 0x00};
constexpr Command kEnumerate{0x37, 0, 0x00, 0x00};
constexpr Command kList{0x38, 0, 0x00, 0x00};
constexpr Command kSelect{0x39, 0, 0x00, 0x00};
constexpr Command kDeselect{0x3A, 0, 0x00, 0x00};
constexpr Command kStatus{0x3B, 0, 0x00, 0x00};
// A list answer that agrees with the enumerated size neither in its value nor in its block.
constexpr VEL_STATUS kListSizeMismatch = 0x7E;
// The UID and its checksum travel as one block, whose length is one byte.
constexpr uint8_t kMaxUidSize = 254;

// The UID list size of the last enumeration, one for the library; an enumeration and the listing
// that follows it on another reader must not interleave, but either may run on any thread.
std::atomic<uint8_t> uid_list_size{0};

// A plain exchange whose answer carries everything in its frame; an announced block is a broken answer.
VEL_STATUS frame_only(Exchange &x) {
  VEL_STATUS s = x.handshake();
  if (s != VEL_OK) return s;
  return x.answer_length() == 0 ? VEL_OK : VEL_COMMUNICATION_ERROR;
}

VEL_STATUS simple(VEL_HANDLE h, const Command &command) {
  Exchange x(h, command);
  return frame_only(x);
}

}  // namespace

VEL_STATUS EnableAntiCollHnd(VEL_HANDLE hnd) {
  return simple(hnd, kEnable);
}

VEL_STATUS DisableAntiCollHnd(VEL_HANDLE hnd) {
  return simple(hnd, kDisable);
}

VEL_STATUS DeslectCardHnd(VEL_HANDLE hnd) {
  return simple(hnd, kDeselect);
}

VEL_STATUS EnumCardsHnd(VEL_HANDLE hnd, uint8_t *card_count, uint8_t *list_size) {
  if (VEL_STATUS s = require({card_count, list_size}); s != VEL_OK) return s;
  uid_list_size = 0;
  Exchange x(hnd, kEnumerate);
  VEL_STATUS s = frame_only(x);
  if (s != VEL_OK) return s;
  *card_count = x.value0();
  uid_list_size = x.value1();
  *list_size = x.value1();
  return VEL_OK;
}

// The list is taken into the exchange's own buffer, so no memory need be had for it.
VEL_STATUS ListCardsHnd(VEL_HANDLE hnd, uint8_t *uid_list, uint8_t list_size) {
  if (VEL_STATUS s = require({uid_list}); s != VEL_OK) return s;
  const uint8_t enumerated = uid_list_size;
  if (list_size != enumerated) return VEL_BUFFER_OVERFLOW;
  Exchange x(hnd, kList);
  VEL_STATUS s = x.handshake();
  if (s != VEL_OK) return s;
  const uint8_t length = x.answer_length();
  if (x.value0() != enumerated && length - 1 != enumerated) return x.abandon(kListSizeMismatch);
  s = x.read_block(length);
  if (s != VEL_OK) return s;
  std::memcpy(uid_list, x.in_data(), std::min(x.in_length(), list_size));
  return VEL_OK;
}

// The reader must ask for exactly the UID and its checksum: any other length would have the block
// padded or cut.
VEL_STATUS SelectCardHnd(VEL_HANDLE hnd, const uint8_t *uid, uint8_t uid_size, uint8_t *card_type) {
  if (VEL_STATUS s = require({uid, card_type}); s != VEL_OK) return s;
  if (uid_size > kMaxUidSize) return VEL_PARAMETERS_ERROR;
  const auto length = static_cast<uint8_t>(uid_size + 1);
  Exchange x(hnd, Command{kSelect.code, length, uid_size, 0x00});
  VEL_STATUS s = x.handshake();
  if (s != VEL_OK) return s;
  if (x.answer_length() != length) return x.abandon(VEL_COMMUNICATION_ERROR);
  std::memcpy(x.out_block(), uid, uid_size);
  s = x.send_block(length);
  if (s != VEL_OK) return s;
  // The second answer, a response echoing the select, names the selected card's type.
  s = x.final_answer();
  if (s != VEL_OK) return s;
  *card_type = x.value0();
  return VEL_OK;
}

VEL_STATUS GetAntiCollStatusHnd(VEL_HANDLE hnd, uint8_t *anticoll_enabled, uint8_t *card_selected) {
  if (VEL_STATUS s = require({anticoll_enabled, card_selected}); s != VEL_OK) return s;
  Exchange x(hnd, kStatus);
  VEL_STATUS s = frame_only(x);
  if (s != VEL_OK) return s;
  *anticoll_enabled = x.value0();
  *card_selected = x.value1();
  return VEL_OK;
}

}  // namespace orvex
