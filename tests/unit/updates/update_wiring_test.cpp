// The program's update service as the wiring puts it together: a build
// without an update public key says once, in the program's log, that updates
// are off, and runs no background loop; a build with one starts the loop.
#include "core/updates/update_wiring.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "support/fake_host.hpp"
#include "support/update_fakes.hpp"

namespace orv::core {
namespace {

using std::chrono::milliseconds;

// Records what the program's log receives while it lives.
class CapturedLog {
 public:
  CapturedLog() {
    log::set_capture([this](log::Level level, std::string_view target, std::string_view message) {
      std::lock_guard lock(mutex_);
      lines_.push_back(std::string(target) + " " + std::to_string(static_cast<int>(level)) + " " +
                       std::string(message));
    });
  }
  ~CapturedLog() { log::set_capture({}); }
  CapturedLog(const CapturedLog&) = delete;
  CapturedLog& operator=(const CapturedLog&) = delete;

  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

UpdaterConfig config_with_key(std::string key) {
  UpdaterConfig config;
  // Never contacted: no cycle runs in these tests.
  config.endpoints = {"https://updates.orvane.example/latest.json"};
  config.public_key = std::move(key);
  return config;
}

TEST(UpdateWiring, BuildWithoutPublicKeySaysOnceThatUpdatesAreOff) {
  orv::testing::FakeHost host;
  auto scheduler = std::make_shared<testing::ManualScheduler>();
  CapturedLog captured;
  auto service = make_update_service(host, scheduler, nullptr, config_with_key(""));
  service->start_background_loop();
  const std::string warn = std::to_string(static_cast<int>(log::Level::Warn));
  EXPECT_EQ(captured.lines(),
            (std::vector<std::string>{std::string(log::kUpdates) + " " + warn +
                                      " updates are off in this build: no update public key is "
                                      "set"}));
  // No loop: nothing is left to warn every 30 minutes.
  EXPECT_TRUE(scheduler->pending.empty());
}

TEST(UpdateWiring, BuildWithPublicKeyStartsTheLoopQuietly) {
  orv::testing::FakeHost host;
  auto scheduler = std::make_shared<testing::ManualScheduler>();
  CapturedLog captured;
  auto service =
      make_update_service(host, scheduler, nullptr, config_with_key(testing::kKeySetting));
  service->start_background_loop();
  EXPECT_TRUE(captured.lines().empty());
  ASSERT_EQ(scheduler->pending.size(), 1u);
  EXPECT_EQ(scheduler->pending[0].delay, milliseconds(20'000));
}

TEST(UpdateWiring, ATillTheSystemUpdatesSaysSoOnceAndRunsNoLoop) {
  orv::testing::FakeHost host;
  auto scheduler = std::make_shared<testing::ManualScheduler>();
  CapturedLog captured;
  UpdaterConfig config = config_with_key(testing::kKeySetting);
  config.installs_itself = false;
  auto service = make_update_service(host, scheduler, nullptr, config);
  service->start_background_loop();
  const std::string info = std::to_string(static_cast<int>(log::Level::Info));
  EXPECT_EQ(captured.lines(),
            (std::vector<std::string>{std::string(log::kUpdates) + " " + info +
                                      " this till is updated through the system's package "
                                      "manager: it does not look for or install updates itself"}));
  EXPECT_TRUE(scheduler->pending.empty());
  auto reply = update_check_command(*service);
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ((*reply)["updatedBy"], "system");
}

}  // namespace
}  // namespace orv::core
