// The Linux till is installed from its package and updated with the
// computer's other software: its build's updater settings say it does not
// install updates itself, so the program's update service never looks for
// the Windows installer.
#include <gtest/gtest.h>

#include "core/updates/update_wiring.hpp"
#include "support/fake_host.hpp"
#include "support/update_fakes.hpp"

namespace orv::core {
namespace {

TEST(LinuxSelfUpdate, TheBuildsUpdaterNeverInstallsItself) {
  UpdaterConfig config = updater_config_from_build();
  EXPECT_FALSE(config.installs_itself);

  orv::testing::FakeHost host;
  auto scheduler = std::make_shared<testing::ManualScheduler>();
  auto service = make_update_service(host, scheduler, nullptr);
  service->start_background_loop();
  EXPECT_TRUE(scheduler->pending.empty());
  auto reply = update_check_command(*service);
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(to_json_compact(*reply),
            R"({"current":")" + host.version() +
                R"(","available":null,"notes":null,"updatedBy":"system"})");
  auto installed = update_install_command(*service);
  ASSERT_FALSE(installed.ok());
  EXPECT_EQ(installed.error(), "This till is updated through the computer's own software updates");
}

}  // namespace
}  // namespace orv::core
