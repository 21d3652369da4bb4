// Where the Qt host keeps the user's files: the settings and the log where a
// till has always kept them, the single-instance lock in a folder of the
// user's own that no environment moves and nobody else can reach, and the
// same answers the platform layer gives the rest of the program.
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/qt/qt_host.hpp"
#include "host/qt/single_instance.hpp"
#include "platform/settings/settings_files.hpp"
#include "support/scoped_env_posix.hpp"

namespace orv::host {
namespace {

using orv::testing::ScopedEnv;

TEST(HostUserFolders, SettingsLogAndLockGoWhereTheUserExpects) {
  QTemporaryDir scratch;
  ASSERT_TRUE(scratch.isValid());
  const std::string root = scratch.path().toStdString();
  const passwd* account = ::getpwuid(::getuid());
  ASSERT_NE(account, nullptr);
  const std::string account_home = account->pw_dir;
  const std::string own_lock_base =
      "/tmp/com.orvane.till-" + std::to_string(::getuid()) + "/instance";
  QDir().mkpath(QString::fromStdString(root + "/run"));

  const struct {
    const char* name;
    const char* home;
    bool xdg;  // every XDG variable set to a folder in the scratch folder, or all unset
    std::string settings;
    std::string logs;
    std::string lock_base;
  } cases[] = {
      {"a session with every XDG folder", "/home/till", true, root + "/config/com.orvane.till",
       root + "/data/com.orvane.till/logs", own_lock_base},
      {"a bare session: the home's folders", "/home/till", false,
       "/home/till/.config/com.orvane.till", "/home/till/.local/share/com.orvane.till/logs",
       own_lock_base},
      {"no HOME: the account's home", nullptr, false, account_home + "/.config/com.orvane.till",
       account_home + "/.local/share/com.orvane.till/logs", own_lock_base},
  };
  QtHost host(default_host_config());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string config_home = root + "/config", data_home = root + "/data",
                      runtime_dir = root + "/run";
    ScopedEnv home("HOME", c.home);
    ScopedEnv config("XDG_CONFIG_HOME", c.xdg ? config_home.c_str() : nullptr);
    ScopedEnv data("XDG_DATA_HOME", c.xdg ? data_home.c_str() : nullptr);
    ScopedEnv runtime("XDG_RUNTIME_DIR", c.xdg ? runtime_dir.c_str() : nullptr);
    ScopedEnv temp("TMPDIR", root.c_str());

    auto settings = host.app_data_dir();
    ASSERT_TRUE(settings.ok()) << settings.error();
    EXPECT_EQ(*settings, c.settings);
    auto platform_settings = orv::platform::app_settings_dir();
    ASSERT_TRUE(platform_settings.ok()) << platform_settings.error();
    EXPECT_EQ(*platform_settings, *settings);
    auto logs = host.app_log_dir();
    ASSERT_TRUE(logs.ok()) << logs.error();
    EXPECT_EQ(*logs, c.logs);

    auto lock_base = single_instance_base(QStringLiteral("com.orvane.till"));
    ASSERT_TRUE(lock_base.ok()) << lock_base.error();
    EXPECT_EQ(lock_base->toStdString(), c.lock_base);
    struct stat folder {};
    ASSERT_EQ(::stat(QFileInfo(*lock_base).path().toLocal8Bit().constData(), &folder), 0);
    EXPECT_EQ(folder.st_uid, ::getuid());
    EXPECT_EQ(folder.st_mode & 0777, 0700u) << "others can reach the lock";
  }
}

}  // namespace
}  // namespace orv::host
