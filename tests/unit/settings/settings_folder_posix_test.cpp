#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <pwd.h>
#include <unistd.h>

#include "platform/settings/settings_files.hpp"
#include "support/scoped_env_posix.hpp"

namespace orv::platform {
namespace {

using test::ScopedEnv;

TEST(LinuxSettingsFolder, FollowsTheXdgConfigurationFolder) {
  const passwd* account = ::getpwuid(::getuid());
  ASSERT_NE(account, nullptr);
  const std::string account_home = account->pw_dir;
  const struct {
    const char* name;
    const char* xdg;
    const char* home;
    std::string expected;
  } cases[] = {
      {"XDG_CONFIG_HOME set", "/srv/config", "/home/till", "/srv/config/com.orvane.till"},
      {"XDG_CONFIG_HOME with a final slash", "/srv/config/", "/home/till", "/srv/config/com.orvane.till"},
      {"XDG_CONFIG_HOME unset", nullptr, "/home/till", "/home/till/.config/com.orvane.till"},
      {"XDG_CONFIG_HOME empty", "", "/home/till", "/home/till/.config/com.orvane.till"},
      {"XDG_CONFIG_HOME relative is ignored", "config", "/home/till", "/home/till/.config/com.orvane.till"},
      {"HOME unset: the account's home", nullptr, nullptr, account_home + "/.config/com.orvane.till"},
  };
  for (const auto& c : cases) {
    ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    auto folder = app_settings_dir();
    ASSERT_TRUE(folder.ok()) << c.name << ": " << folder.error();
    EXPECT_EQ(*folder, c.expected) << c.name;
  }
}

TEST(LinuxPaths, JoinAndSplit) {
  EXPECT_EQ(join_path("/a/b", "c.json"), "/a/b/c.json");
  EXPECT_EQ(join_path("/a/b/", "c.json"), "/a/b/c.json");
  EXPECT_EQ(parent_folder("/a/b/c.json"), "/a/b");
  EXPECT_EQ(parent_folder("/c.json"), "/");
  EXPECT_EQ(parent_folder("c.json"), "");
}

}  // namespace
}  // namespace orv::platform
