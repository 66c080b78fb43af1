/* list_readers: lists every reader attached, opens each by its place in the list and asks who it is
 * and which card lies in its field. */
#include <orvex/orvex.h>
#include <stdio.h>

int main(void) {
  uint32_t count = 0;
  VEL_STATUS s = ReaderList_UpdateAndGetCount(&count);
  if (s != VEL_OK) {
    printf("ReaderList_UpdateAndGetCount: %s\n", VEL_Status2String(s));
    return 1;
  }
  printf("%u reader(s)\n", (unsigned)count);
  int failures = 0;
  for (int32_t i = 0; i < (int32_t)count; ++i) {
    uint32_t serial = 0, type = 0;
    if (ReaderList_GetSerialByIndex(i, &serial) == VEL_OK && ReaderList_GetTypeByIndex(i, &type) == VEL_OK)
      printf("reader %d: serial %u, type 0x%08X\n", (int)i, (unsigned)serial, (unsigned)type);

    /* The handle form drives this reader alone; the handle stays valid until ReaderCloseM. */
    VEL_HANDLE reader = NULL;
    s = ReaderList_OpenByIndex(i, &reader);
    if (s != VEL_OK) {
      printf("reader %d: %s\n", (int)i, VEL_Status2String(s));
      ++failures;
      continue;
    }
    uint8_t major = 0, minor = 0;
    if (GetReaderFirmwareVersionM(reader, &major, &minor) == VEL_OK)
      printf("reader %d: firmware %u.%u\n", (int)i, major, minor);
    uint8_t card_type = 0, uid[10], uid_size = 0;
    s = GetCardIdExM(reader, &card_type, uid, &uid_size);
    if (s == VEL_OK) {
      printf("reader %d: card type 0x%02X, UID ", (int)i, card_type);
      for (int b = 0; b < uid_size; ++b) printf("%02X", uid[b]);
      printf("\n");
    } else {
      printf("reader %d: %s\n", (int)i, VEL_Status2String(s));
    }
    ReaderCloseM(reader);
  }
  return failures ? 1 : 0;
}
