/* ndef_uri: stores a door's web address on the card in the field as an NDEF URI record, which a
 * phone held to the card opens. A card that is not yet formatted for NDEF (a factory MIFARE Classic
 * card, say) is formatted first; the record is appended to the card's first NDEF message, then
 * read back and printed. */
#include <orvex/orvex.h>
#include <stdio.h>
#include <string.h>

/* NDEF: a well-known record (TNF 1) of type "U" whose payload is a prefix code and the rest of the
 * URI; code 0x02 stands for "https://www.". */
#define URI_REST "example.com/door/17"
static const char uri[] = "https://www." URI_REST;
enum { kTnfWellKnown = 1, kPrefixHttpsWww = 0x02, kMessage = 1 };

static int check(const char *what, VEL_STATUS s) {
  if (s != VEL_OK) printf("%s: %s\n", what, VEL_Status2String(s));
  return s == VEL_OK;
}

/* Whether the card holds an NDEF directory; a card that answers otherwise is not formatted (on a
 * factory MIFARE Classic card the directory sector still has its transport key: VEL_AUTH_ERROR). */
static int needs_formatting(VEL_STATUS counted) {
  return counted == VEL_WRONG_NDEF_CARD_FORMAT || counted == VEL_AUTH_ERROR ||
         counted == VEL_MAD_NOT_ENABLED || counted == VEL_MAD_VERSION_NOT_SUPPORTED;
}

static VEL_STATUS count_records(uint8_t *records) {
  uint8_t messages = 0, empty_messages = 0, table[256] = {0};
  return get_ndef_record_count(&messages, records, table, &empty_messages);
}

/* Formats the card if it needs it, appends the record, reads it back; 1 when all went well. */
static int store_and_read_back(void) {
  uint8_t records = 0;
  VEL_STATUS s = count_records(&records);
  if (needs_formatting(s)) {
    printf("card not formatted for NDEF (%s), formatting\n", VEL_Status2String(s));
    if (!check("ndef_card_initialization", ndef_card_initialization())) return 0;
    s = count_records(&records);
  }
  if (!check("get_ndef_record_count", s)) return 0;
  printf("card holds %u NDEF record(s)\n", records);

  uint8_t payload[sizeof URI_REST];
  payload[0] = kPrefixHttpsWww;
  memcpy(payload + 1, URI_REST, sizeof URI_REST - 1);
  const uint8_t tnf = kTnfWellKnown, type[] = {'U'}, type_length = 1, no_id[1] = {0}, id_length = 0;
  const uint32_t payload_length = sizeof payload;
  uint8_t formatted = 0;
  if (!check("write_ndef_record", write_ndef_record(kMessage, &tnf, type, &type_length, no_id, &id_length,
                                                    payload, &payload_length, &formatted)))
    return 0;

  /* The new record is the last of the message. */
  if (!check("get_ndef_record_count", count_records(&records))) return 0;
  uint8_t read_tnf = 0, read_type[256], read_type_length = 0, id[256], read_id_length = 0;
  /* The URI comes back with its prefix written out: room for that and more. */
  uint8_t uri_read[512];
  uint32_t uri_length = 0;
  if (!check("read_ndef_record", read_ndef_record(kMessage, records, &read_tnf, read_type, &read_type_length,
                                                  id, &read_id_length, uri_read, &uri_length)))
    return 0;
  printf("record %u: TNF %u, type %.*s, %.*s\n", records, read_tnf, read_type_length, (const char *)read_type,
         (int)uri_length, (const char *)uri_read);
  if (read_tnf != kTnfWellKnown || read_type_length != 1 || read_type[0] != 'U' ||
      uri_length != strlen(uri) || memcmp(uri_read, uri, uri_length) != 0) {
    printf("the record read back is not the one written\n");
    return 0;
  }
  return 1;
}

int main(void) {
  if (!check("ReaderOpen", ReaderOpen())) return 1;
  const int ok = store_and_read_back();
  ReaderClose();
  return ok ? 0 : 1;
}
