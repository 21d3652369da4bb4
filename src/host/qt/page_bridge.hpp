// The host end of the invoke function on Qt: the object the page reaches over
// the web channel. Each call goes through the page call gate with the page's
// top-level URL. An answer given before the call returns (orv_alive, every
// refusal, every command answered on the UI thread at once) goes back as the
// call's own return value, which the channel sends to the page anyway, so
// such a call costs one message back instead of a signal and an empty
// return; any other answer goes back later as the reply signal.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <string>

#include "core/host/host.hpp"
#include "host/common/access_list.hpp"
#include "host/common/page_call_gate.hpp"

class QWebEnginePage;

namespace orv::host {

class PageBridge : public QObject {
  Q_OBJECT
 public:
  PageBridge(std::string window_label, QWebEnginePage* page, const AccessList* access,
             CommandHandler handler, QObject* parent = nullptr);

  // Answers a call; safe from any thread (queued to this object's thread).
  void answer(const QString& id, bool ok, const orv::core::Json& value);

 public slots:
  // Called by the page: `args` is the JSON text of the argument object, or
  // ignored when `bytes` says the page sent raw bytes. Returns the answer
  // when the call was answered meanwhile: "+" (resolved) or "-" (rejected)
  // followed by the answer's JSON text; an empty text when the answer is
  // still to come as reply(id, ...).
  QString call(const QString& id, const QString& command, const QString& args, bool bytes);

 signals:
  void reply(const QString& id, bool ok, const QString& json);

 private:
  std::string window_label_;
  QWebEnginePage* page_;
  const AccessList* access_;
  CommandHandler handler_;
};

}  // namespace orv::host
