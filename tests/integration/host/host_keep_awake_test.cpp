// Keep-awake on Linux against a private session bus: refused while nobody
// offers the screen saver service, granted once a screen saver answers.
#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>
#include <mutex>

#include "orv_build_settings.hpp"
#include "platform/system/keep_awake.hpp"

namespace {

class FakeScreenSaver : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
 public:
  std::mutex mutex;
  QStringList calls;

 public slots:
  uint Inhibit(const QString& application, const QString& reason) {
    std::lock_guard lock(mutex);
    calls << application + "|" + reason;
    return 7;
  }
};

TEST(KeepAwake, AsksTheSessionsScreenSaverAndSaysWhyWhenRefused) {
  if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) GTEST_SKIP() << "no dbus-daemon";
  QProcess daemon;
  daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
  ASSERT_TRUE(daemon.waitForStarted(5000));
  ASSERT_TRUE(daemon.waitForReadyRead(5000));
  const QByteArray address = daemon.readLine().trimmed();
  ASSERT_FALSE(address.isEmpty());
  // This process's session bus is the private one; there is no system bus.
  qputenv("DBUS_SESSION_BUS_ADDRESS", address);
  qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/orv-test-bus");

  auto refused = orv::platform::keep_awake();
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().find("screen saver: org.freedesktop.DBus.Error.ServiceUnknown"),
            std::string::npos) << refused.error();
  EXPECT_NE(refused.error().find("no system bus"), std::string::npos) << refused.error();

  // The screen saver answers from a thread of its own while the call blocks.
  QThread thread;
  FakeScreenSaver saver;
  saver.moveToThread(&thread);
  thread.start();
  QDBusConnection service = QDBusConnection::connectToBus(QString::fromUtf8(address), "fake-saver");
  ASSERT_TRUE(service.isConnected());
  ASSERT_TRUE(service.registerService("org.freedesktop.ScreenSaver"));
  ASSERT_TRUE(service.registerObject("/org/freedesktop/ScreenSaver", &saver,
                                     QDBusConnection::ExportAllSlots));

  auto granted = orv::platform::keep_awake();
  EXPECT_TRUE(granted.ok()) << (granted.ok() ? "" : granted.error());
  {
    std::lock_guard lock(saver.mutex);
    const QString product = QString::fromUtf8(orv::build::kProductName.data(),
                                              static_cast<qsizetype>(orv::build::kProductName.size()));
    EXPECT_EQ(saver.calls, QStringList{product + "|the till is in use"});
  }

  service.unregisterObject("/org/freedesktop/ScreenSaver");
  QDBusConnection::disconnectFromBus("fake-saver");
  thread.quit();
  thread.wait(5000);
  daemon.kill();
  daemon.waitForFinished(5000);
}

}  // namespace

#include "host_keep_awake_test.moc"
