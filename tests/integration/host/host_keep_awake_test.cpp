// Keep-awake on Linux against a private session bus: refused while nobody
// offers the screen saver service, granted once a screen saver answers.
#include <gtest/gtest.h>
#include <mutex>

#include "host/qt/keep_awake_dbus.hpp"
#include "orv_build_settings.hpp"
#include "private_session_bus.hpp"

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
  if (!orv::testing::PrivateSessionBus::available()) GTEST_SKIP() << "no dbus-daemon";
  FakeScreenSaver saver;  // outlives the bus that offers it
  orv::testing::PrivateSessionBus bus;
  ASSERT_TRUE(bus.start());
  // This process's session bus is the private one; there is no system bus.
  qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/orv-test-bus");

  auto refused = orv::host::keep_awake_through_dbus();
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().find("screen saver: org.freedesktop.DBus.Error.ServiceUnknown"),
            std::string::npos) << refused.error();
  EXPECT_NE(refused.error().find("no system bus"), std::string::npos) << refused.error();

  ASSERT_TRUE(bus.offer("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", &saver));

  auto granted = orv::host::keep_awake_through_dbus();
  EXPECT_TRUE(granted.ok()) << (granted.ok() ? "" : granted.error());
  {
    std::lock_guard lock(saver.mutex);
    const QString product = QString::fromUtf8(orv::build::kProductName.data(),
                                              static_cast<qsizetype>(orv::build::kProductName.size()));
    EXPECT_EQ(saver.calls, QStringList{product + "|the till is in use"});
  }
}

}  // namespace

#include "host_keep_awake_test.moc"
