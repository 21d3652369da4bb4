/*
 * Exercises the Linux autostart facility on real files, with XDG_CONFIG_HOME or HOME pointed at a
 * temporary folder so that the user's own entries stay untouched. Enabling writes a desktop entry
 * under autostart, disabling removes it, and is_enabled reads it back and compares it with the
 * facility's path. Later tests run the autostart command through this facility and check how the
 * device name follows the environment. The variables have to be set before the facility is used.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>

#include <cstdlib>
#include <optional>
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

  // The fallback is the opposite of the expected value here and below, so an error result fails
  // the check too.
  ASSERT_EQ(facility->is_enabled().value_or(true), false);
  ASSERT_TRUE(facility->enable().ok());
  EXPECT_EQ(testing::read_bytes(entry),
            "[Desktop Entry]\nType=Application\nName=Orvane Till\nExec=\"/opt/Orvane Till/orvane-till\"\n"
            "TryExec=/opt/Orvane Till/orvane-till\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
  EXPECT_EQ(facility->is_enabled().value_or(false), true);
  // No temporary file may be left beside the entry after a write.
  EXPECT_FALSE(testing::exists(entry + ".tmp"));

  // Enabling twice is harmless; an entry for another path does not count.
  ASSERT_TRUE(facility->enable().ok());
  // The entry on disk still names the first path, so a facility for another program reports itself
  // as not enabled.
  EXPECT_EQ(make_os_autostart("/usr/bin/orvane-till")->is_enabled().value_or(true), false);

  ASSERT_TRUE(facility->disable().ok());
  EXPECT_FALSE(testing::exists(entry));
  EXPECT_EQ(facility->is_enabled().value_or(true), false);
  // Disabling when nothing is registered succeeds.
  EXPECT_TRUE(facility->disable().ok());
}

// What a rewrite would change: the replacing rename gives a new inode, and the
// modification time is set back to a fixed old one before each enable.
struct FileStamp {
  ino_t inode = 0;
  time_t modified = 0;
  // Equal only if both inode and time match, so either kind of rewrite, by replacement or in
  // place, shows as a difference.
  bool operator==(const FileStamp&) const = default;
};

FileStamp stamp_of(const std::string& path) {
  struct stat info {};
  // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that returns
  // a value.
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return {info.st_ino, info.st_mtim.tv_sec};
}

void age_file(const std::string& path) {
  // Sets access and modification time. Stamps hold whole seconds, so without the old time a
  // rewrite within the same second could go unnoticed.
  const timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old_times, 0), 0) << path;
}

TEST(XdgAutostart, EnableLeavesAnEntryThatAlreadySaysTheSameAlone) {
  testing::TempFolder config;
  ScopedEnv xdg("XDG_CONFIG_HOME", config.str().c_str());
  const std::string entry = config.file("autostart/com.orvane.till.desktop");
  auto facility = make_os_autostart("/usr/bin/orvane-till");
  ASSERT_TRUE(facility->enable().ok());
  // Taken from the first enable, so every case is compared with what the facility itself writes.
  const std::string expected = testing::read_bytes(entry);

  struct Case {
    const char* name;
    std::optional<std::string> replaced_by;  // nullopt: left as enable wrote it
    bool rewritten;
  };
  const Case cases[] = {
      {"unchanged", std::nullopt, false},
      {"another program's path", "[Desktop Entry]\nType=Application\nExec=/usr/bin/other\n", true},
      {"one byte more", expected + "\n", true},
      {"empty", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.replaced_by) testing::write_bytes(entry, *c.replaced_by);
    // Has to follow write_bytes, which would set a fresh modification time, and come before the
    // stamp is taken.
    age_file(entry);
    const FileStamp before = stamp_of(entry);
    ASSERT_TRUE(facility->enable().ok());
    EXPECT_EQ(testing::read_bytes(entry), expected);
    // For "one byte more" the extra line break must make enable write the file again, so the
    // stamps differ; for "unchanged" they must be equal.
    EXPECT_EQ(stamp_of(entry) == before, !c.rewritten);
    EXPECT_FALSE(testing::exists(entry + ".tmp"));
  }

  // A missing entry is written again.
  ASSERT_TRUE(facility->disable().ok());
  ASSERT_TRUE(facility->enable().ok());
  EXPECT_EQ(testing::read_bytes(entry), expected);
}

TEST(XdgAutostart, FallsBackToHomeWhenXdgConfigHomeIsUnsetOrRelative) {
  // nullptr stands for an unset variable. The cast gives both list elements the same type, which
  // the loop needs to deduce one.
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
  // A plain file named autostart blocks the folder the entry would go into, so enable cannot
  // succeed.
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
  // The settings sit beside the autostart folder in the same temporary folder, so the saved choice
  // and the entry can be checked separately.
  const core::SettingsFolder folder = config.file("com.orvane.till");

  ASSERT_EQ(core::autostart_command(true, *facility, folder).value_or(false), true);
  EXPECT_TRUE(testing::exists(entry));
  ASSERT_EQ(core::autostart_command(false, *facility, folder).value_or(true), false);
  EXPECT_FALSE(testing::exists(entry));
  // With no choice given, the command replies with the false saved by the call before.
  EXPECT_EQ(core::autostart_command(std::nullopt, *facility, folder).value_or(true), false);
}

TEST(CurrentExecutablePath, IsThisTestProgram) {
  auto path = current_executable_path();
  ASSERT_TRUE(path.ok()) << path.error();
  // Looks only for the test program's name, since the folder depends on where it was built.
  EXPECT_NE(path->find("orv_unit_device"), std::string::npos) << *path;
}

TEST(DeviceInfoOnLinux, ReadsTheEnvironmentAfreshOnEveryCall) {
  // A blank COMPUTERNAME is passed over, so HOSTNAME decides.
  ScopedEnv computer("COMPUTERNAME", "  ");
  ScopedEnv host("HOSTNAME", "till-7");
  EXPECT_EQ(core::info_command("0.1.0")["deviceName"], "till-7");
  EXPECT_EQ(core::info_command("0.1.0")["platform"], "linux");
  {
    // Shells rarely export HOSTNAME: the system's host name names the PC.
    ScopedEnv no_host("HOSTNAME", nullptr);
    utsname system{};
    ASSERT_EQ(::uname(&system), 0);
    // An empty host name would make the device name fall back to the fixed text, and the
    // comparisons below would not hold.
    ASSERT_NE(std::string(system.nodename), "");
    EXPECT_EQ(core::info_command("0.1.0")["deviceName"], system.nodename);
    EXPECT_EQ(core::current_device_name(), system.nodename);
  }
  // Changes the variable within the same process: a name remembered from an earlier call would
  // still be the old one.
  ScopedEnv named("COMPUTERNAME", "TILL-8");
  EXPECT_EQ(core::info_command("0.1.0")["deviceName"], "TILL-8");
}

}  // namespace
}  // namespace orv::platform
