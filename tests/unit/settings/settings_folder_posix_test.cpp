/*
 * Checks where the settings, the data and the single-instance folder are placed on Linux. The
 * settings and data folders follow the XDG variables, then HOME, then the account's home from the
 * user database. The instance folder ignores the environment and must end up as a private
 * directory owned by the user, or as an error. Each round sets the variables before it makes the
 * call, since the results depend on them. The path helpers that join and split names are checked
 * at the end.
 */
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
  // Copied into a string because getpwuid returns storage that a later call may overwrite.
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
    // A null value stands for an unset variable and "" for one that is set but empty; both must
    // lead to the same fallback. The three objects last for one round.
    ScopedEnv config("XDG_CONFIG_HOME", c.xdg_config);
    ScopedEnv data("XDG_DATA_HOME", c.xdg_data);
    ScopedEnv home("HOME", c.home);
    auto settings = app_settings_dir();
    ASSERT_TRUE(settings.ok()) << settings.error();
    EXPECT_EQ(*settings, c.config);
    // The general lookup with the same id must agree with app_settings_dir, or the two would point
    // at different folders.
    auto config_dir = xdg_config_dir("com.orvane.till");
    ASSERT_TRUE(config_dir.ok()) << config_dir.error();
    EXPECT_EQ(*config_dir, c.config);
    auto data_dir = xdg_data_dir("com.orvane.till");
    ASSERT_TRUE(data_dir.ok()) << data_dir.error();
    EXPECT_EQ(*data_dir, c.data);
  }
}

// What the temporary folder holds before the instance folder is asked for.
enum class Found { Nothing, OurOpenFolder, LinkToOurFolder, SomeoneElsesFolder };

TEST(LinuxInstanceFolder, IsAPrivateOneOfTheUsersOwnWhateverTheEnvironmentSays) {
  TempFolder elsewhere;
  // The table keeps pointers into this string, so it has to outlive the loop.
  const std::string elsewhere_path = elsewhere.str();
  const struct {
    const char* name;
    const char* xdg_runtime;  // what the session (or ssh, cron, a service) says
    const char* tmpdir;
    Found found;
    std::optional<std::string> error;  // none: the folder is used
  } cases[] = {
      {"a desktop session's runtime folder", elsewhere_path.c_str(), nullptr, Found::Nothing,
       std::nullopt},
      {"no runtime folder at all", nullptr, nullptr, Found::Nothing, std::nullopt},
      {"another temporary folder", nullptr, elsewhere_path.c_str(), Found::Nothing, std::nullopt},
      {"ours but open to others: made private", nullptr, nullptr, Found::OurOpenFolder,
       std::nullopt},
      {"a link planted in its place", nullptr, nullptr, Found::LinkToOurFolder,
       std::string("is not a folder")},
      {"a folder of another user's", nullptr, nullptr, Found::SomeoneElsesFolder,
       std::string("belongs to another user")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    const std::string expected = temp.file("com.orvane.till-" + std::to_string(::getuid()));
    if (c.found == Found::OurOpenFolder || c.found == Found::SomeoneElsesFolder) {
      ASSERT_EQ(::mkdir(expected.c_str(), 0777), 0);
      // mkdir's mode is reduced by the umask; chmod makes the folder open to others whatever the
      // umask is.
      ASSERT_EQ(::chmod(expected.c_str(), 0777), 0);
    }
    if (c.found == Found::SomeoneElsesFolder) {
      // Only the superuser can give a folder away.
      if (::getuid() != 0 || ::chown(expected.c_str(), 4242, 4242) != 0) continue;
    }
    if (c.found == Found::LinkToOurFolder) {
      // The link leads to a folder the user does own, so a check that followed links would accept
      // it.
      ASSERT_EQ(::symlink(elsewhere_path.c_str(), expected.c_str()), 0);
    }
    // Some cases point these at the other folder; the expected path stays inside temp all the
    // same.
    ScopedEnv runtime("XDG_RUNTIME_DIR", c.xdg_runtime);
    ScopedEnv tmpdir("TMPDIR", c.tmpdir);

    auto folder = instance_folder("com.orvane.till", temp.str());
    if (c.error) {
      ASSERT_FALSE(folder.ok()) << *folder;
      EXPECT_EQ(folder.error(), "the single-instance folder " + expected + " " + *c.error);
      continue;
    }
    ASSERT_TRUE(folder.ok()) << folder.error();
    EXPECT_EQ(*folder, expected);
    struct stat info {};
    // lstat looks at the entry itself, so a link couldn't pass as the folder it leads to.
    ASSERT_EQ(::lstat(expected.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_uid, ::getuid());
    // The mask drops the file type bits and leaves the permissions: everything for the owner,
    // nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
  }
}

TEST(LinuxInstanceFolder, LivesInTheSystemsTemporaryFolder) {
  // The process id keeps this folder apart from those of other test runs, as it is made in the
  // shared /tmp.
  const std::string app_id = "com.orvane.till.folder-test-" + std::to_string(::getpid());
  // If TMPDIR were followed, the path would begin with /nonexistent and the comparison below would
  // fail.
  ScopedEnv tmpdir("TMPDIR", "/nonexistent");
  auto folder = instance_folder(app_id);
  ASSERT_TRUE(folder.ok()) << folder.error();
  EXPECT_EQ(*folder, "/tmp/" + app_id + "-" + std::to_string(::getuid()));
  ::rmdir(folder->c_str());
}

TEST(LinuxPaths, JoinAndSplit) {
  // One slash joins the parts whether or not the folder ends with one. A file directly under the
  // root has "/" as its parent, and a bare name has an empty one.
  EXPECT_EQ(join_path("/a/b", "c.json"), "/a/b/c.json");
  EXPECT_EQ(join_path("/a/b/", "c.json"), "/a/b/c.json");
  EXPECT_EQ(parent_folder("/a/b/c.json"), "/a/b");
  EXPECT_EQ(parent_folder("/c.json"), "/");
  EXPECT_EQ(parent_folder("c.json"), "");
}

}  // namespace
}  // namespace orv::platform
