#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <cstdlib>
#include <string>

#include "core/device/autostart.hpp"
#include "core/device/device_info.hpp"
#include "platform/device/os_autostart.hpp"
#include "support/scoped_env_posix.hpp"
#include "support/temp_folder.hpp"

namespace orv::platform {
namespace {

using testing::ScopedEnv;

TEST(XdgAutostart, EnableWritesTheEntryAndDisableRemovesIt) {
  testing::TempFolder config;
  ScopedEnv xdg("XDG_CONFIG_HOME", config.str().c_str());
  const std::string entry = config.file("autostart/com.orvane.till.desktop");
  auto facility = make_os_autostart("/opt/Orvane Till/orvane-till");

  ASSERT_EQ(facility->is_enabled().value_or(true), false);
  ASSERT_TRUE(facility->enable().ok());
  EXPECT_EQ(testing::read_bytes(entry),
            "[Desktop Entry]\nType=Application\nName=Orvane Till\nExec=\"/opt/Orvane Till/orvane-till\"\n"
            "TryExec=/opt/Orvane Till/orvane-till\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
  EXPECT_EQ(facility->is_enabled().value_or(false), true);
  EXPECT_FALSE(testing::exists(entry + ".tmp"));

  // Enabling twice is harmless; an entry for another path does not count.
  ASSERT_TRUE(facility->enable().ok());
  EXPECT_EQ(make_os_autostart("/usr/bin/orvane-till")->is_enabled().value_or(true), false);

  ASSERT_TRUE(facility->disable().ok());
  EXPECT_FALSE(testing::exists(entry));
  EXPECT_EQ(facility->is_enabled().value_or(true), false);
  // Disabling when nothing is registered succeeds.
  EXPECT_TRUE(facility->disable().ok());
}

TEST(XdgAutostart, FallsBackToHomeWhenXdgConfigHomeIsUnsetOrRelative) {
  for (const char* xdg_value : {static_cast<const char*>(nullptr), "relative/config"}) {
    testing::TempFolder home;
    ScopedEnv xdg("XDG_CONFIG_HOME", xdg_value);
    ScopedEnv home_env("HOME", home.str().c_str());
    auto facility = make_os_autostart("/usr/bin/orvane-till");
    ASSERT_TRUE(facility->enable().ok());
    EXPECT_TRUE(testing::exists(home.file(".config/autostart/com.orvane.till.desktop")));
    ASSERT_TRUE(facility->disable().ok());
  }
}

TEST(XdgAutostart, AFailedEnableIsAnErrorWithAText) {
  testing::TempFolder config;
  testing::write_bytes(config.file("autostart"), "a file where the folder belongs");
  ScopedEnv xdg("XDG_CONFIG_HOME", config.str().c_str());
  auto enabled = make_os_autostart("/usr/bin/orvane-till")->enable();
  ASSERT_FALSE(enabled.ok());
  EXPECT_FALSE(enabled.error().empty());
}

TEST(XdgAutostart, TheAutostartCommandDrivesTheRealEntry) {
  testing::TempFolder config;
  ScopedEnv xdg("XDG_CONFIG_HOME", config.str().c_str());
  const std::string entry = config.file("autostart/com.orvane.till.desktop");
  auto facility = make_os_autostart("/usr/bin/orvane-till");
  const core::SettingsFolder folder = config.file("com.orvane.till");

  ASSERT_EQ(core::autostart_command(true, *facility, folder).value_or(false), true);
  EXPECT_TRUE(testing::exists(entry));
  ASSERT_EQ(core::autostart_command(false, *facility, folder).value_or(true), false);
  EXPECT_FALSE(testing::exists(entry));
  EXPECT_EQ(core::autostart_command(std::nullopt, *facility, folder).value_or(true), false);
}

TEST(CurrentExecutablePath, IsThisTestProgram) {
  auto path = current_executable_path();
  ASSERT_TRUE(path.ok()) << path.error();
  EXPECT_NE(path->find("orv_unit_device"), std::string::npos) << *path;
}

TEST(DeviceInfoOnLinux, ReadsTheEnvironmentAfreshOnEveryCall) {
  ScopedEnv computer("COMPUTERNAME", "  ");
  ScopedEnv host("HOSTNAME", "till-7");
  EXPECT_EQ(core::info_command("0.1.0")["deviceName"], "till-7");
  EXPECT_EQ(core::info_command("0.1.0")["platform"], "linux");
  {
    // Shells rarely export HOSTNAME: the system's host name names the PC.
    ScopedEnv no_host("HOSTNAME", nullptr);
    utsname system{};
    ASSERT_EQ(::uname(&system), 0);
    ASSERT_NE(std::string(system.nodename), "");
    EXPECT_EQ(core::info_command("0.1.0")["deviceName"], system.nodename);
    EXPECT_EQ(core::current_device_name(), system.nodename);
  }
  ScopedEnv named("COMPUTERNAME", "TILL-8");
  EXPECT_EQ(core::info_command("0.1.0")["deviceName"], "TILL-8");
}

}  // namespace
}  // namespace orv::platform
