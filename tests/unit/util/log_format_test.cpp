// The record line and the rotation stamp, in local time.
#include "core/util/log_format.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core/util/log_rotating_file.hpp"
#include "log_test_folder.hpp"

namespace orv::core::log {
namespace {

using orv::testing::local_time_point;

// Rows are filled by position, and the six leading ints would compile in any order, so keep them
// as year, month, day, hour, minute, second.
struct LineCase {
  int year, month, day, hour, minute, second;
  Level level;
  std::string target;
  std::string message;
  // The whole record, including the newline that ends it.
  std::string expected;
};

class LogLineFormat : public ::testing::TestWithParam<LineCase> {};

TEST_P(LogLineFormat, WritesDateTimeLevelTargetAndMessage) {
  const LineCase& c = GetParam();
  const auto when = local_time_point(c.year, c.month, c.day, c.hour, c.minute, c.second);
  // The comparison is exact, down to spaces. An empty message still leaves the space after the
  // target's bracket, and a message ending in "\r\n" comes out as two spaces, one for each
  // character, before the record's own newline.
  EXPECT_EQ(format_line(when, c.level, c.target, c.message), c.expected);
}

// With no name generator given, GoogleTest numbers the rows from 0, so inserting a row in the
// middle renumbers the ones after it in test reports and filters.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogLineFormat,
    ::testing::Values(
        LineCase{2025, 3, 1, 14, 5, 9, Level::Info, "orv_till_lib",
                 "Orvane Till 0.1.0 on Windows 11 Professional 23H2 (build 22631) (TILL-01), "
                 "site https://till.orvane.example/",
                 "[2025-03-01][14:05:09][INFO][orv_till_lib] Orvane Till 0.1.0 on Windows 11 "
                 "Professional 23H2 (build 22631) (TILL-01), site https://till.orvane.example/\n"},
        // Single-digit fields are zero-padded; the clock runs to 23 hours.
        LineCase{2026, 1, 2, 3, 4, 5, Level::Warn, "orv_till_lib::bridge",
                 "print failed: printer offline",
                 "[2026-01-02][03:04:05][WARN][orv_till_lib::bridge] print failed: printer "
                 "offline\n"},
        LineCase{2024, 12, 31, 23, 59, 59, Level::Error, "orv_till_lib::shell",
                 "browser process exited, restarting",
                 "[2024-12-31][23:59:59][ERROR][orv_till_lib::shell] browser process exited, "
                 "restarting\n"},
        // Midnight is hour 00, not 24 or 12.
        LineCase{2025, 7, 15, 0, 0, 0, Level::Info, "orv_till_lib::updates", "",
                 "[2025-07-15][00:00:00][INFO][orv_till_lib::updates] \n"},
        // Braces are text, not formatting; UTF-8 passes through unchanged.
        LineCase{2025, 3, 1, 12, 0, 0, Level::Info, "orv_till_lib::settings",
                 "saved {} {0} \xE2\x82\xAC Kasse",
                 "[2025-03-01][12:00:00][INFO][orv_till_lib::settings] saved {} {0} "
                 "\xE2\x82\xAC Kasse\n"},
        // A line break inside a message would split the record.
        LineCase{2025, 3, 1, 12, 0, 0, Level::Warn, "orv_till_lib::bridge",
                 "spooler said: Access is denied.\r\n",
                 "[2025-03-01][12:00:00][WARN][orv_till_lib::bridge] spooler said: Access is "
                 "denied.  \n"}));

struct StampCase {
  int year, month, day, hour, minute, second;
  // The bare file name without a folder. The time is joined with hyphens because Windows does not
  // allow a colon in a file name.
  std::string expected;
};

class RotatedFileName : public ::testing::TestWithParam<StampCase> {};

TEST_P(RotatedFileName, IsTillUnderscoreLocalStampDotLog) {
  const StampCase& c = GetParam();
  // Zero-padded fields with the largest unit first make plain text order follow the local clock:
  // the 2024-02-29 name sorts before the 2026-11-30 one.
  EXPECT_EQ(dated_file_name(local_time_point(c.year, c.month, c.day, c.hour, c.minute, c.second)),
            c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, RotatedFileName,
                         ::testing::Values(StampCase{2025, 3, 1, 14, 5, 9,
                                                     "till_2025-03-01_14-05-09.log"},
                                           StampCase{2026, 11, 30, 0, 0, 0,
                                                     "till_2026-11-30_00-00-00.log"},
                                           StampCase{2024, 2, 29, 23, 59, 59,
                                                     "till_2024-02-29_23-59-59.log"}));

// Only the prefix and the ending decide, not the stamp between them, so "till_anything.log" counts
// as dated. Case matters, and "till_.lo" has 8 characters where "till_" plus ".log" already needs
// 9.
TEST(DatedFileName, RecognisesTillUnderscoreDotLogNamesOnly) {
  struct Case {
    const char* name;
    bool dated;
  };
  const Case cases[] = {
      {"till_2025-03-01_14-05-09.log", true},
      {"till_anything.log", true},
      {"till.log", false},
      {"till_2025-03-01_14-05-09.log.bak", false},
      {"till_.lo", false},
      {"Till_2025-03-01_14-05-09.log", false},
      {"other_2025-03-01.log", false},
      {"till_2025-03-01_14-05-09.txt", false},
  };
  for (const Case& c : cases) {
    // EXPECT_EQ lets the loop go on after a mismatch, and the streamed name tells which row
    // failed, since the compared values are just true and false.
    EXPECT_EQ(is_dated_file_name(c.name), c.dated) << c.name;
  }
}

}  // namespace
}  // namespace orv::core::log
