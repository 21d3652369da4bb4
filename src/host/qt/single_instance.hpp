// One running instance per user: the first start holds a lock file and
// listens on a local socket named after the application and the user; a
// second start finds the lock taken, tells the running one over the socket,
// and ends.
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "core/util/result.hpp"

namespace orv::host {

// The folder holding the lock and the socket: $XDG_RUNTIME_DIR when set,
// otherwise the temporary folder; the names carry the app id and the user id.
QString single_instance_base(const QString& app_id);

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  explicit SingleInstance(QString base, QObject* parent = nullptr);
  ~SingleInstance() override;

  // true: this process is the running instance and `on_second_start` runs
  // (on this thread) for every later start. false: another instance runs and
  // has been told; this process should end.
  orv::core::Result<bool> claim(std::function<void()> on_second_start);

  // Lets the next process become the running instance (used by restart).
  void release();

 private:
  bool tell_running_instance();

  QString base_;
  std::unique_ptr<QLockFile> lock_;
  QLocalServer* server_ = nullptr;
  std::function<void()> on_second_start_;
};

}  // namespace orv::host
