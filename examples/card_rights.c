/* card_rights: gives the card in the field right 1 of its nine (door readers 10 to 20, 08:00 to
 * 16:30, days 1 to 5), reads it back, then erases it again. */
#include <orvex/orvex.h>
#include <stdio.h>

static int check(const char *what, VEL_STATUS s) {
  if (s != VEL_OK) printf("%s: %s\n", what, VEL_Status2String(s));
  return s == VEL_OK;
}

int main(void) {
  if (!check("ReaderOpen", ReaderOpen())) return 1;
  /* One flag per day, days 1 to 7; which weekday day 1 is belongs to the door readers. */
  const uint8_t weekdays[7] = {1, 1, 1, 1, 1, 0, 0};
  int ok = check("tam_set_right_record", tam_set_right_record(1, 10, 20, 8, 0, 16, 30, weekdays));

  uint16_t first = 0, last = 0;
  uint8_t start_hour = 0, start_minute = 0, end_hour = 0, end_minute = 0, days[7] = {0};
  if (ok && check("tam_get_right_record", tam_get_right_record(1, &first, &last, &start_hour, &start_minute,
                                                               &end_hour, &end_minute, days))) {
    printf("right 1: readers %u to %u, %02u:%02u to %02u:%02u, days", first, last, start_hour, start_minute,
           end_hour, end_minute);
    for (int d = 0; d < 7; ++d) printf(" %u", days[d]);
    printf("\n");
    ok = first == 10 && last == 20 && start_hour == 8 && end_minute == 30;
  } else {
    ok = 0;
  }
  ok &= check("tam_erase_right_record", tam_erase_right_record(1));
  uint32_t number = 0;
  if (check("tam_get_card_number", tam_get_card_number(&number)))
    printf("card number %u\n", (unsigned)number);
  ReaderClose();
  return ok ? 0 : 1;
}
