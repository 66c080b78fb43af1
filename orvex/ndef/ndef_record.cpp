/*
 * Converts single NDEF records between the caller's decoded fields and their stored bytes.
 * encoded_length sizes a record and ndef_record_to_byte_array writes it. stored_record_size
 * measures a record already in memory, checking each field against the bytes available, and
 * ndef_record_from_byte_array then copies its parts out, expanding a URI identifier code through
 * uri_prefix. Records with TNF 0 or 7 have no bytes in either direction.
 */
#include "ndef/ndef_record.h"

#include <cstring>

#include "orvex/ndef_uri_prefixes.h"

namespace orvex::ndef {
namespace {

#define ORVEX_PREFIX_TEXT(code, prefix) prefix,
// Only the prefixes are kept, in list order; uri_prefix indexes them by code, so a prefix's
// position in the list is its code.
constexpr const char *kUriPrefixes[] = {ORVEX_NDEF_URI_PREFIXES(ORVEX_PREFIX_TEXT)};
#undef ORVEX_PREFIX_TEXT

constexpr uint8_t kTnfEmpty = 0, kTnfUnknown = 5, kTnfUnchanged = 6, kTnfReserved = 7;

bool has_no_stored_form(uint8_t tnf) {
  return tnf == kTnfEmpty || tnf == kTnfReserved;
}
bool carries_type(uint8_t tnf) {
  return tnf != kTnfUnknown && tnf != kTnfUnchanged;
}

uint32_t be32(const uint8_t *b) {
  return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
}

}  // namespace

const char *uri_prefix(uint8_t code) {
  return code < sizeof kUriPrefixes / sizeof kUriPrefixes[0] ? kUriPrefixes[code] : "";
}

uint64_t encoded_length(const ndef_record &r) {
  const uint8_t tnf = r.header & kTnfMask;
  if (has_no_stored_form(tnf)) return 0;
  const bool il = r.header & kIdPresent;
  // Example: short record, no ID, type 1, payload 10 gives 2 + 1 + 0 + 1 + 10 = 14; the 64-bit sum
  // leaves room for a four-byte payload length plus header.
  uint64_t n = 2 + ((r.header & kShortRecord) ? 1 : 4) + (il ? 1 + uint64_t{r.id_length} : 0);
  if (carries_type(tnf)) n += r.type_length;
  return n + r.payload_length;
}

uint32_t ndef_record_to_byte_array(const ndef_record &r, uint8_t *out) {
  const uint8_t tnf = r.header & kTnfMask;
  if (has_no_stored_form(tnf)) return 0;
  // Written as 0 for TNF 5 and 6, so the stored type length matches the type bytes actually
  // written.
  const uint8_t type_length = carries_type(tnf) ? r.type_length : 0;
  uint8_t *p = out;
  *p++ = r.header;
  *p++ = type_length;
  if (r.header & kShortRecord) {
    *p++ = static_cast<uint8_t>(r.payload_length);
  } else {
    for (int shift = 24; shift >= 0; shift -= 8) *p++ = static_cast<uint8_t>(r.payload_length >> shift);
  }
  const bool il = r.header & kIdPresent;
  if (il) *p++ = r.id_length;
  // Zero lengths skip memcpy, so a record may leave its unused buffers null.
  if (type_length != 0) std::memcpy(p, r.type, type_length);
  p += type_length;
  if (il && r.id_length != 0) std::memcpy(p, r.id, r.id_length);
  if (il) p += r.id_length;
  if (r.payload_length != 0) std::memcpy(p, r.payload, r.payload_length);
  p += r.payload_length;
  return static_cast<uint32_t>(p - out);
}

bool stored_record_size(const uint8_t *b, std::size_t available, uint32_t &size) {
  if (available < 1) return false;
  const bool sr = b[0] & kShortRecord, il = b[0] & kIdPresent;
  // The header byte, the type length, a payload length of 1 or 4 bytes, and an ID length byte when
  // IL is set; with SR and IL, fixed is 4 and the ID length sits at b[3].
  const std::size_t fixed = (sr ? 3 : 6) + (il ? 1 : 0);
  if (available < fixed) return false;
  uint64_t n = fixed + uint64_t{b[1]} + (sr ? b[2] : be32(b + 2));
  if (il) n += b[fixed - 1];
  if (n > available) return false;
  size = static_cast<uint32_t>(n);
  return true;
}

Decoded ndef_record_from_byte_array(const uint8_t *b, const DecodeTarget &to) {
  // TNF 0 and 7 return here with the header and all lengths zero.
  Decoded d{b[0], 0, 0, 0};
  const uint8_t tnf = d.header & kTnfMask;
  if (has_no_stored_form(tnf)) return d;
  const bool sr = d.header & kShortRecord, il = d.header & kIdPresent;
  std::size_t at = sr ? 3 : 6;
  const uint32_t payload_length = sr ? b[2] : be32(b + 2);
  const uint8_t id_length = il ? b[at++] : 0;
  const uint8_t stored_type_length = b[1];
  const uint8_t *type = b + at;
  // Offsets follow the stored type length even for TNF 5 and 6, whose type bytes are skipped
  // rather than copied.
  const uint8_t *id = type + stored_type_length;
  const uint8_t *payload = id + id_length;
  d.id_length = id_length;
  if (id_length != 0) std::memcpy(to.id, id, id_length);
  if (carries_type(tnf)) {
    d.type_length = stored_type_length;
    if (stored_type_length != 0) std::memcpy(to.type, type, stored_type_length);
  }
  const bool uri = carries_type(tnf) && stored_type_length == 1 && type[0] == 'U';
  if (!uri || payload_length == 0) {
    if (payload_length != 0) std::memcpy(to.payload, payload, payload_length);
    d.payload_length = payload_length;
    return d;
  }
  const char *prefix = uri_prefix(payload[0]);
  const std::size_t prefix_length = std::strlen(prefix);
  std::memcpy(to.payload, prefix, prefix_length);
  if (payload_length > 1) std::memcpy(to.payload + prefix_length, payload + 1, payload_length - 1);
  // A prefix of 8 bytes and a stored payload of 5 (code plus 4 characters) gives 8 + 5 - 1 = 12.
  d.payload_length = static_cast<uint32_t>(prefix_length + payload_length - 1);
  return d;
}

}  // namespace orvex::ndef
