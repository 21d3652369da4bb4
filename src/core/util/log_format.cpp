#include "core/util/log_format.hpp"

#include <spdlog/details/os.h>

#include <cstdio>

namespace orv::core::log {

std::tm local_time(std::chrono::system_clock::time_point when) {
  return spdlog::details::os::localtime(std::chrono::system_clock::to_time_t(when));
}

std::string_view level_name(Level level) {
  switch (level) {
    case Level::Error:
      return "ERROR";
    case Level::Warn:
      return "WARN";
    case Level::Info:
      return "INFO";
  }
  return "INFO";
}

namespace {

// Writes the date and time with the given separators; every field is
// zero-padded (four digits for the year).
std::string format_tm(const std::tm& tm, const char* pattern) {
  char buffer[64];
  const int length = std::snprintf(buffer, sizeof buffer, pattern, tm.tm_year + 1900,
                                   tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  if (length <= 0) return {};
  return std::string(buffer, static_cast<std::size_t>(length) < sizeof buffer
                                 ? static_cast<std::size_t>(length)
                                 : sizeof buffer - 1);
}

}  // namespace

std::string format_line(std::chrono::system_clock::time_point when, Level level,
                        std::string_view target, std::string_view message) {
  std::string line = format_tm(local_time(when), "[%04d-%02d-%02d][%02d:%02d:%02d]");
  line.reserve(line.size() + target.size() + message.size() + 16);
  line += '[';
  line += level_name(level);
  line += "][";
  line += target;
  line += "] ";
  // One record is one line: a line break inside the message (error texts
  // from the OS often end in one) would split it.
  for (const char c : message) line += (c == '\r' || c == '\n') ? ' ' : c;
  line += '\n';
  return line;
}

std::string format_stamp(std::chrono::system_clock::time_point when) {
  return format_tm(local_time(when), "%04d-%02d-%02d_%02d-%02d-%02d");
}

}  // namespace orv::core::log
