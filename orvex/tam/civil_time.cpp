// Own calendar arithmetic instead of mktime alone: mktime's range depends on the width of the
// platform's time_t, so the same period of validity would be refused on one desk and accepted on
// another. Here the normalised fields are counted in days from 1970-01-01 with the proleptic
// Gregorian calendar, in 64 bits, so no field value can overflow the sum; the local zone's offset
// is then taken from the platform at a nearby instant that every time_t holds.
#include "tam/civil_time.h"

#include <algorithm>
#include <cstdint>
#include <ctime>

namespace orvex {
namespace {

int64_t floor_div(int64_t a, int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Days from 1970-01-01 to the first of the given month (1 to 12), counting years from March so
// that the leap day falls at the end of the counted year.
int64_t days_to_month_start(int64_t year, int64_t month) {
  const int64_t y = month <= 2 ? year - 1 : year;
  const int64_t era = floor_div(y, 400);
  const int64_t year_of_era = y - era * 400;
  const int64_t month_from_march = month > 2 ? month - 3 : month + 9;
  const int64_t day_of_year = (153 * month_from_march + 2) / 5;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

// No zone is further than a day and a bit from UTC.
constexpr int64_t kMostZoneOffset = 2 * 86400;

// Seconds east of UTC of the local standard time around the instant whose UTC reading is
// `as_if_utc`: the instant is moved inside the 32-bit range (away from its ends by more than any
// offset), read as UTC fields, and those fields converted back as local standard time.
int64_t local_offset(int64_t as_if_utc) {
  const std::time_t near = static_cast<std::time_t>(
      std::clamp<int64_t>(as_if_utc, kMostZoneOffset, INT32_MAX - kMostZoneOffset));
  std::tm fields = *std::gmtime(&near);
  fields.tm_isdst = 0;
  const std::time_t local = std::mktime(&fields);
  if (local == static_cast<std::time_t>(-1)) return 0;
  return static_cast<int64_t>(near) - static_cast<int64_t>(local);
}

}  // namespace

bool fits_calendar_time32(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute) {
  const int64_t months = int64_t{month} - 1;
  const int64_t normal_year = year + floor_div(months, 12);
  const int64_t normal_month = months - floor_div(months, 12) * 12 + 1;
  const int64_t days = days_to_month_start(normal_year, normal_month) + (int64_t{day} - 1);
  const int64_t as_if_utc = days * 86400 + int64_t{hour} * 3600 + int64_t{minute} * 60;
  const int64_t seconds = as_if_utc - local_offset(as_if_utc);
  return seconds >= 0 && seconds <= INT32_MAX;
}

}  // namespace orvex
