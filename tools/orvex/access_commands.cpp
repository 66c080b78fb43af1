// orvex rights get|set|erase, orvex validity get|set: the access-control records the reader keeps
// on the card (right records 1 to 9 as the desk program uses them, and the period of validity).
// Reader numbers are shown and taken as the card holds them.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <sstream>

#include "commands.h"
#include "failure.h"
#include "hex.h"
#include "reader.h"

namespace orvex_cli {
namespace {

constexpr int kFirstRight = 1;
constexpr int kLastRight = 9;
constexpr int kDays = 7;

// Formats as zero-padded "HH:MM", for example 7 and 5 give "07:05".
std::string clock_time(int hour, int minute) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", hour, minute);
  return text;
}

// "HH:MM" with hour 0-23 and minute 0-59.
std::pair<uint8_t, uint8_t> parse_clock(const std::string &text, const char *option) {
  // Without a colon, both parts stay empty and the option is refused below.
  const auto colon = text.find(':');
  const auto hour = colon == std::string::npos ? std::nullopt : parse_number(text.substr(0, colon), 23);
  const auto minute = colon == std::string::npos ? std::nullopt : parse_number(text.substr(colon + 1), 59);
  // The character check refuses anything other than digits and colons, whatever parse_number
  // accepted. This rejects signs and spaces, for example.
  if (!hour || !minute || text.find_first_not_of("0123456789:") != std::string::npos)
    usage_error(std::string(option) + " wants a time of day as HH:MM");
  return {static_cast<uint8_t>(*hour), static_cast<uint8_t>(*minute)};
}

// Day numbers 1 to 7 as "1,2,5", ranges "1-5", or "all".
std::array<uint8_t, kDays> parse_days(const std::string &text) {
  // Index 0 stands for day 1 and index 6 for day 7.
  std::array<uint8_t, kDays> flags{};
  if (text == "all") {
    flags.fill(1);
    return flags;
  }
  std::stringstream items(text);
  std::string item;
  bool any = false;
  while (std::getline(items, item, ',')) {
    const auto dash = item.find('-');
    // With no dash, substr(0, npos) is the whole item, and last is set equal to first.
    const auto first = parse_number(item.substr(0, dash), kDays);
    const auto last = dash == std::string::npos ? first : parse_number(item.substr(dash + 1), kDays);
    // Day 0 and reversed ranges such as "5-1" are refused. Example: "1-3,7" sets the flags to
    // 1,1,1,0,0,0,1.
    if (!first || !last || *first < 1 || *last < *first)
      usage_error("--days wants day numbers 1-7, e.g. 1-5 or 1,3,7 or all");
    for (uint32_t d = *first; d <= *last; ++d) flags[d - 1] = 1;
    any = true;
  }
  // An empty --days gives getline no items, so it is refused here.
  if (!any) usage_error("--days wants day numbers 1-7, e.g. 1-5 or 1,3,7 or all");
  return flags;
}

uint8_t right_number(const std::string &text) {
  const auto n = parse_number(text, kLastRight);
  if (!n || *n < kFirstRight) usage_error("a right number is 1 to 9");
  return static_cast<uint8_t>(*n);
}

// An empty number means every right from 1 to 9, in order.
std::vector<uint8_t> right_numbers(const std::string &number) {
  if (!number.empty()) return {right_number(number)};
  std::vector<uint8_t> all;
  for (int n = kFirstRight; n <= kLastRight; ++n) all.push_back(static_cast<uint8_t>(n));
  return all;
}

// Shared by get, set and erase. Each subcommand fills only the fields it declares, and the rest
// stay empty.
struct RightOptions {
  std::string number;
  bool all = false;
  std::string readers, from, to, days;
};

void rights_get(Context &context, const RightOptions &o) {
  // Numbers are parsed before the reader is opened, so a bad NUMBER fails without any I/O.
  const auto numbers = right_numbers(o.number);
  Reader reader(context.reader);
  nlohmann::json list = nlohmann::json::array();
  std::ostringstream text;
  for (uint8_t n : numbers) {
    uint16_t first = 0, last = 0;
    // One flag byte per day. Day d is held at index d - 1.
    uint8_t start_hour = 0, start_minute = 0, end_hour = 0, end_minute = 0, flags[kDays] = {};
    check(tam_get_right_recordM(reader.handle(), n, &first, &last, &start_hour, &start_minute, &end_hour,
                                &end_minute, flags),
          "cannot read right " + std::to_string(n));
    // An erased record holds all ones, which reads as reader 65535 to 65535.
    if (first == 0xFFFF && last == 0xFFFF) {
      list.push_back({{"number", n}, {"erased", true}});
      text << "right " << int(n) << ": erased\n";
      continue;
    }
    nlohmann::json days = nlohmann::json::array();
    std::string day_text;
    // Converts the set flags back to day numbers 1-7 for both JSON and text. No flags at all shows
    // as "none".
    for (int d = 0; d < kDays; ++d)
      if (flags[d]) {
        days.push_back(d + 1);
        day_text += (day_text.empty() ? "" : ",") + std::to_string(d + 1);
      }
    list.push_back({{"number", n},
                    {"erased", false},
                    {"first_reader", first},
                    {"last_reader", last},
                    {"from", clock_time(start_hour, start_minute)},
                    {"to", clock_time(end_hour, end_minute)},
                    {"days", days}});
    // Example line: "right 3: readers 16-30, 08:00-17:30, days 1,2,3,4,5".
    text << "right " << int(n) << ": readers " << first << "-" << last << ", "
         << clock_time(start_hour, start_minute) << "-" << clock_time(end_hour, end_minute) << ", days "
         << (day_text.empty() ? "none" : day_text) << "\n";
  }
  context.out.result({{"rights", list}}, text.str());
}

// All options are parsed and checked before the reader is opened, so a malformed option is refused
// without touching the card.
void rights_set(Context &context, const RightOptions &o) {
  const uint8_t n = right_number(o.number);
  const auto dash = o.readers.find('-');
  // A single number with no dash, such as "16", gives first = last = 16. Each part is bounded to
  // 0xFFFF so that it fits the 16-bit reader fields.
  const auto first = parse_number(o.readers.substr(0, dash), 0xFFFF);
  const auto last = dash == std::string::npos ? first : parse_number(o.readers.substr(dash + 1), 0xFFFF);
  // The range must not run backwards: "30-16" is refused, while "16-16" is accepted.
  if (!first || !last || *last < *first) usage_error("--readers wants FIRST-LAST, reader numbers 0 to 65535");
  const auto [start_hour, start_minute] = parse_clock(o.from, "--from");
  const auto [end_hour, end_minute] = parse_clock(o.to, "--to");
  const auto flags = parse_days(o.days);
  Reader reader(context.reader);
  // flags.data() passes the seven day bytes from parse_days, where index 0 is day 1.
  check(tam_set_right_recordM(reader.handle(), n, static_cast<uint16_t>(*first), static_cast<uint16_t>(*last),
                              start_hour, start_minute, end_hour, end_minute, flags.data()),
        "cannot write right " + std::to_string(n));
  context.out.result({{"number", n}, {"written", true}}, "right " + std::to_string(n) + " written");
}

void rights_erase(Context &context, const RightOptions &o) {
  // The two sides are equal exactly when both a number and --all are given, or when neither is.
  // Exactly one of them passes: "3" without --all, or --all with no number.
  if (o.number.empty() == !o.all) usage_error("rights erase wants a right number or --all");
  // With --all the number is empty, so right_numbers yields all nine. Erasing stops at the first
  // record that fails, through check.
  const auto numbers = right_numbers(o.number);
  Reader reader(context.reader);
  nlohmann::json erased = nlohmann::json::array();
  for (uint8_t n : numbers) {
    check(tam_erase_right_recordM(reader.handle(), n), "cannot erase right " + std::to_string(n));
    erased.push_back(n);
  }
  // One erased number gets its own message. Otherwise the list must be the full 1-9 list from
  // --all.
  context.out.result({{"rights", erased}, {"erased", true}}, numbers.size() == 1
                                               ? "right " + std::to_string(numbers[0]) + " erased"
                                               : "rights 1-9 erased");
}

// One end of the period as the card holds it: year - 2000, month, day, hour, minute.
using Moment = std::array<uint8_t, 5>;

// Example: {25, 3, 1, 8, 0} prints as "2025-03-01 08:00". Years up to 2255 stay four digits, so 24
// bytes is enough.
std::string moment_text(const Moment &m) {
  char text[24];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", 2000 + m[0], m[1], m[2], m[3], m[4]);
  return text;
}

// This is the Gregorian rule. 2000 is a leap year, while 2100 and 2200 are not.
bool leap(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// "YYYY-MM-DD HH:MM" (or with T between date and time), years 2000 to 2255.
Moment parse_moment(const std::string &text, const char *option) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  char separator = 0, end = 0;
  // sscanf returns 6 only when the text stops right after the minutes. Trailing text fills the
  // seventh %c and makes the count 7, so it is refused. Because of %2d, single digits such as
  // "2024-3-5 8:0" are also accepted.
  const bool parsed = std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d%c", &year, &month, &day, &separator,
                                  &hour, &minute, &end) == 6 &&
                      (separator == ' ' || separator == 'T');
  // February allows 29 here, and the leap check below then refuses 29 February in years that are
  // not leap years. Example: 2100-02-29 fails because leap(2100) is false.
  static constexpr int kMonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (!parsed || year < 2000 || year > 2255 || month < 1 || month > 12 || day < 1 ||
      day > kMonthDays[month - 1] || (month == 2 && day == 29 && !leap(year)) || hour > 23 || hour < 0 ||
      minute > 59 || minute < 0)
    usage_error(std::string(option) + " wants a date and time \"YYYY-MM-DD HH:MM\", years 2000 to 2255");
  // Years 2000 to 2255 become 0 to 255, which is exactly the range of one byte.
  return {static_cast<uint8_t>(year - 2000), static_cast<uint8_t>(month), static_cast<uint8_t>(day),
          static_cast<uint8_t>(hour), static_cast<uint8_t>(minute)};
}

struct ValidityOptions {
  std::string begin, end;
};

// Reads both ends of the period in one call, then shows each end either as a date or as empty.
void validity_get(Context &context) {
  Reader reader(context.reader);
  Moment b{}, e{};
  check(tam_get_validate_recordM(reader.handle(), &b[0], &b[1], &b[2], &b[3], &b[4], &e[0], &e[1], &e[2],
                                 &e[3], &e[4]),
        "cannot read the period of validity");
  // A card that never had a period holds zeros, which the desk program shows as no date.
  const auto value = [](const Moment &m) {
    // An all-zero end becomes JSON null. Any other value becomes its "YYYY-MM-DD HH:MM" text.
    return m == Moment{} ? nlohmann::json(nullptr) : nlohmann::json(moment_text(m));
  };
  const auto shown = [](const Moment &m) { return m == Moment{} ? std::string("none") : moment_text(m); };
  context.out.result({{"begin", value(b)}, {"end", value(e)}}, "valid from " + shown(b) + " to " + shown(e));
}

void validity_set(Context &context, const ValidityOptions &o) {
  const Moment b = parse_moment(o.begin, "--begin");
  const Moment e = parse_moment(o.end, "--end");
  // std::array compares its elements in order: year, month, day, hour, minute. That order makes
  // the comparison chronological. A begin equal to the end is accepted.
  if (e < b) usage_error("--end lies before --begin");
  Reader reader(context.reader);
  check(tam_set_validate_recordM(reader.handle(), b[0], b[1], b[2], b[3], b[4], e[0], e[1], e[2], e[3], e[4]),
        "cannot write the period of validity");
  context.out.result({{"begin", moment_text(b)}, {"end", moment_text(e)}, {"written", true}},
                     "valid from " + moment_text(b) + " to " + moment_text(e) + " written");
}

}  // namespace

// Each subcommand's options live in a shared_ptr that its callback captures. This keeps the
// storage CLI11 parses into alive after this function returns.
void add_access_commands(CLI::App &app, Context &context) {
  auto *rights = app.add_subcommand("rights", "the right records on the card (1 to 9)");
  // The footer explains the offset of 15 between the reader numbers stored on the card and the
  // numbers the desk program shows.
  rights->footer(
      "Reader numbers are shown and taken as the card stores them. Portena shows them 15 lower: a room "
      "of readers 1-15 in Portena is --readers 16-30 here.");
  // A bare "rights" with no get, set or erase is refused by CLI11.
  rights->require_subcommand(1);
  auto get_options = std::make_shared<RightOptions>();
  auto *get = rights->add_subcommand("get", "show one right record, or all nine");
  // NUMBER is optional here. When it is left empty, right_numbers reads all nine records.
  get->add_option("NUMBER", get_options->number, "right number 1-9 (default: all)");
  context.on(get, [get_options](Context &c) { rights_get(c, *get_options); });

  auto set_options = std::make_shared<RightOptions>();
  auto *set = rights->add_subcommand("set", "write a right record");
  set->footer("Reader numbers as the card stores them: Portena shows them 15 lower (its readers 1-15 are 16-30).");
  set->add_option("NUMBER", set_options->number, "right number 1-9")->required();
  set->add_option("--readers", set_options->readers, "first and last door-reader number as stored on the card, e.g. 16-30")
      ->type_name("FIRST-LAST")
      ->required();
  set->add_option("--from", set_options->from, "start of the daily time window")
      ->type_name("HH:MM")
      ->required();
  set->add_option("--to", set_options->to, "end of the daily time window")->type_name("HH:MM")->required();
  set->add_option("--days", set_options->days, "allowed days 1-7, e.g. 1-5, 1,3,7 or all")
      ->type_name("DAYS")
      ->required();
  context.on(set, [set_options](Context &c) { rights_set(c, *set_options); });

  auto erase_options = std::make_shared<RightOptions>();
  auto *erase = rights->add_subcommand("erase", "erase one right record, or all nine with --all");
  // NUMBER is not required by CLI11. rights_erase itself insists on exactly one of NUMBER or
  // --all.
  erase->add_option("NUMBER", erase_options->number, "right number 1-9");
  erase->add_flag("--all", erase_options->all, "erase all nine right records");
  context.on(erase, [erase_options](Context &c) { rights_erase(c, *erase_options); });

  auto *validity = app.add_subcommand("validity", "the card's period of validity");
  validity->require_subcommand(1);
  // Reading the period takes no options, so validity_get is registered directly.
  context.on(validity->add_subcommand("get", "show the period of validity"), validity_get);
  auto validity_options = std::make_shared<ValidityOptions>();
  auto *vset = validity->add_subcommand("set", "write the period of validity");
  vset->add_option("--begin", validity_options->begin, "first moment of validity")
      ->type_name("\"YYYY-MM-DD HH:MM\"")
      ->required();
  vset->add_option("--end", validity_options->end, "last moment of validity")
      ->type_name("\"YYYY-MM-DD HH:MM\"")
      ->required();
  context.on(vset, [validity_options](Context &c) { validity_set(c, *validity_options); });
}

}  // namespace orvex_cli
