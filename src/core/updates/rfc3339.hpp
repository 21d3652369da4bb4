// RFC 3339 date and time stamps ("2026-12-15T02:20:16Z", "2026-12-15T03:20:16.5+01:00"),
// as update manifests give their publication time.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/util/result.hpp"

namespace orv::core {

struct DateTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  std::uint32_t nanosecond = 0;
  int offset_minutes = 0;  // east of UTC
};

// Parses a full date and time with a time zone offset ("Z" or +hh:mm/-hh:mm).
// The separator may be "T", "t" or a space. Fails with a short description
// of what is wrong ("the day is out of range", "premature end of input").
Result<DateTime> parse_rfc3339(std::string_view text);

}  // namespace orv::core
