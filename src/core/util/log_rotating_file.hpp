// till.log and its dated rotation, independent of the logging library so that
// the rotation rules can be driven directly in tests.
//
// Before a write that would take a non-empty till.log past `max_bytes`, the
// file is closed and renamed till_{stamp}.log (stamp: local time as
// YYYY-MM-DD_HH-MM-SS). A file already holding that name first gets ".bak"
// appended to its name. Then the oldest dated files ("till_" ... ".log") are
// deleted so that `keep` remain, the one just made included, and writing goes
// on in a new till.log.
//
// A file that stops taking records (a full disk, a folder gone read-only) is
// said once, when it starts; every later record tries the file again, and
// once one gets through, the next failure is said again.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/util/result.hpp"

namespace orv::core::log {

inline constexpr std::uint64_t kMaxLogFileBytes = 2'097'152;
inline constexpr std::size_t kKeptDatedFiles = 5;
inline constexpr std::string_view kLogFileName = "till.log";

using WallClock = std::function<std::chrono::system_clock::time_point()>;

// Receives the sentence saying that till.log cannot be written and why.
using ProblemReport = std::function<void(std::string_view message)>;

struct RotatingFileOptions {
  std::filesystem::path dir;
  std::uint64_t max_bytes = kMaxLogFileBytes;
  std::size_t keep = kKeptDatedFiles;
  WallClock now;  // empty: the system clock
  // Empty: a warning line in the record format on standard error, the one
  // destination that is neither till.log nor the records' standard output.
  ProblemReport report_problem;
};

// "till_2025-03-01_14-05-09.log" for that local time.
std::string dated_file_name(std::chrono::system_clock::time_point when);

// True for names of the form "till_" ... ".log" (the dated files).
bool is_dated_file_name(std::string_view name);

class RotatingFile {
 public:
  // Creates `dir` when missing and opens till.log there for appending.
  static Result<std::unique_ptr<RotatingFile>> open(RotatingFileOptions options);

  // Appends `bytes` (one or more whole lines), rotating first when needed.
  // Never throws. When the file cannot be rotated or written, the bytes are
  // dropped from the file (the caller's other destinations still have them)
  // rather than letting till.log grow past its limit, the problem is reported
  // unless it already was, and the next write tries again.
  void append(std::string_view bytes) noexcept;

  // Size of till.log as this writer knows it.
  std::uint64_t size() const { return size_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  explicit RotatingFile(RotatingFileOptions options);
  bool open_current() noexcept;
  bool write_record(std::string_view bytes);
  bool rotate() noexcept;
  bool note_problem(std::string reason);
  void report_once() noexcept;
  void delete_oldest_dated(const std::filesystem::path& newest) noexcept;

  RotatingFileOptions options_;
  std::filesystem::path path_;
  std::ofstream out_;
  std::uint64_t size_ = 0;
  std::string problem_;    // why the last record did not reach the file
  bool reported_ = false;  // the current run of failures has been reported
};

}  // namespace orv::core::log
