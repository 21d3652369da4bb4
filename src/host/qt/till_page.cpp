#include "host/qt/till_page.hpp"

#include <QElapsedTimer>
#include <QPointer>
#include <QWebEngineHistory>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineScript>

namespace orv::host {

namespace {

// COREWEBVIEW2_WEB_ERROR_STATUS
enum WebErrorStatus {
  kUnknown = 0,
  kCertificateCommonNameIsIncorrect = 1,
  kCertificateExpired = 2,
  kClientCertificateContainsErrors = 3,
  kCertificateRevoked = 4,
  kCertificateIsInvalid = 5,
  kServerUnreachable = 6,
  kTimeout = 7,
  kErrorHttpInvalidServerResponse = 8,
  kConnectionAborted = 9,
  kConnectionReset = 10,
  kDisconnected = 11,
  kCannotConnect = 12,
  kHostNameNotResolved = 13,
  kOperationCanceled = 14,
  kRedirectFailed = 15,
  kUnexpectedError = 16,
  kValidAuthenticationCredentialsRequired = 17,
  kValidProxyAuthenticationRequired = 18,
};

qint64 monotonic_ms() {
  static QElapsedTimer timer = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return timer.elapsed();
}

std::string url_text(const QUrl& url) { return url.toString(QUrl::FullyEncoded).toStdString(); }

}  // namespace

int web_error_status_for(QWebEngineLoadingInfo::ErrorDomain domain, int error_code) {
  // An HTTP error status that left the engine's own error page in place (the
  // server sent no page of its own to show).
  if (domain == QWebEngineLoadingInfo::HttpStatusCodeDomain) {
    if (error_code == 401) return kValidAuthenticationCredentialsRequired;
    if (error_code == 407) return kValidProxyAuthenticationRequired;
    return kErrorHttpInvalidServerResponse;
  }
  // Chromium's net error numbers are negative.
  const int code = error_code > 0 ? -error_code : error_code;
  switch (code) {
    case -3:    // ABORTED
    case -20:   // BLOCKED_BY_CLIENT (the navigation hook said no)
      return kOperationCanceled;
    case -7:    // TIMED_OUT
    case -118:  // CONNECTION_TIMED_OUT
      return kTimeout;
    case -21:   // NETWORK_CHANGED
    case -106:  // INTERNET_DISCONNECTED
    case -15:   // SOCKET_NOT_CONNECTED
    case -100:  // CONNECTION_CLOSED
      return kDisconnected;
    case -101:  // CONNECTION_RESET
      return kConnectionReset;
    case -103:  // CONNECTION_ABORTED
      return kConnectionAborted;
    case -102:  // CONNECTION_REFUSED
    case -104:  // CONNECTION_FAILED
    case -111:  // TUNNEL_CONNECTION_FAILED
    case -130:  // PROXY_CONNECTION_FAILED
      return kCannotConnect;
    case -105:  // NAME_NOT_RESOLVED
    case -137:  // NAME_RESOLUTION_FAILED
      return kHostNameNotResolved;
    case -108:  // ADDRESS_INVALID
    case -109:  // ADDRESS_UNREACHABLE
      return kServerUnreachable;
    case -110:  // SSL_CLIENT_AUTH_CERT_NEEDED
    case -117:  // BAD_SSL_CLIENT_AUTH_CERT
      return kClientCertificateContainsErrors;
    case -127:  // PROXY_AUTH_REQUESTED
      return kValidProxyAuthenticationRequired;
    case -200:  // CERT_COMMON_NAME_INVALID
      return kCertificateCommonNameIsIncorrect;
    case -201:  // CERT_DATE_INVALID
      return kCertificateExpired;
    case -206:  // CERT_REVOKED
      return kCertificateRevoked;
    case -310:  // TOO_MANY_REDIRECTS
    case -311:  // UNSAFE_REDIRECT
      return kRedirectFailed;
    default:
      break;
  }
  if (code <= -200 && code > -300) return kCertificateIsInvalid;     // other certificate errors
  if (code <= -300 && code > -400) return kErrorHttpInvalidServerResponse;  // HTTP errors
  if (code <= -800 && code > -900) return kHostNameNotResolved;      // DNS resolver errors
  if (code < 0) return kUnexpectedError;
  return kUnknown;
}

TillPage::TillPage(QWebEngineProfile* profile, const orv::core::WindowSpec& window_spec,
                   WatchdogTimings watchdog, QObject* parent)
    : QWebEnginePage(profile, parent),
      on_navigation_(window_spec.on_navigation),
      on_new_window_(window_spec.on_new_window),
      on_page_load_(window_spec.on_page_load),
      watchdog_(watchdog) {
  connect(this, &QWebEnginePage::loadingChanged, this, &TillPage::on_loading_changed);
  connect(this, &QWebEnginePage::renderProcessTerminated, this,
          &TillPage::on_render_process_terminated);
  // The new window's URL is known only here; no window is ever opened.
  connect(this, &QWebEnginePage::newWindowRequested, this,
          [this](QWebEngineNewWindowRequest& request) {
            if (on_new_window_) on_new_window_(url_text(request.requestedUrl()));
          });
  watchdog_timer_.setInterval(std::max(50, std::min(500, watchdog_.timeout_ms / 4)));
  connect(&watchdog_timer_, &QTimer::timeout, this, &TillPage::probe_renderer);
  watchdog_timer_.start();
}

void TillPage::add_process_failed_handler(std::function<void(int)> handler) {
  process_failed_handlers_.push_back(std::move(handler));
}

void TillPage::add_navigation_completed_handler(std::function<void(bool, int)> handler) {
  navigation_completed_handlers_.push_back(std::move(handler));
}

void TillPage::raise_process_failed(int kind) {
  // Copy: a handler may add another.
  auto handlers = process_failed_handlers_;
  for (auto& handler : handlers) handler(kind);
}

bool TillPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) {
  (void)type;
  // Frames inside a page are the page's business; the window's own document
  // (redirects included) is the hook's.
  if (!is_main_frame) return true;
  if (!on_navigation_) return true;
  asked_url_ = url;
  const bool allowed = on_navigation_(url_text(url));
  cancelled_url_ = allowed ? QUrl() : url;
  return allowed;
}

bool TillPage::refused_without_asking(const QUrl& url) {
  // The engine starts about: documents without putting them to the
  // navigation hook (an about: address it does not know it has already
  // turned into about:blank#blocked). The hook decides on them here; one it
  // refuses cannot be stopped any more, so once it is in the window the
  // window goes back to the page it left.
  const bool asked = url == asked_url_;
  asked_url_ = QUrl();
  if (asked || url.scheme() != QLatin1String("about") || !on_navigation_) return false;
  if (on_navigation_(url_text(url))) return false;
  refused_url_ = url;
  return true;
}

QWebEnginePage* TillPage::createWindow(WebWindowType type) {
  (void)type;
  // Returning no page makes the engine emit newWindowRequested with the URL,
  // which tells the hook; nothing is opened.
  return nullptr;
}

void TillPage::navigation_completed(bool ok, int status) {
  auto handlers = navigation_completed_handlers_;
  for (auto& handler : handlers) handler(ok, status);
}

void TillPage::on_loading_changed(const QWebEngineLoadingInfo& info) {
  const std::string url = url_text(info.url());
  // The engine reports a navigation that the hook cancelled as a load that
  // started and stopped; no page was loaded, so the page-load hook hears
  // nothing of it. It still completes, as cancelled.
  if (!cancelled_url_.isEmpty() && info.url() == cancelled_url_ &&
      info.status() != QWebEngineLoadingInfo::LoadSucceededStatus) {
    if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus) {
      navigation_completed(false, kOperationCanceled);
    }
    return;
  }
  // An about: document the hook refused after it had started: it never
  // counts as a page, and its navigation completes as cancelled.
  if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus &&
      refused_without_asking(info.url())) {
    return;
  }
  if (!refused_url_.isEmpty() && info.url() == refused_url_) {
    if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus) {
      refused_url_ = QUrl();
      if (history()->canGoBack()) triggerAction(QWebEnginePage::Back);
      navigation_completed(false, kOperationCanceled);
    }
    return;
  }
  switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
      // A new document: a probe to the old one may never be answered.
      renderer_alive_ = true;
      probe_sequence_ = 0;
      hang_reported_ms_ = -1;
      if (on_page_load_) on_page_load_(url, orv::core::PageLoadEvent::Started);
      return;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
      if (on_page_load_) on_page_load_(url, orv::core::PageLoadEvent::Finished);
      navigation_completed(true, 0);
      return;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
      // Stopped or replaced by another navigation: no page finished loading.
      navigation_completed(false, kOperationCanceled);
      return;
    case QWebEngineLoadingInfo::LoadFailedStatus:
      if (on_page_load_) on_page_load_(url, orv::core::PageLoadEvent::Finished);
      // A page the site served with an error status is the site's page and
      // is shown; a status without a page of its own leaves the engine's
      // error page, which no till page is: that navigation failed.
      if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain &&
          !info.isErrorPage()) {
        navigation_completed(true, 0);
      } else {
        navigation_completed(false, web_error_status_for(info.errorDomain(), info.errorCode()));
      }
      return;
  }
}

void TillPage::on_render_process_terminated(RenderProcessTerminationStatus status, int exit_code) {
  (void)status;
  (void)exit_code;
  // Nothing answers until the next document: the watchdog rests meanwhile.
  renderer_alive_ = false;
  probe_sequence_ = 0;
  hang_reported_ms_ = -1;
  raise_process_failed(1);
}

template <typename Show>
auto TillPage::with_dialog_open(Show show) {
  // The page's script stands still until the dialog closes, so a probe sent
  // before it cannot be answered meanwhile: it is dropped, not counted.
  ++open_dialogs_;
  probe_sequence_ = 0;
  hang_reported_ms_ = -1;
  // The dialog runs an event loop of its own, in which the window may go.
  QPointer<TillPage> self = this;
  struct Closed {
    QPointer<TillPage>& page;
    ~Closed() {
      if (!page) return;
      --page->open_dialogs_;
      // Back from its user: the next probe comes a full interval later.
      page->last_answer_ms_ = monotonic_ms();
    }
  } closed{self};
  return show();
}

void TillPage::javaScriptAlert(const QUrl& origin, const QString& message) {
  with_dialog_open([&] { QWebEnginePage::javaScriptAlert(origin, message); });
}

bool TillPage::javaScriptConfirm(const QUrl& origin, const QString& message) {
  return with_dialog_open([&] { return QWebEnginePage::javaScriptConfirm(origin, message); });
}

bool TillPage::javaScriptPrompt(const QUrl& origin, const QString& message,
                                const QString& default_value, QString* result) {
  return with_dialog_open(
      [&] { return QWebEnginePage::javaScriptPrompt(origin, message, default_value, result); });
}

void TillPage::probe_renderer() {
  if (!renderer_alive_ || open_dialogs_ > 0) return;
  const qint64 now = monotonic_ms();
  if (probe_sequence_ != 0) {
    // Reported again and again while the renderer stays hung, as WebView2
    // does: a report that came while the program was busy judging an earlier
    // one is not the last it hears of this hang. An answer ends the hang.
    const bool due = hang_reported_ms_ < 0 || now - hang_reported_ms_ >= watchdog_.repeat_ms;
    if (due && now - probe_sent_ms_ >= watchdog_.timeout_ms) {
      hang_reported_ms_ = now;
      raise_process_failed(2);
    }
    return;
  }
  if (now - last_answer_ms_ < watchdog_.interval_ms) return;
  const quint64 sequence = ++probe_counter_;
  probe_sequence_ = sequence;
  probe_sent_ms_ = now;
  QPointer<TillPage> self = this;
  runJavaScript(QStringLiteral("0"), QWebEngineScript::ApplicationWorld,
                [self, sequence](const QVariant&) {
                  if (!self || self->probe_sequence_ != sequence) return;
                  self->probe_sequence_ = 0;
                  self->hang_reported_ms_ = -1;
                  self->last_answer_ms_ = monotonic_ms();
                });
}

}  // namespace orv::host
