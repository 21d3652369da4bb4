#include "host/qt/single_instance.hpp"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QThread>
#include <unistd.h>

namespace orv::host {

namespace {
constexpr const char* kShowRequest = "show\n";
constexpr int kHandOverMs = 5000;
}  // namespace

QString single_instance_base(const QString& app_id) {
  QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (folder.isEmpty() || !QDir(folder).isAbsolute() || !QDir(folder).exists()) {
    folder = QDir::tempPath();
  }
  return QDir(folder).filePath(app_id + "-" + QString::number(::getuid()));
}

SingleInstance::SingleInstance(QString base, QObject* parent)
    : QObject(parent), base_(std::move(base)) {}

SingleInstance::~SingleInstance() { release(); }

orv::core::Result<bool> SingleInstance::claim(std::function<void()> on_second_start) {
  lock_ = std::make_unique<QLockFile>(base_ + ".lock");
  // A lock left by a process that died is taken over (QLockFile checks the pid).
  lock_->setStaleLockTime(0);
  if (!lock_->tryLock(0)) {
    const auto error = lock_->error();
    lock_.reset();
    if (error == QLockFile::LockFailedError) {
      // Whether or not the running instance answered, this one ends: two
      // tills must never run side by side.
      tell_running_instance();
      return false;
    }
    return orv::core::fail("could not take the single-instance lock " + (base_ + ".lock").toStdString());
  }
  on_second_start_ = std::move(on_second_start);
  const QString name = base_ + ".sock";
  QLocalServer::removeServer(name);  // a socket file left by a dead instance
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(name)) {
    const std::string error = server_->errorString().toStdString();
    delete server_;
    server_ = nullptr;
    return orv::core::fail("could not listen for a second start: " + error);
  }
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        if (!socket->canReadLine()) return;
        const QByteArray line = socket->readLine(64);
        if (line == kShowRequest) {
          if (on_second_start_) on_second_start_();
          socket->write("ok\n");
          socket->flush();
        }
        socket->disconnectFromServer();
      });
    }
  });
  return true;
}

bool SingleInstance::tell_running_instance() {
  // The running instance may still be starting and not listen yet: keep
  // trying for a while. Its answer is awaited so that the request is not
  // lost when this process ends.
  const QString name = base_ + ".sock";
  QDeadlineTimer deadline(kHandOverMs);
  while (!deadline.hasExpired()) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (socket.waitForConnected(500)) {
      socket.write(kShowRequest);
      socket.waitForBytesWritten(1000);
      while (!socket.canReadLine() && socket.waitForReadyRead(std::max<qint64>(1, deadline.remainingTime()))) {
      }
      return socket.canReadLine();
    }
    QThread::msleep(100);
  }
  return false;
}

void SingleInstance::release() {
  if (server_) {
    server_->close();
    delete server_;
    server_ = nullptr;
  }
  if (lock_) {
    lock_->unlock();
    lock_.reset();
  }
}

}  // namespace orv::host
