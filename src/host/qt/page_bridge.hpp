// The host end of the invoke function: the object the page reaches over the
// web channel. Each call is checked against the access list for the window
// and the page's top-level URL, then handed to the command handler with a
// responder that answers the page's promise exactly once.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <string>

#include "core/host/host.hpp"
#include "host/qt/access_list.hpp"

class QWebEnginePage;

namespace orv::host {

using CommandHandler = std::function<bool(orv::core::PageCall)>;

class PageBridge : public QObject {
  Q_OBJECT
 public:
  PageBridge(std::string window_label, QWebEnginePage* page, const AccessList* access,
             CommandHandler handler, QObject* parent = nullptr);

  // Answers a call; safe from any thread (queued to this object's thread).
  void answer(const QString& id, bool ok, const orv::core::Json& value);

 public slots:
  // Called by the page: `args` is the JSON text of the argument object, or
  // ignored when `bytes` says the page sent raw bytes.
  void call(const QString& id, const QString& command, const QString& args, bool bytes);

 signals:
  void reply(const QString& id, bool ok, const QString& json);

 private:
  std::string window_label_;
  QWebEnginePage* page_;
  const AccessList* access_;
  CommandHandler handler_;
};

// The text "Command {command} not allowed by ACL" / "... not found".
std::string not_allowed_text(const std::string& command);
std::string not_found_text(const std::string& command);

}  // namespace orv::host
