// Collects the log records written while it exists, through the log's
// capture seam. Only one capture can be installed at a time, so tests keep
// one alive per scope.
#pragma once

#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/log.hpp"

namespace orv::testing {

class LogCapture {
 public:
  struct Record {
    core::log::Level level;
    std::string target;
    std::string message;

    bool operator==(const Record&) const = default;
    // Readable failure output in GoogleTest assertions.
    friend std::ostream& operator<<(std::ostream& out, const Record& record) {
      return out << "{level " << static_cast<int>(record.level) << ", " << record.target << ", \""
                 << record.message << "\"}";
    }
  };

  LogCapture() {
    core::log::set_capture(
        [this](core::log::Level level, std::string_view target, std::string_view message) {
          std::lock_guard lock(mutex_);
          records_.push_back({level, std::string(target), std::string(message)});
        });
  }
  ~LogCapture() { core::log::set_capture({}); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<Record> records() const {
    std::lock_guard lock(mutex_);
    return records_;
  }
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const auto& record : records()) out.push_back(record.message);
    return out;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Record> records_;
};

}  // namespace orv::testing
