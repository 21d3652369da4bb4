// A fresh folder under the system's temporary folder, removed with everything
// in it when the test ends, and a recorder of log records.
#pragma once

#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/util/log.hpp"

namespace orv::test {

class TempFolder {
 public:
  TempFolder() {
    std::random_device random;
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
      path_ = base / ("orv-state-" + std::to_string(random()) + std::to_string(random()));
      if (std::filesystem::create_directory(path_)) break;
    }
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string read_bytes(const std::string& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline bool exists(const std::string& path) { return std::filesystem::exists(std::filesystem::path(path)); }

struct LogRecord {
  core::log::Level level;
  std::string target;
  std::string message;
};

// Collects every log record written while it lives.
class LogRecorder {
 public:
  LogRecorder() {
    core::log::set_capture([this](core::log::Level level, std::string_view target, std::string_view message) {
      std::lock_guard guard(lock_);
      records_.push_back({level, std::string(target), std::string(message)});
    });
  }
  ~LogRecorder() { core::log::set_capture({}); }
  LogRecorder(const LogRecorder&) = delete;
  LogRecorder& operator=(const LogRecorder&) = delete;

  std::vector<LogRecord> records() const {
    std::lock_guard guard(lock_);
    return records_;
  }

 private:
  mutable std::mutex lock_;
  std::vector<LogRecord> records_;
};

}  // namespace orv::test
