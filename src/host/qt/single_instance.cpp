#include "host/qt/single_instance.hpp"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QThread>
#include <unistd.h>

#include "platform/posix/settings/xdg_folders.hpp"

namespace orv::host {

namespace {
constexpr const char* kShowRequest = "show\n";
// How long a start keeps asking the running instance, or waiting for its lock.
constexpr int kClaimMs = 10000;
constexpr int kConnectMs = 500;
constexpr int kRetryPauseMs = 100;
}  // namespace

orv::core::Result<QString> single_instance_base(const QString& app_id) {
  auto folder = orv::platform::xdg_runtime_dir();
  if (!folder) return orv::core::fail(folder.error());
  return QDir(QString::fromStdString(*folder)).filePath(app_id + "-" + QString::number(::getuid()));
}

SingleInstance::SingleInstance(QString base, QObject* parent)
    : QObject(parent), base_(std::move(base)) {}

SingleInstance::~SingleInstance() { release(); }

orv::core::Result<Claim> SingleInstance::claim(std::function<void()> on_second_start) {
  const QString lock_path = base_ + ".lock";
  // A running instance that does not answer is starting (not listening yet)
  // or ending (it let go of its socket and is about to let go of the lock):
  // ask again, and try the lock again, until one of the two works.
  QDeadlineTimer deadline(kClaimMs);
  for (;;) {
    lock_ = std::make_unique<QLockFile>(lock_path);
    // A lock left by a process that died is taken over (QLockFile checks the pid).
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) break;
    const auto error = lock_->error();
    lock_.reset();
    if (error != QLockFile::LockFailedError) {
      return orv::core::fail("could not take the single-instance lock " + lock_path.toStdString());
    }
    if (tell_running_instance(deadline)) return Claim::HandedOver;
    if (deadline.hasExpired()) return Claim::HeldWithoutAnswer;
    QThread::msleep(kRetryPauseMs);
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
  return Claim::Running;
}

bool SingleInstance::tell_running_instance(const QDeadlineTimer& deadline) {
  // The answer is awaited so that the request is not lost when this process
  // ends; an instance that closes the connection without one did not take it.
  QLocalSocket socket;
  socket.connectToServer(base_ + ".sock");
  if (!socket.waitForConnected(kConnectMs)) return false;
  socket.write(kShowRequest);
  socket.waitForBytesWritten(kConnectMs);
  while (!socket.canReadLine() &&
         socket.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) {
  }
  return socket.canReadLine() && socket.readLine(64) == "ok\n";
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
