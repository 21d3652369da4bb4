#include "host/qt/page_bridge.hpp"

#include <QPointer>
#include <QThread>
#include <QWebEnginePage>
#include <exception>

#include "core/bridge/argument_decoding.hpp"
#include "core/util/answer_once.hpp"
#include "core/util/log.hpp"

namespace orv::host {

using orv::core::Json;

std::string not_allowed_text(const std::string& command) {
  return "Command " + command + " not allowed by ACL";
}
std::string not_found_text(const std::string& command) {
  return "Command " + command + " not found";
}

namespace {

// What the page's promise settles with.
struct PageAnswer {
  bool ok = false;
  Json value;
};

class BridgeResponder : public orv::core::Responder {
 public:
  // A handler that drops the call without answering must not leave the page's
  // promise pending for ever: the last owner rejects it.
  BridgeResponder(PageBridge* bridge, QString id)
      : once_(
            [bridge = QPointer<PageBridge>(bridge), id = std::move(id)](PageAnswer answer) {
              if (bridge) bridge->answer(id, answer.ok, answer.value);
            },
            PageAnswer{false, Json("the command ended without a reply")}) {}
  void resolve(const Json& value) override { once_.answer(PageAnswer{true, value}); }
  void reject(const Json& value) override { once_.answer(PageAnswer{false, value}); }

 private:
  orv::core::AnswerOnce<PageAnswer> once_;
};

}  // namespace

PageBridge::PageBridge(std::string window_label, QWebEnginePage* page, const AccessList* access,
                       CommandHandler handler, QObject* parent)
    : QObject(parent),
      window_label_(std::move(window_label)),
      page_(page),
      access_(access),
      handler_(std::move(handler)) {}

void PageBridge::answer(const QString& id, bool ok, const Json& value) {
  // Invalid UTF-8 in a reply must not throw: it is replaced.
  const QString text =
      QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
  if (QThread::currentThread() == thread()) {
    emit reply(id, ok, text);
    return;
  }
  QPointer<PageBridge> self = this;
  QMetaObject::invokeMethod(
      this, [self, id, ok, text] { if (self) emit self->reply(id, ok, text); },
      Qt::QueuedConnection);
}

void PageBridge::call(const QString& id, const QString& command, const QString& args, bool bytes) {
  const std::string name = command.toStdString();
  const std::string page_url = page_ ? page_->url().toString(QUrl::FullyEncoded).toStdString() : "";
  if (!access_ || !access_->allows(window_label_, page_url, name)) {
    answer(id, false, Json(not_allowed_text(name)));
    return;
  }
  orv::core::PageCall page_call;
  page_call.command = name;
  page_call.webview.label = window_label_;
  auto responder = std::make_shared<BridgeResponder>(this, id);
  page_call.responder = responder;
  // The page's text goes through the program's one strict, bounded reader:
  // a script on the page can send any text here, not only what
  // JSON.stringify makes.
  orv::core::read_call_arguments(page_call, bytes ? std::string() : args.toStdString(), bytes);
  bool handled = false;
  try {
    handled = handler_ && handler_(std::move(page_call));
  } catch (const std::exception& error) {
    orv::core::log::error(orv::core::log::kLib,
                          "command " + name + " failed: " + std::string(error.what()));
    responder->reject(Json("command " + name + " failed"));
    return;
  } catch (...) {
    responder->reject(Json("command " + name + " failed"));
    return;
  }
  if (!handled) responder->reject(Json(not_found_text(name)));
}

}  // namespace orv::host
