// The desktop session's idle time on Linux: GNOME's idle monitor on a private
// session bus, and the screen saver extension of a private X server.
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

#include "host/qt/session_idle_readers.hpp"
#include "private_session_bus.hpp"

namespace {

class FakeIdleMonitor : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.gnome.Mutter.IdleMonitor")
 public:
  std::atomic<qulonglong> idle_ms{0};

 public slots:
  qulonglong GetIdletime() { return idle_ms.load(); }
};

TEST(SessionIdleTime, ComesFromTheSessionsIdleMonitorWhenOneAnswers) {
  if (!orv::testing::PrivateSessionBus::available()) GTEST_SKIP() << "no dbus-daemon";
  FakeIdleMonitor monitor;  // outlives the bus that offers it
  orv::testing::PrivateSessionBus bus;
  ASSERT_TRUE(bus.start());
  const auto reader = orv::host::mutter_idle_reader();

  EXPECT_EQ(reader.idle_ms(), std::nullopt) << "nobody offers the idle monitor yet";

  monitor.idle_ms = 7'200'123;  // two hours and a bit, in milliseconds
  ASSERT_TRUE(bus.offer("org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core", &monitor));
  EXPECT_EQ(reader.idle_ms(), std::optional<std::uint64_t>(7'200'123));
}

TEST(SessionIdleTime, ComesFromTheXServerOnceThereIsOne) {
  if (QStandardPaths::findExecutable("Xvfb").isEmpty()) GTEST_SKIP() << "no Xvfb";
  const QByteArray saved = qgetenv("DISPLAY");
  // A display number of this run's own.
  const int number = 700 + ::getpid() % 200;
  const QByteArray display = ":" + QByteArray::number(number);
  qputenv("DISPLAY", display);
  const auto reader = orv::host::x11_idle_reader();
  EXPECT_EQ(reader.idle_ms(), std::nullopt) << "no X server runs on " << display.constData();

  QProcess server;
  // -noreset: the server would start afresh (its idle time too) each time its
  // last client, here the reader's short connection, goes.
  server.start("Xvfb", {QString::fromLatin1(display), "-nolisten", "tcp", "-noreset"});
  ASSERT_TRUE(server.waitForStarted(5000));
  const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(socket); }, 10000));
  QTest::qWait(300);
  const auto first = reader.idle_ms();
  ASSERT_TRUE(first.has_value()) << "the reader did not ask again once the X server ran";
  QTest::qWait(600);
  const auto later = reader.idle_ms();
  ASSERT_TRUE(later.has_value());
  EXPECT_GE(*later, *first + 500) << "nobody touched the X server: its idle time grows";

  server.terminate();
  server.waitForFinished(5000);
  EXPECT_EQ(reader.idle_ms(), std::nullopt) << "the X server has gone";
  if (saved.isNull()) {
    qunsetenv("DISPLAY");
  } else {
    qputenv("DISPLAY", saved);
  }
}

}  // namespace

#include "host_idle_test.moc"
