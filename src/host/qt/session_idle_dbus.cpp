// The session's idle time from GNOME's idle monitor, over the session bus.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariant>

#include "host/qt/session_idle_readers.hpp"

namespace orv::host {

namespace {
// The update service asks from a background thread; a session bus that is
// slow to answer must not hold it long.
constexpr int kCallTimeoutMs = 1000;
}  // namespace

orv::core::SessionIdleReader mutter_idle_reader() {
  return {"the session's idle monitor (org.gnome.Mutter.IdleMonitor)",
          []() -> std::optional<std::uint64_t> {
            QDBusConnection session = QDBusConnection::sessionBus();
            if (!session.isConnected()) return std::nullopt;
            const QDBusMessage call = QDBusMessage::createMethodCall(
                QStringLiteral("org.gnome.Mutter.IdleMonitor"),
                QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"),
                QStringLiteral("org.gnome.Mutter.IdleMonitor"), QStringLiteral("GetIdletime"));
            const QDBusMessage reply = session.call(call, QDBus::Block, kCallTimeoutMs);
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1) {
              return std::nullopt;
            }
            const QVariant value = reply.arguments().first();
            if (value.metaType().id() != QMetaType::ULongLong) return std::nullopt;
            return value.toULongLong();
          }};
}

}  // namespace orv::host
