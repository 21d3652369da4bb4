/*
 * Checks the parser for RFC 3339 timestamps through two tables, one of accepted texts with their
 * fields and one of refused texts with the exact error. The fields are compared as written in the
 * text, without conversion to UTC, and the offset is kept apart in minutes. The errors separate a
 * text that ends too early, a wrong character, text left over and a number out of range.
 */
#include "core/updates/rfc3339.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orv::core {
namespace {

TEST(Rfc3339, ReadsDateTimeFractionAndOffset) {
  struct Case {
    std::string text;
    int year, month, day, hour, minute, second;
    std::uint32_t nanos;
    int offset;
  };
  // The fraction is scaled to nanoseconds, so .5 gives 500,000,000. An offset of -05:30 gives -(5
  // * 60 + 30) = -330, and the hour stays 2. Second 60 is accepted as a leap second, and 2000 is a
  // leap year because 400 divides it.
  const std::vector<Case> cases = {
      {"2026-12-15T02:20:16Z", 2026, 12, 15, 2, 20, 16, 0, 0},
      {"2026-12-15t02:20:16z", 2026, 12, 15, 2, 20, 16, 0, 0},
      {"2026-12-15 02:20:16Z", 2026, 12, 15, 2, 20, 16, 0, 0},
      {"2026-12-15T02:20:16.5+01:00", 2026, 12, 15, 2, 20, 16, 500'000'000, 60},
      {"2026-12-15T02:20:16.123456789-05:30", 2026, 12, 15, 2, 20, 16, 123'456'789, -330},
      {"2024-02-29T23:59:60Z", 2024, 2, 29, 23, 59, 60, 0, 0},
      {"2000-02-29T00:00:00+00:00", 2000, 2, 29, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    auto t = parse_rfc3339(c.text);
    ASSERT_TRUE(t.ok()) << c.text << ": " << t.error();
    EXPECT_EQ(t->year, c.year) << c.text;
    EXPECT_EQ(t->month, c.month) << c.text;
    EXPECT_EQ(t->day, c.day) << c.text;
    EXPECT_EQ(t->hour, c.hour) << c.text;
    EXPECT_EQ(t->minute, c.minute) << c.text;
    EXPECT_EQ(t->second, c.second) << c.text;
    EXPECT_EQ(t->nanosecond, c.nanos) << c.text;
    EXPECT_EQ(t->offset_minutes, c.offset) << c.text;
  }
}

TEST(Rfc3339, RefusesWhatIsNotAFullStamp) {
  struct Case {
    std::string text;
    std::string error;
  };
  // Limits are tested just past their edge: second 61, hour 24, offset hour 24. 1900 has no 29
  // February, since a century year must be divisible by 400. A missing offset counts as an early
  // end, not as local time.
  const std::vector<Case> cases = {
      {"", "premature end of input"},
      {"2026-12-15", "premature end of input"},
      {"2026-12-15T02:20:16", "premature end of input"},
      {"2026-12-15T02:20Z", "input contains invalid characters"},
      {"2026/12/15T02:20:16Z", "input contains invalid characters"},
      {"2026-12-15X02:20:16Z", "input contains invalid characters"},
      {"2026-12-15T02:20:16.Z", "input contains invalid characters"},
      {"2026-12-15T02:20:16+0100", "input contains invalid characters"},
      {"2026-12-15T02:20:16Z ", "trailing input"},
      {"2026-13-15T02:20:16Z", "the month is out of range"},
      {"2026-00-15T02:20:16Z", "the month is out of range"},
      {"2026-02-29T02:20:16Z", "the day is out of range"},
      {"1900-02-29T02:20:16Z", "the day is out of range"},
      {"2026-04-31T02:20:16Z", "the day is out of range"},
      {"2026-12-15T24:00:00Z", "the hour is out of range"},
      {"2026-12-15T02:60:16Z", "the minute is out of range"},
      {"2026-12-15T02:20:61Z", "the second is out of range"},
      {"2026-12-15T02:20:16+24:00", "the offset hour is out of range"},
      {"2026-12-15T02:20:16+01:60", "the offset minute is out of range"},
  };
  for (const auto& c : cases) {
    auto t = parse_rfc3339(c.text);
    ASSERT_FALSE(t.ok()) << "accepted " << c.text;
    EXPECT_EQ(t.error(), c.error) << c.text;
  }
}

}  // namespace
}  // namespace orv::core
