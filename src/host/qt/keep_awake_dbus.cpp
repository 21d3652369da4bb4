// Keep-awake on a Linux desktop: ask the session's screen saver to inhibit
// idleness (this also keeps the display on), and logind to hold off idle
// sleep. Either one is enough; the requests live as long as the process (the
// session bus connection, and logind's file descriptor, stay open).
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QString>
#include <string>

#include "host/qt/keep_awake_dbus.hpp"
#include "orv_build_settings.hpp"

namespace orv::host {

namespace {

constexpr int kCallTimeoutMs = 3000;

std::string reply_error(const QDBusMessage& reply) {
  return (reply.errorName() + ": " + reply.errorMessage()).toStdString();
}

}  // namespace

core::Status keep_awake_through_dbus() {
  const QString who = QString::fromUtf8(build::kProductName.data(),
                                        static_cast<qsizetype>(build::kProductName.size()));
  const QString why = QStringLiteral("the till is in use");
  std::string errors;

  QDBusConnection session = QDBusConnection::sessionBus();
  if (session.isConnected()) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("Inhibit"));
    call << who << why;
    const QDBusMessage reply = session.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage) return core::success();
    errors = "screen saver: " + reply_error(reply);
  } else {
    errors = "no session bus";
  }

  QDBusConnection system = QDBusConnection::systemBus();
  if (system.isConnected()) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    call << QStringLiteral("idle:sleep") << who << why << QStringLiteral("block");
    const QDBusMessage reply = system.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
      // The inhibition lasts while this descriptor is open: keep it for good.
      static QDBusUnixFileDescriptor held;
      held = qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().first());
      return core::success();
    }
    errors += "; logind: " + reply_error(reply);
  } else {
    errors += "; no system bus";
  }
  return core::fail(errors);
}

}  // namespace orv::host
