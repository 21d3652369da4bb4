// The program's one log: level Info and above, to standard output and to
// till.log in the log folder, one line per record:
//   [YYYY-MM-DD][HH:MM:SS][LEVEL][target] message
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/util/result.hpp"

namespace orv::core::log {

enum class Level { Error, Warn, Info };

inline constexpr std::string_view kLib = "orv_till_lib";
inline constexpr std::string_view kShell = "orv_till_lib::shell";
inline constexpr std::string_view kWebviewHooks = "orv_till_lib::webview_hooks";
inline constexpr std::string_view kBridge = "orv_till_lib::bridge";
inline constexpr std::string_view kSettings = "orv_till_lib::settings";
inline constexpr std::string_view kUpdates = "orv_till_lib::updates";

// Adds the rotating till.log file in `log_dir` (created when missing) to the
// destinations. Until then, and if this fails, records go to standard output.
Status open_log_file(const std::string& log_dir);

// Removes the till.log destination again, closing the file. Records go on to
// standard output.
void close_log_file();

// Test seam: every record written from now on is also handed to `capture`
// (after the level filter, before formatting). An empty function removes it.
// The callback runs while the log's lock is held: it must not log itself.
using Capture = std::function<void(Level level, std::string_view target, std::string_view message)>;
void set_capture(Capture capture);

// Writes one record. Never throws.
void write(Level level, std::string_view target, std::string_view message);

inline void info(std::string_view target, std::string_view message) {
  write(Level::Info, target, message);
}
inline void warn(std::string_view target, std::string_view message) {
  write(Level::Warn, target, message);
}
inline void error(std::string_view target, std::string_view message) {
  write(Level::Error, target, message);
}

}  // namespace orv::core::log
