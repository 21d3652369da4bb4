// One running instance per user: the first start holds a lock file and
// listens on a local socket, both found from the application and the user; a
// second start finds the lock taken, tells the running one over the socket,
// and ends. An instance that is ending lets go of both first, so a start
// during its end becomes the running instance.
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "core/util/result.hpp"
#include "host/common/instance_claim.hpp"

namespace orv::host {

// The lock's and the socket's path without their endings: in the folder of
// the user's own that the app id and the user id name (never one the
// environment names, so that every start of the user finds it).
orv::core::Result<QString> single_instance_base(const QString& app_id);

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  explicit SingleInstance(QString base, QObject* parent = nullptr);
  ~SingleInstance() override;

  // Running: `on_second_start` runs (on this thread) for every later start.
  // Otherwise this process should end; two tills never run side by side.
  // Waits a few seconds at most. An error when the lock cannot be made.
  orv::core::Result<Claim> claim(std::function<void()> on_second_start);

  // Lets the next process become the running instance: stops answering
  // second starts and frees the lock. Safe to call again.
  void release();

 private:
  orv::core::Result<bool> try_lock();
  bool tell_running_instance(ClaimDeadline deadline);

  QString base_;
  std::unique_ptr<QLockFile> lock_;
  QLocalServer* server_ = nullptr;
  std::function<void()> on_second_start_;
};

}  // namespace orv::host
