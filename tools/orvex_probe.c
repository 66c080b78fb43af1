/* orvex-probe: opens the first reader, prints who it is and the card in its field (all of them,
 * by anticollision, when there are several).
 * Written in C on purpose: it is also the check that orvex.h serves C callers. */
#include <stdio.h>
#include <string.h>

#include "orvex/orvex.h"

#ifndef ORVEX_PROBE_VERSION
#define ORVEX_PROBE_VERSION "unknown"
#endif

/* A failed call goes to stderr, so that stdout holds only what the reader said. */
static int report(const char *what, VEL_STATUS status) {
  if (status != VEL_OK) fprintf(stderr, "orvex-probe: %-22s %s\n", what, VEL_Status2String(status));
  return status == VEL_OK;
}

static const char usage[] =
    "Usage: orvex-probe [--help | --version]\n"
    "Opens the first reader that answers and prints the library version, the reader's type, serial\n"
    "number, serial description, hardware and firmware versions and build, and the card in its field\n"
    "(every card, by anticollision, when there are several); then flashes the reader's light.\n"
    "Readers are looked for on the FTDI devices and on the ports named in ORVEX_SERIAL_PORTS\n"
    "(colon-separated).\n"
    "A call that fails is named on stderr with its status. Exit status: 0 when the reader opened and\n"
    "closed, 1 when it could not be opened or closed, 2 for a bad command line.\n";

/* The UIDs of the cards in the field when there are several. The list's layout is the reader's;
 * where it reads as a length byte before each UID, as the simulated reader sends it, the UIDs are
 * shown one by one, otherwise the list as it came. */
static void show_field(void) {
  uint8_t count = 0, size = 0, list[255];
  if (!report("EnableAntiColl", EnableAntiColl())) return;
  if (report("EnumCards", EnumCards(&count, &size))) {
    printf("%-22s %u\n", "Cards in field", count);
    if (count > 1 && report("ListCards", ListCards(list, size))) {
      unsigned at = 0, entries = 0;
      while (at < size && at + 1u + list[at] <= size && list[at] > 0) {
        at += 1u + list[at];
        ++entries;
      }
      if (at == size && entries == count) {
        for (at = 0; at < size; at += 1u + list[at]) {
          printf("%-22s ", "  UID");
          for (int i = 1; i <= list[at]; ++i) printf("%02X", list[at + i]);
          printf("\n");
        }
      } else {
        printf("%-22s ", "UID list");
        for (unsigned i = 0; i < size; ++i) printf("%02X", list[i]);
        printf("\n");
      }
    }
  }
  report("DisableAntiColl", DisableAntiColl());
}

int main(int argc, char **argv) {
  if (argc > 1) {
    if (argc == 2 && strcmp(argv[1], "--help") == 0) {
      fputs(usage, stdout);
      return 0;
    }
    if (argc == 2 && strcmp(argv[1], "--version") == 0) {
      printf("orvex-probe %s\n", ORVEX_PROBE_VERSION);
      return 0;
    }
    fprintf(stderr, "orvex-probe: unknown argument '%s'\n%s", argv[1], usage);
    return 2;
  }
  printf("Orvex library version  0x%08X\n", (unsigned)GetDllVersion());
  if (!report("ReaderOpen", ReaderOpen())) return 1;

  uint32_t type = 0, serial = 0;
  uint8_t description[9] = {0}, major = 0, minor = 0, build = 0;
  if (report("GetReaderType", GetReaderType(&type))) printf("%-22s 0x%08X\n", "Reader type", (unsigned)type);
  if (report("GetReaderSerialNumber", GetReaderSerialNumber(&serial)))
    printf("%-22s %u\n", "Reader serial number", (unsigned)serial);
  if (report("GetReaderSerialDescription", GetReaderSerialDescription(description)))
    printf("%-22s %.8s\n", "Serial description", (const char *)description);
  if (report("GetReaderHardwareVersion", GetReaderHardwareVersion(&major, &minor)))
    printf("%-22s %u.%u\n", "Hardware version", major, minor);
  if (report("GetReaderFirmwareVersion", GetReaderFirmwareVersion(&major, &minor)))
    printf("%-22s %u.%u\n", "Firmware version", major, minor);
  if (report("GetBuildNumber", GetBuildNumber(&build))) printf("%-22s %u\n", "Build number", build);

  uint8_t card_type = 0, uid[10] = {0}, uid_size = 0;
  VEL_STATUS s = GetCardIdEx(&card_type, uid, &uid_size);
  if (s == VEL_NO_CARD) {
    printf("%-22s none\n", "Card");
  } else if (report("GetCardIdEx", s)) {
    printf("%-22s type 0x%02X, UID ", "Card", card_type);
    for (int i = 0; i < uid_size; ++i) printf("%02X", uid[i]);
    printf("\n");
  }
  if (s == VEL_OK) show_field();
  report("ReaderUISignal", ReaderUISignal(1, 1));
  return report("ReaderClose", ReaderClose()) ? 0 : 1;
}
