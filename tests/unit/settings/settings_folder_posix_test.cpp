#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/settings/xdg_folders.hpp"
#include "platform/settings/settings_files.hpp"
#include "support/scoped_env_posix.hpp"
#include "support/temp_folder.hpp"

namespace orv::platform {
namespace {

using testing::ScopedEnv;
using testing::TempFolder;

TEST(LinuxSettingsFolder, FollowsTheXdgBaseDirectories) {
  const passwd* account = ::getpwuid(::getuid());
  ASSERT_NE(account, nullptr);
  const std::string account_home = account->pw_dir;
  const struct {
    const char* name;
    const char* xdg_config;
    const char* xdg_data;
    const char* home;
    std::string config;
    std::string data;
  } cases[] = {
      {"both set", "/srv/config", "/srv/data", "/home/till", "/srv/config/com.orvane.till",
       "/srv/data/com.orvane.till"},
      {"with a final slash", "/srv/config/", "/srv/data/", "/home/till",
       "/srv/config/com.orvane.till", "/srv/data/com.orvane.till"},
      {"unset", nullptr, nullptr, "/home/till", "/home/till/.config/com.orvane.till",
       "/home/till/.local/share/com.orvane.till"},
      {"empty", "", "", "/home/till", "/home/till/.config/com.orvane.till",
       "/home/till/.local/share/com.orvane.till"},
      {"relative ones are ignored", "config", "data", "/home/till",
       "/home/till/.config/com.orvane.till", "/home/till/.local/share/com.orvane.till"},
      {"HOME unset: the account's home", nullptr, nullptr, nullptr,
       account_home + "/.config/com.orvane.till", account_home + "/.local/share/com.orvane.till"},
      {"HOME relative: the account's home", nullptr, nullptr, "till",
       account_home + "/.config/com.orvane.till", account_home + "/.local/share/com.orvane.till"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv config("XDG_CONFIG_HOME", c.xdg_config);
    ScopedEnv data("XDG_DATA_HOME", c.xdg_data);
    ScopedEnv home("HOME", c.home);
    auto settings = app_settings_dir();
    ASSERT_TRUE(settings.ok()) << settings.error();
    EXPECT_EQ(*settings, c.config);
    auto config_dir = xdg_config_dir("com.orvane.till");
    ASSERT_TRUE(config_dir.ok()) << config_dir.error();
    EXPECT_EQ(*config_dir, c.config);
    auto data_dir = xdg_data_dir("com.orvane.till");
    ASSERT_TRUE(data_dir.ok()) << data_dir.error();
    EXPECT_EQ(*data_dir, c.data);
  }
}

std::string own_runtime_folder_name() {
  const passwd* account = ::getpwuid(::getuid());
  return "runtime-" + (account != nullptr ? std::string(account->pw_name) : std::to_string(::getuid()));
}

// What the temporary folder holds before the runtime folder is asked for.
enum class Found { Nothing, OurOpenFolder, LinkToOurFolder, SomeoneElsesFolder };

TEST(LinuxRuntimeFolder, IsTheSessionsOrAPrivateOneOfTheUsersOwn) {
  TempFolder session;
  const std::string session_path = session.str();
  const std::string missing = session.file("gone");
  const struct {
    const char* name;
    const char* xdg_runtime;
    Found found;
    bool from_session;
    std::optional<std::string> error;  // none: the folder is used
  } cases[] = {
      {"set and there", session_path.c_str(), Found::Nothing, true, std::nullopt},
      {"unset", nullptr, Found::Nothing, false, std::nullopt},
      {"empty", "", Found::Nothing, false, std::nullopt},
      {"relative", "run/user", Found::Nothing, false, std::nullopt},
      {"set to a missing folder", missing.c_str(), Found::Nothing, false, std::nullopt},
      {"ours but open to others: made private", nullptr, Found::OurOpenFolder, false, std::nullopt},
      {"a link planted in its place", nullptr, Found::LinkToOurFolder, false,
       std::string("is not a folder")},
      {"a folder of another user's", nullptr, Found::SomeoneElsesFolder, false,
       std::string("belongs to another user")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    const std::string fallback = temp.file(own_runtime_folder_name());
    if (c.found == Found::OurOpenFolder || c.found == Found::SomeoneElsesFolder) {
      ASSERT_EQ(::mkdir(fallback.c_str(), 0777), 0);
      ASSERT_EQ(::chmod(fallback.c_str(), 0777), 0);
    }
    if (c.found == Found::SomeoneElsesFolder) {
      // Only the superuser can give a folder away.
      if (::getuid() != 0 || ::chown(fallback.c_str(), 4242, 4242) != 0) continue;
    }
    if (c.found == Found::LinkToOurFolder) {
      ASSERT_EQ(::symlink(session_path.c_str(), fallback.c_str()), 0);
    }
    ScopedEnv runtime("XDG_RUNTIME_DIR", c.xdg_runtime);
    ScopedEnv tmpdir("TMPDIR", temp.str().c_str());

    auto folder = xdg_runtime_dir();
    if (c.error) {
      ASSERT_FALSE(folder.ok()) << *folder;
      EXPECT_EQ(folder.error(), "the runtime folder " + fallback + " " + *c.error);
      continue;
    }
    ASSERT_TRUE(folder.ok()) << folder.error();
    if (c.from_session) {
      EXPECT_EQ(*folder, session_path);
      continue;
    }
    EXPECT_EQ(*folder, fallback);
    struct stat info {};
    ASSERT_EQ(::lstat(fallback.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_uid, ::getuid());
    EXPECT_EQ(info.st_mode & 0777, 0700u);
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
