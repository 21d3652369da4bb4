// The orvane-till program itself: one instance per user. Each copy runs in a
// network namespace of its own, so nothing it does reaches a real network;
// the single-instance socket is a file and is shared all the same.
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

QProcessEnvironment program_environment(const QString& home) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", home);
  env.insert("XDG_RUNTIME_DIR", home);
  env.insert("XDG_DATA_HOME", home + "/data");
  env.insert("XDG_CONFIG_HOME", home + "/config");
  return env;
}

void start_in_own_network(QProcess& process, const QString& home) {
  process.setProcessEnvironment(program_environment(home));
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process.start("unshare", {"--net", QStringLiteral(ORV_PROGRAM_PATH)});
}

TEST(Program, ASecondStartHandsOverAndEndsWithStatusZero) {
  if (::getuid() != 0 || QStandardPaths::findExecutable("unshare").isEmpty()) {
    GTEST_SKIP() << "needs root and unshare for a network namespace of its own";
  }
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  QDir(home.path()).mkpath(".");
  QFile::setPermissions(home.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QString socket = home.path() + "/" + QString::fromUtf8(orv::build::kAppId.data(), orv::build::kAppId.size()) +
                         "-" + QString::number(::getuid()) + ".sock";

  QProcess first;
  start_in_own_network(first, home.path());
  ASSERT_TRUE(first.waitForStarted(10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(socket); }, 30000))
      << "the first start never listened";

  QProcess second;
  start_in_own_network(second, home.path());
  ASSERT_TRUE(second.waitForStarted(10000));
  ASSERT_TRUE(second.waitForFinished(30000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  QTest::qWait(500);
  EXPECT_EQ(first.state(), QProcess::Running) << "the running instance ended";

  first.terminate();
  if (!first.waitForFinished(10000)) {
    first.kill();
    first.waitForFinished(5000);
  }
}

}  // namespace
