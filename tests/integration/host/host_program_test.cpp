// The orvane-till program itself: one instance per user, whatever runtime
// folder a start's environment names. Each copy runs in a network namespace
// of its own, so nothing it does reaches a real network, and with the test's
// own folder in place of /tmp, where the single-instance folder is, so the
// copies meet each other there and nothing else.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>

#include "orv_build_settings.hpp"

namespace {

// `runtime_dir`: the start's XDG_RUNTIME_DIR, none when empty.
QProcessEnvironment program_environment(const QString& home, const QString& runtime_dir) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", home);
  env.remove("XDG_RUNTIME_DIR");
  if (!runtime_dir.isEmpty()) env.insert("XDG_RUNTIME_DIR", runtime_dir);
  env.insert("XDG_DATA_HOME", home + "/data");
  env.insert("XDG_CONFIG_HOME", home + "/config");
  return env;
}

void start_in_own_network(QProcess& process, const QString& home, const QString& temp,
                          const QString& runtime_dir) {
  process.setProcessEnvironment(program_environment(home, runtime_dir));
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // Only the user's single-instance folder is covered, by the one of the same
  // name in `temp`, never all of /tmp, where the program under test may be
  // built.
  const QString name = QString::fromUtf8(orv::build::kAppId.data(), orv::build::kAppId.size()) +
                       "-" + QString::number(::getuid());
  QDir().mkpath(temp + "/" + name);
  QFile::setPermissions(temp + "/" + name,
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  process.start("unshare", {"--net", "--mount", "sh", "-c",
                            "mkdir -p -m 0700 \"$2\" && mount --bind \"$1\" \"$2\" && exec \"$3\"",
                            "sh", temp + "/" + name, "/tmp/" + name,
                            QStringLiteral(ORV_PROGRAM_PATH)});
}

TEST(Program, ASecondStartHandsOverAndEndsWithStatusZero) {
  if (::getuid() != 0 || QStandardPaths::findExecutable("unshare").isEmpty()) {
    GTEST_SKIP() << "needs root and unshare for a network namespace of its own";
  }
  // Beside the program; each copy's single-instance folder is in `temp`.
  QTemporaryDir home(QFileInfo(QStringLiteral(ORV_PROGRAM_PATH)).absolutePath() +
                     "/program-test-XXXXXX");
  ASSERT_TRUE(home.isValid());
  QFile::setPermissions(home.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QString temp = home.path() + "/tmp";
  const QString other_runtime = home.path() + "/other-runtime";
  ASSERT_TRUE(QDir().mkpath(temp));
  ASSERT_TRUE(QDir().mkpath(other_runtime));
  QFile::setPermissions(temp, QFile::Permissions(0x7777));  // as /tmp: everyone's
  const QString socket = temp + "/" +
                         QString::fromUtf8(orv::build::kAppId.data(), orv::build::kAppId.size()) +
                         "-" + QString::number(::getuid()) + "/instance.sock";

  QProcess first;
  start_in_own_network(first, home.path(), temp, home.path());
  ASSERT_TRUE(first.waitForStarted(10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(socket); }, 30000))
      << "the first start never listened";

  const struct {
    const char* name;
    QString runtime_dir;
  } second_starts[] = {
      {"the same environment", home.path()},
      {"another runtime folder", other_runtime},
      {"no runtime folder", QString()},
  };
  for (const auto& c : second_starts) {
    SCOPED_TRACE(c.name);
    QProcess second;
    start_in_own_network(second, home.path(), temp, c.runtime_dir);
    ASSERT_TRUE(second.waitForStarted(10000));
    if (!second.waitForFinished(30000)) {
      second.kill();
      second.waitForFinished(5000);
      ADD_FAILURE() << "the second start never ended: it runs as a till of its own";
      continue;
    }
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    QTest::qWait(500);
    EXPECT_EQ(first.state(), QProcess::Running) << "the running instance ended";
  }

  first.terminate();
  if (!first.waitForFinished(10000)) {
    first.kill();
    first.waitForFinished(5000);
  }
}

}  // namespace
