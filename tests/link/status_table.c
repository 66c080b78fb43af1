/* Prints the table of status codes in the reference's Markdown form, from the one status table
 * and the texts VEL_Status2String gives, so that the reference can be checked against both. */
#include <stdio.h>

#include "orvex/orvex.h"

#define ORVEX_STATUS_ROW(name, value) \
  printf("| `%s` | 0x%02X | %s |\n", #name, (unsigned)(value), VEL_Status2String(name));

int main(void) {
  printf("| Status | Value | Text from `VEL_Status2String` |\n|---|---|---|\n");
  ORVEX_STATUS_TABLE(ORVEX_STATUS_ROW)
  return 0;
}
