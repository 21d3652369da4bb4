// A session bus of the tests' own (a dbus-daemon) and fake services on it
// that answer from a thread of their own while the code under test blocks on
// a call. Qt connects to the session bus once per process, so every test of
// the program shares one daemon: started on first use, made this process's
// session bus, and ended when the program ends.
#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QThread>
#include <csignal>
#include <cstdlib>
#include <sys/types.h>

namespace orv::testing {

class PrivateSessionBus {
 public:
  PrivateSessionBus() = default;
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  static bool available() { return !QStandardPaths::findExecutable("dbus-daemon").isEmpty(); }

  // Makes the shared daemon (started now if need be) the session bus; false
  // when it does not run.
  bool start() { return !daemon_address().isEmpty(); }

  // Offers `object` (exporting its slots) as `service` at `path` until this
  // goes. The object moves to a service thread and must outlive this.
  bool offer(const QString& service, const QString& path, QObject* object) {
    if (!thread_.isRunning()) thread_.start();
    object->moveToThread(&thread_);
    QDBusConnection connection =
        QDBusConnection::connectToBus(QString::fromUtf8(daemon_address()), kName);
    if (!connection.isConnected() || !connection.registerService(service)) return false;
    offered_ = true;
    return connection.registerObject(path, object, QDBusConnection::ExportAllSlots);
  }

  // Withdraws the services (their names go with the connection).
  ~PrivateSessionBus() {
    if (offered_) QDBusConnection::disconnectFromBus(kName);
    thread_.quit();
    thread_.wait(5000);
  }

 private:
  static QByteArray daemon_address() {
    static const QByteArray address = [] {
      auto* daemon = new QProcess();  // lives as long as the program
      daemon->start("dbus-daemon", {"--session", "--nofork", "--print-address"});
      if (!daemon->waitForStarted(5000) || !daemon->waitForReadyRead(5000)) return QByteArray();
      const QByteArray line = daemon->readLine().trimmed();
      static pid_t pid = static_cast<pid_t>(daemon->processId());
      std::atexit([] { ::kill(pid, SIGTERM); });
      qputenv("DBUS_SESSION_BUS_ADDRESS", line);
      return line;
    }();
    return address;
  }

  static inline const QString kName = QStringLiteral("orv-test-services");
  QThread thread_;
  bool offered_ = false;
};

}  // namespace orv::testing
