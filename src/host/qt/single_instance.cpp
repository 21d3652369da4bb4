/*
 * Settles through a lock file whether this process is the user's running instance, and carries a
 * show request from a later start to it over a local socket. claim() passes try_lock() and
 * tell_running_instance() to claim_or_hand_over, and opens the socket server only on
 * Claim::Running. Requests are then answered from Qt signals, so they need a running event loop.
 */
#include "host/qt/single_instance.hpp"

#include <QDir>
#include <QLocalSocket>
#include <algorithm>
#include <chrono>

#include "platform/posix/settings/xdg_folders.hpp"

namespace orv::host {

namespace {
constexpr const char* kShowRequest = "show\n";
constexpr int kConnectMs = 500;
}  // namespace

orv::core::Result<QString> single_instance_base(const QString& app_id) {
  auto folder = orv::platform::instance_folder(app_id.toStdString());
  if (!folder) return orv::core::fail(folder.error());
  return QDir(QString::fromStdString(*folder)).filePath(QStringLiteral("instance"));
}

SingleInstance::SingleInstance(QString base, QObject* parent)
    : QObject(parent), base_(std::move(base)) {}

SingleInstance::~SingleInstance() { release(); }

// True when the lock is now held, false when another holder has it, an error for any other
// failure. Unless it is held, lock_ ends up null, so release() has nothing to unlock.
orv::core::Result<bool> SingleInstance::try_lock() {
  const QString lock_path = base_ + ".lock";
  lock_ = std::make_unique<QLockFile>(lock_path);
  // A lock left by a process that died is taken over (QLockFile checks the pid).
  lock_->setStaleLockTime(0);
  if (lock_->tryLock(0)) return true;
  // Read before the reset, which destroys the object that knows it.
  const auto error = lock_->error();
  lock_.reset();
  if (error != QLockFile::LockFailedError) {
    return orv::core::fail("could not take the single-instance lock " + lock_path.toStdString());
  }
  return false;
}

orv::core::Result<Claim> SingleInstance::claim(std::function<void()> on_second_start) {
  auto claimed = claim_or_hand_over(
      [this] { return try_lock(); },
      [this](ClaimDeadline deadline) { return tell_running_instance(deadline); });
  if (!claimed || *claimed != Claim::Running) return claimed;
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
        // The request may arrive in pieces: without a whole line yet, the next readyRead looks
        // again.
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

bool SingleInstance::tell_running_instance(ClaimDeadline deadline) {
  // The answer is awaited so that the request is not lost when this process
  // ends; an instance that closes the connection without one did not take it.
  QLocalSocket socket;
  socket.connectToServer(base_ + ".sock");
  if (!socket.waitForConnected(kConnectMs)) return false;
  socket.write(kShowRequest);
  socket.waitForBytesWritten(kConnectMs);
  const auto left = [deadline] {
    const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // At least 1, because a negative timeout makes Qt wait without end: 300 ms left gives 300, 20
    // ms past the deadline gives 1.
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(1, rest.count()));
  };
  // Ends on a full line, a closed connection or the deadline; the time left is worked out anew for
  // each wait.
  while (!socket.canReadLine() && socket.waitForReadyRead(left())) {
  }
  return socket.canReadLine() && socket.readLine(64) == "ok\n";
}

// The socket goes before the lock: the next holder listens at the same path, and closing later
// could remove its socket file.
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
