/* block_key_modes: writes block 5 of a MIFARE Classic card and reads it back, once in each of the
 * four key modes: a key stored in the reader (by index), the reader's two automatic key modes, and
 * a key given in the call. The card is assumed to carry the transport key A (six bytes FF). */
#include <orvex/orvex.h>
#include <stdio.h>
#include <string.h>

static const uint8_t transport_key[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
enum { kBlock = 5, kKeyIndex = 1 };

static int check(const char *mode, const char *what, VEL_STATUS s) {
  if (s != VEL_OK) printf("%-10s %-6s %s\n", mode, what, VEL_Status2String(s));
  return s == VEL_OK;
}

static int round_trip(const char *mode, int fill, VEL_STATUS written, uint8_t *read_back,
                      VEL_STATUS (*read)(uint8_t *)) {
  if (!check(mode, "write", written)) return 0;
  if (!check(mode, "read", read(read_back))) return 0;
  for (int i = 0; i < 16; ++i)
    if (read_back[i] != (uint8_t)fill) {
      printf("%-10s block reads back other data\n", mode);
      return 0;
    }
  printf("%-10s block %d holds %02X..%02X\n", mode, kBlock, read_back[0], read_back[15]);
  return 1;
}

static VEL_STATUS read_by_index(uint8_t *out) {
  return BlockRead(out, kBlock, AUTH1A, kKeyIndex);
}
static VEL_STATUS read_akm1(uint8_t *out) {
  return BlockRead_AKM1(out, kBlock, AUTH1A);
}
static VEL_STATUS read_akm2(uint8_t *out) {
  return BlockRead_AKM2(out, kBlock, AUTH1A);
}
static VEL_STATUS read_provided(uint8_t *out) {
  return BlockRead_PK(out, kBlock, AUTH1A, transport_key);
}

int main(void) {
  if (!check("open", "", ReaderOpen())) return 1;
  /* The key-index mode reads the key from the reader's slot, so put the card's key there. */
  if (!check("key slot", "write", ReaderKeyWrite(transport_key, kKeyIndex))) return 1;

  uint8_t data[16], back[16];
  int ok = 1;
  memset(data, 0x11, sizeof data);
  ok &= round_trip("index", 0x11, BlockWrite(data, kBlock, AUTH1A, kKeyIndex), back, read_by_index);
  memset(data, 0x22, sizeof data);
  ok &= round_trip("AKM1", 0x22, BlockWrite_AKM1(data, kBlock, AUTH1A), back, read_akm1);
  memset(data, 0x33, sizeof data);
  ok &= round_trip("AKM2", 0x33, BlockWrite_AKM2(data, kBlock, AUTH1A), back, read_akm2);
  memset(data, 0x44, sizeof data);
  ok &= round_trip("provided", 0x44, BlockWrite_PK(data, kBlock, AUTH1A, transport_key), back, read_provided);

  ReaderClose();
  return ok ? 0 : 1;
}
