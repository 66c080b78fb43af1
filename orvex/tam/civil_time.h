// Whether a local date and time fits the 32-bit calendar time of the card's period of validity.
#pragma once

#include <cstdint>

namespace orvex {

// True when the local date-time, after normalising fields outside their usual ranges the way the C
// calendar conversion does (month 13 is January of the next year, day 0 the last day of the month
// before, minute 60 the next hour), is a signed 32-bit count of seconds since 1970-01-01 00:00:00
// UTC. The fields are local standard time (no daylight saving), as the C conversion takes them
// with the daylight-saving flag 0; the arithmetic is 64-bit, so the answer is the same on every
// platform whatever the width of its time_t.
bool fits_calendar_time32(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute);

}  // namespace orvex
