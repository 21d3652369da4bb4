#include "host/qt/page_bridge.hpp"

#include <QPointer>
#include <QThread>
#include <QWebEnginePage>
#include <memory>
#include <string_view>

namespace orv::host {

using orv::core::Json;

namespace {

QString reply_text(const Json& value) {
  // Invalid UTF-8 in a reply must not throw: it is replaced.
  return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// The answer to a call that came while the call was still being handled.
// Only the bridge's own thread reads or writes it.
struct AnswerNow {
  bool waiting = true;  // the call has not returned yet
  QString text;         // "+" or "-" and the answer's JSON text, once answered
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
  const QString text = reply_text(value);
  if (QThread::currentThread() == thread()) {
    emit reply(id, ok, text);
    return;
  }
  QPointer<PageBridge> self = this;
  QMetaObject::invokeMethod(
      this, [self, id, ok, text] { if (self) emit self->reply(id, ok, text); },
      Qt::QueuedConnection);
}

QString PageBridge::call(const QString& id, const QString& command, const QString& args,
                         bool bytes) {
  auto now = std::make_shared<AnswerNow>();
  PageAnswerSink sink = [bridge = QPointer<PageBridge>(this), home = thread(), id, now](
                            bool ok, const Json& value) {
    // The thread is compared first: `now` belongs to the bridge's thread.
    if (QThread::currentThread() == home && now->waiting) {
      now->waiting = false;
      now->text = (ok ? QLatin1Char('+') : QLatin1Char('-')) + reply_text(value);
      return;
    }
    if (bridge) bridge->answer(id, ok, value);
  };
  // Whatever way this call returns, an answer from now on is a reply signal.
  struct Returned {
    AnswerNow& now;
    ~Returned() { now.waiting = false; }
  } returned{*now};
  // Told from the engine's UTF-16 text, before a UTF-8 copy of it is made.
  if (!bytes && utf8_size_over(std::u16string_view(reinterpret_cast<const char16_t*>(args.utf16()),
                                                   static_cast<std::size_t>(args.size())),
                                kMaxCallArgumentBytes)) {
    sink(false, Json(oversized_call_text(command.toStdString())));
    return now->text;
  }
  IncomingCall incoming;
  incoming.window_label = window_label_;
  incoming.page_url = page_ ? page_->url().toString(QUrl::FullyEncoded).toStdString() : "";
  incoming.command = command.toStdString();
  incoming.args_text = bytes ? std::string() : args.toStdString();
  incoming.bytes = bytes;
  if (!access_) {
    sink(false, Json(not_allowed_text(incoming.command)));
    return now->text;
  }
  deliver_page_call(*access_, handler_, std::move(incoming), std::move(sink));
  return now->text;
}

}  // namespace orv::host
