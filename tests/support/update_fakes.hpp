// Fakes for the update service's seams: a log that records, an idle source and
// a scheduler driven by the test, and an updater whose answers the test sets.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/updates/update_service.hpp"

namespace orv::testing {

// base64 of a minisign public key file: the form the build setting takes.
inline constexpr const char* kKeySetting =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgRTc1M0Q5NUMzRjA1QzYyNQpSV1FseGdVL1hO"
    "bFQ1Nmh0R3EyUWhaZmx6Z1o2emR3U095dVA5Yzl0dmkvUllpZk9tR1I2Mmx2ZAo=";

struct LogRecord {
  core::log::Level level;
  std::string message;
  bool operator==(const LogRecord& other) const {
    return level == other.level && message == other.message;
  }
};

class RecordingLog {
 public:
  core::UpdateLog sink() {
    return [this](core::log::Level level, const std::string& message) {
      std::lock_guard lock(mutex_);
      records_.push_back({level, message});
    };
  }
  std::vector<LogRecord> records() const {
    std::lock_guard lock(mutex_);
    return records_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    records_.clear();
  }
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const auto& r : records()) out.push_back(r.message);
    return out;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<LogRecord> records_;
};

class FakeIdleSource : public platform::IdleSource {
 public:
  std::uint32_t last_input = 0;
  std::uint32_t now = 0;
  std::uint32_t last_input_tick() override { return last_input; }
  std::uint32_t tick_count() override { return now; }
};

// Keeps scheduled tasks until the test runs them.
class ManualScheduler : public core::Scheduler {
 public:
  struct Entry {
    std::chrono::milliseconds delay;
    std::function<void()> task;
  };
  void run_after(std::chrono::milliseconds delay, std::function<void()> task) override {
    pending.push_back({delay, std::move(task)});
  }
  // Runs the oldest pending task; gives its delay.
  std::chrono::milliseconds run_next() {
    Entry entry = std::move(pending.front());
    pending.erase(pending.begin());
    entry.task();
    return entry.delay;
  }
  std::vector<Entry> pending;
};

// An updater whose check result and install outcome the test sets. An
// install can be held open until the test releases it.
struct FakeUpdaterState {
  std::mutex mutex;
  std::condition_variable changed;
  core::Result<std::optional<core::AvailableUpdate>> check_result =
      std::optional<core::AvailableUpdate>{};
  core::Status install_result;
  bool hold_install = false;
  bool install_entered = false;
  int installs_started = 0;
  int checks = 0;

  void release_install() {
    std::lock_guard lock(mutex);
    hold_install = false;
    changed.notify_all();
  }
  bool wait_install_entered(std::chrono::seconds limit) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, limit, [this] { return install_entered; });
  }
};

class FakeUpdater : public core::Updater {
 public:
  explicit FakeUpdater(FakeUpdaterState& state) : state_(state) {}
  core::Result<std::optional<core::AvailableUpdate>> check() override {
    std::lock_guard lock(state_.mutex);
    ++state_.checks;
    return state_.check_result;
  }
  core::Status download_and_install(const core::AvailableUpdate&,
                                    const std::function<void()>& on_downloaded) override {
    std::unique_lock lock(state_.mutex);
    ++state_.installs_started;
    state_.install_entered = true;
    state_.changed.notify_all();
    // Bounded: a test that forgets to release fails instead of hanging.
    state_.changed.wait_for(lock, std::chrono::seconds(10),
                            [this] { return !state_.hold_install; });
    lock.unlock();
    on_downloaded();
    std::lock_guard again(state_.mutex);
    return state_.install_result;
  }

 private:
  FakeUpdaterState& state_;
};

inline core::AvailableUpdate offered(std::string version, std::optional<std::string> notes) {
  return core::AvailableUpdate{std::move(version), "0.1.0", std::move(notes),
                               "https://updates.example/installer.exe", "c2ln"};
}

}  // namespace orv::testing
