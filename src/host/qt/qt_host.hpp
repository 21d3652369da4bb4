// The web view host on Linux: Qt 6 WebEngine. One window holding a web view,
// the start page served from memory under the local origin, page calls over
// a web channel checked against the access list, the web view's events, and
// the components (single instance, log, opener, start with the OS).
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWebEngineView>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/device/session_idle.hpp"
#include "core/host/host.hpp"
#include "core/printing/queue_printers.hpp"
#include "core/util/result.hpp"
#include "core/util/runtime.hpp"
#include "host/common/access_list.hpp"
#include "host/common/orderly_end.hpp"
#include "host/qt/input_watch.hpp"
#include "host/qt/page_bridge.hpp"
#include "host/qt/single_instance.hpp"
#include "host/qt/till_page.hpp"
#include "host/qt/zoom_guard.hpp"
#include "platform/posix/printing/cups_queues.hpp"

class QWebEngineProfile;

class QWebChannel;

namespace orv::host {

class LocalSchemeHandler;
class QtEngineWebView;

struct HostConfig {
  std::string product_name;
  std::string app_id;
  std::string version;
  std::string local_origin;  // e.g. "orvtill://localhost"
  std::string content_security_policy;
  // name ("index.html") -> bytes; served under the local origin.
  QHash<QString, QByteArray> start_page_files;
  CommandHandler command_handler;
  // Which pages the access list grants; the host compares scheme, host and
  // port itself when these are not given.
  OriginTest is_local_origin;
  OriginTest is_site_origin;
  std::string site_url;  // used only by the host's own comparison
  WatchdogTimings watchdog;
  bool single_instance = true;
  // Runs in the running instance, on the UI thread, each time the program is
  // started again. When empty, a second start still ends (the running
  // instance takes it over) and nothing else happens.
  std::function<void()> on_second_start;
};

// The build's settings and the embedded start page.
HostConfig default_host_config();

class QtHost final : public orv::core::Host {
 public:
  // Needs the QApplication; the local scheme must have been registered
  // before it was made (register_local_scheme).
  explicit QtHost(HostConfig config);
  ~QtHost() override;

  // Single instance, then the log, then `start_up` once on the UI thread,
  // then the event loop. Gives the exit code (0 when another instance took
  // over), or the start-up's or the host's error text.
  orv::core::Result<int> run(const std::function<orv::core::Status()>& start_up);

  std::string version() const override { return config_.version; }
  bool has_window(std::string_view label) override;
  orv::core::Result<std::string> current_url(const orv::core::WebViewRef& webview) override;
  orv::core::Status navigate(const orv::core::WebViewRef& webview, const std::string& url) override;
  orv::core::Status run_script(const orv::core::WebViewRef& webview,
                               const std::string& script) override;
  orv::core::Status unminimize(std::string_view label) override;
  orv::core::Status show(std::string_view label) override;
  orv::core::Status set_focus(std::string_view label) override;
  orv::core::Status create_window(const orv::core::WindowSpec& window_spec) override;
  orv::core::Status with_engine_webview(
      std::string_view label, std::function<void(orv::core::EngineWebView&)> step) override;
  void exit(int code) override;
  void restart() override;
  void spawn(std::function<void()> task) override;
  void spawn_blocking(std::function<void()> job) override;
  orv::core::Result<std::string> app_data_dir() override;
  orv::core::Result<std::string> app_log_dir() override;
  orv::platform::Opener& opener() override;
  orv::platform::Autostart& autostart() override;

  // The desktop session's idle time where it reports one, else the input
  // the window received since the start.
  orv::platform::IdleSource& idle_source() { return *idle_; }
  // Asks the desktop session to keep the PC and its display awake for the
  // life of the process (D-Bus round trips: call it off the UI thread).
  orv::core::Status keep_awake();
  // The installed printers: the queues of the CUPS server the CUPS client
  // configuration names.
  orv::core::InstalledPrinters& installed_printers() { return *printers_; }
  // The async runtime the host owns (for the update service's timers).
  orv::core::Runtime& runtime() { return work_.runtime(); }

  // For tests.
  TillPage* page() const { return page_; }
  QWebEngineView* view() const { return view_; }
  bool restart_requested() const { return restart_requested_.load(); }

  // Ends the program's part in the host: lets go of the single-instance
  // lock first, then the window, then waits a few seconds at most for the
  // background work; run() does this after the loop.
  void shut_down();
  // True when background work outlived the end's wait. It still uses the
  // program's objects, so the process must end without destroying them.
  bool background_work_left() const { return work_.work_left(); }

 private:
  bool on_ui_thread() const;
  // Runs `fn` on the UI thread and waits for it (bounded) when called from
  // another thread; no lock is held while waiting.
  template <typename T>
  orv::core::Result<T> call_on_ui(std::function<orv::core::Result<T>()> fn);
  orv::core::Status with_window(std::string_view label, const std::function<void()>& fn);
  // Takes the single-instance lock or hands this start over.
  orv::core::Result<Claim> claim_instance();
  void release_instance();
  // The window, its page and the engine's profile.
  void close_window();

  HostConfig config_;
  std::unique_ptr<QObject> ui_context_;
  std::unique_ptr<InputWatch> input_watch_;
  std::unique_ptr<ZoomGuard> zoom_guard_;
  std::unique_ptr<orv::core::SessionIdleSource> idle_;
  orv::platform::CupsQueues cups_;
  std::unique_ptr<orv::core::QueuePrinters> printers_;
  BackgroundWork work_;
  std::unique_ptr<orv::platform::Opener> opener_;
  std::unique_ptr<orv::platform::Autostart> autostart_;
  std::unique_ptr<SingleInstance> instance_;
  AccessList access_;

  std::unique_ptr<QWebEngineProfile> profile_;
  LocalSchemeHandler* scheme_handler_ = nullptr;
  QPointer<TillPage> page_;
  QPointer<QWebEngineView> view_;
  QWebChannel* channel_ = nullptr;
  PageBridge* bridge_ = nullptr;
  std::unique_ptr<QtEngineWebView> engine_webview_;
  orv::core::WindowSpec window_spec_;
  std::atomic<bool> window_exists_{false};
  std::atomic<bool> stopping_{false};
  std::atomic<bool> restart_requested_{false};
};

}  // namespace orv::host
