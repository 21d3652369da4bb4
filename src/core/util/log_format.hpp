// The text of one log record and of the rotation stamp, in local time.
#pragma once

#include <chrono>
#include <ctime>
#include <string>
#include <string_view>

#include "core/util/log.hpp"

namespace orv::core::log {

// Broken-down local time of `when` (thread-safe).
std::tm local_time(std::chrono::system_clock::time_point when);

// "ERROR", "WARN" or "INFO".
std::string_view level_name(Level level);

// "[YYYY-MM-DD][HH:MM:SS][LEVEL][target] message\n" in local time.
std::string format_line(std::chrono::system_clock::time_point when, Level level,
                        std::string_view target, std::string_view message);

// "YYYY-MM-DD_HH-MM-SS" in local time, as used in rotated file names.
std::string format_stamp(std::chrono::system_clock::time_point when);

}  // namespace orv::core::log
