/*
 * Runs the program's one window on Qt WebEngine, from the instance claim to the orderly end. run()
 * claims the instance, opens the log, calls the start-up step and enters the event loop;
 * create_window() builds the profile, page, bridge, channel and view, and shut_down() takes them
 * apart. The Qt objects belong to the thread of ui_context_, so window calls from other threads
 * are carried there. The atomics window_exists_, stopping_ and restart_requested_ carry the state
 * that other threads may read directly.
 */
#include "host/qt/qt_host.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QThread>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "core/url/reference_urls.hpp"
#include "core/util/log.hpp"
#include "host/common/embedded_files.hpp"
#include "host/common/instance_claim.hpp"
#include "host/common/program_autostart.hpp"
#include "host/common/ui_call.hpp"
#include "host/qt/full_screen.hpp"
#include "host/qt/keep_awake_dbus.hpp"
#include "host/qt/local_scheme.hpp"
#include "host/qt/page_scripts.hpp"
#include "host/qt/session_idle_readers.hpp"
#include "host/qt/single_instance.hpp"
#include "host/qt/xdg_opener.hpp"
#include "orv_build_settings.hpp"
#include "platform/posix/settings/xdg_folders.hpp"

namespace orv::host {

using orv::core::fail;
using orv::core::Result;
using orv::core::Status;
using orv::core::success;

namespace {

std::string str(std::string_view view) { return std::string(view); }
QString qstr(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// The web view's own settings and events, for the program's hook step.
class QtEngineWebView : public orv::core::EngineWebView {
 public:
  QtEngineWebView(TillPage* page, QWebEngineView* view) : page_(page), view_(view) {}
  Status disable_default_context_menus() override {
    if (!view_) return fail(std::string("the web view is gone"));
    view_->setContextMenuPolicy(Qt::NoContextMenu);
    return success();
  }
  Result<bool> disable_browser_accelerator_keys() override {
    if (!view_) return fail(std::string("the web view is gone"));
    // Nothing to switch: the engine has no browser shortcuts of its own
    // (reload, find, print, zoom, source, developer tools and history keys
    // belong to a browser application, not to the engine), and a key the
    // page leaves unhandled goes on to the view's parent widget only, which
    // the till window does not have. The page's handlers get every key.
    return true;
  }
  Status add_process_failed_handler(std::function<void(int)> handler) override {
    if (!page_) return fail(std::string("the web view is gone"));
    page_->add_process_failed_handler(std::move(handler));
    return success();
  }
  Status add_navigation_completed_handler(std::function<void(bool, int)> handler) override {
    if (!page_) return fail(std::string("the web view is gone"));
    page_->add_navigation_completed_handler(std::move(handler));
    return success();
  }

 private:
  // A QPointer turns null when its object is destroyed, so a call that comes after the window has
  // gone gets an error instead of a dangling pointer.
  QPointer<TillPage> page_;
  QPointer<QWebEngineView> view_;
};

HostConfig default_host_config() {
  HostConfig config;
  config.product_name = str(build::kProductName);
  config.app_id = str(build::kAppId);
  config.version = str(build::kVersion);
  config.local_origin = str(build::kLocalOrigin);
  config.content_security_policy = str(build::kContentSecurityPolicy);
  config.site_url = str(build::kSiteUrl);
  for (const EmbeddedFile& file : start_page_files()) {
    // This QByteArray constructor copies the bytes and takes their count, so a file may hold zero
    // bytes.
    config.start_page_files.insert(
        QString::fromUtf8(file.path),
        QByteArray(reinterpret_cast<const char*>(file.data), static_cast<qsizetype>(file.size)));
  }
  return config;
}

// Members are made in the order the class declares them, not the order written here. idle_ is
// given *input_watch_ and printers_ is given cups_, so input_watch_ and cups_ must stay declared
// before them. access_ starts empty because its tests are put together from config_ in the body.
QtHost::QtHost(HostConfig config)
    : config_(std::move(config)),
      ui_context_(std::make_unique<QObject>()),
      input_watch_(std::make_unique<InputWatch>()),
      zoom_guard_(std::make_unique<ZoomGuard>()),
      idle_(std::make_unique<orv::core::SessionIdleSource>(
          std::vector<orv::core::SessionIdleReader>{mutter_idle_reader(), x11_idle_reader()},
          *input_watch_)),
      printers_(std::make_unique<orv::core::QueuePrinters>(cups_)),
      opener_(std::make_unique<XdgOpener>()),
      autostart_(make_program_autostart()),
      access_({}) {
  OriginTest local = config_.is_local_origin;
  if (!local) {
    // The reference URL is parsed once and kept in the closure, so each check costs a comparison
    // only. The site test below works the same way.
    local = [origin = orv::core::parse_reference_url(config_.local_origin)](const orv::core::Url& url) {
      return same_scheme_host_port(url, origin);
    };
  }
  OriginTest site = config_.is_site_origin;
  if (!site) {
    site = [origin = orv::core::parse_reference_url(config_.site_url)](const orv::core::Url& url) {
      return same_scheme_host_port(url, origin);
    };
  }
  access_ = AccessList::till(std::move(local), std::move(site));

  // Filters on the application object see events before their receivers do. Qt runs the filter
  // installed last first, so zoom_guard_ gets an event before input_watch_ does.
  qApp->installEventFilter(input_watch_.get());
  qApp->installEventFilter(zoom_guard_.get());
  // Closing the window ends the program: from that moment a start must not
  // hand over to this process any more.
  QObject::connect(qApp, &QGuiApplication::lastWindowClosed, ui_context_.get(),
                   [this] { release_instance(); });
}

// Covers a host whose run() was never called or ended at the claim. After a complete shut_down()
// the window's pointers are null and the deletes do nothing.
QtHost::~QtHost() { shut_down(); }

Result<int> QtHost::run(const std::function<Status()>& start_up) {
  if (config_.single_instance) {
    // A value from end_after_claim() is the result of the whole run: this start ends before it
    // opens the log or calls the start-up step.
    if (auto end = end_after_claim(claim_instance())) {
      instance_.reset();
      return std::move(*end);
    }
  }
  if (auto folder = app_log_dir(); folder) {
    // A log file that can't be opened is no reason to stop: the program warns and goes on.
    if (auto opened = orv::core::log::open_log_file(*folder); !opened) {
      orv::core::log::warn(orv::core::log::kLib, "could not open the log file: " + opened.error());
    }
  }
  if (start_up) {
    if (auto started = start_up(); !started) {
      // The start-up step may have made the window or started work before it failed, so the same
      // ending runs as after the event loop.
      shut_down();
      return fail(started.error());
    }
  }
  const int code = QCoreApplication::exec();
  shut_down();
  // restart() sets this before it posts the exit, so the flag is in place by the time exec()
  // returns.
  if (restart_requested_.load()) {
    // The new process must become the running instance, not hand over to
    // this one: the lock went first thing in shut_down(). The program takes
    // no command-line arguments, so none are passed on.
    if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), QStringList(),
                                 QDir::currentPath())) {
      return fail(std::string("could not start the program again"));
    }
  }
  return code;
}

Result<Claim> QtHost::claim_instance() {
  auto base = single_instance_base(qstr(config_.app_id));
  if (!base) return fail(base.error());
  // Kept in the member before the claim, because release_instance() has to reach the same object
  // later.
  instance_ = std::make_unique<SingleInstance>(*base);
  // The host only passes the start on: what it does to the window is the
  // program's decision.
  return instance_->claim([this] {
    if (config_.on_second_start) config_.on_second_start();
  });
}

// One ending can come here several times: from the last window closing, from exit() and from
// shut_down(). instance_ itself is kept, so release() is called again each time.
void QtHost::release_instance() {
  if (instance_) instance_->release();
}

void QtHost::shut_down() {
  const bool work_ended = end_in_order([this] { release_instance(); },
                                       [this] { close_window(); }, work_);
  // Replies of work still running go through the bridge: it stays.
  if (!work_ended) return;
  // Neither object has a parent, so they are deleted by hand, the channel before the bridge
  // registered with it.
  delete channel_;
  channel_ = nullptr;
  delete bridge_;
  bridge_ = nullptr;
}

void QtHost::close_window() {
  // Set first, so that create_window() and steps posted from other threads are refused while the
  // window is taken apart.
  stopping_.store(true);
  if (view_) view_->hide();
  window_exists_.store(false);
  // Steps still queued by with_engine_webview() find this null and do nothing.
  engine_webview_.reset();
  // The page goes before its profile, the view before the page.
  delete view_.data();
  delete page_.data();
  if (profile_) {
    // The handler was made with the profile as its parent and goes with it, so it is taken out of
    // use first and its pointer is just cleared below.
    profile_->removeAllUrlSchemeHandlers();
    profile_.reset();
  }
  scheme_handler_ = nullptr;
}

// ui_context_ lives in the thread that built the host, and that thread counts as the UI thread.
bool QtHost::on_ui_thread() const { return QThread::currentThread() == ui_context_->thread(); }

template <typename T>
Result<T> QtHost::call_on_ui(std::function<Result<T>()> fn) {
  // On the UI thread the work must run at once: queueing it and waiting would block the very
  // thread that has to run it.
  if (on_ui_thread()) return fn();
  const PostToUi post = [this](std::function<void()> work) {
    return QMetaObject::invokeMethod(ui_context_.get(), std::move(work), Qt::QueuedConnection);
  };
  return call_and_wait<T>(post, std::move(fn), stopping_);
}

// Reads just the atomic and a constant, so any thread may ask without going through the UI thread;
// window_spec_ is left to that thread.
bool QtHost::has_window(std::string_view label) {
  return label == orv::core::kMainWindow && window_exists_.load();
}

Result<std::string> QtHost::current_url(const orv::core::WebViewRef& webview) {
  // The wait in call_on_ui() is bounded, so the closure may outlive this call. It therefore holds
  // a copy of the label, not a reference to the caller's object; the calls below do the same.
  const std::string label = webview.label;
  return call_on_ui<std::string>([this, label]() -> Result<std::string> {
    if (label != window_spec_.label || !page_) return fail("no window labelled " + label);
    // The same fully encoded form that PageBridge::call() passes on for the access check.
    return page_->url().toString(QUrl::FullyEncoded).toStdString();
  });
}

Status QtHost::navigate(const orv::core::WebViewRef& webview, const std::string& url) {
  const std::string label = webview.label;
  auto done = call_on_ui<bool>([this, label, url]() -> Result<bool> {
    if (label != window_spec_.label || !page_) return fail("no window labelled " + label);
    const QUrl target(qstr(url), QUrl::StrictMode);
    // "localhost/index.html" is a valid relative URL for QUrl, so validity alone is not enough:
    // the scheme is tested too.
    if (!target.isValid() || target.scheme().isEmpty()) return fail("not a URL: " + url);
    // Only starts the load; success here does not mean that the page has arrived.
    page_->setUrl(target);
    return true;
  });
  if (!done) return fail(done.error());
  return success();
}

Status QtHost::run_script(const orv::core::WebViewRef& webview, const std::string& script) {
  const std::string label = webview.label;
  auto done = call_on_ui<bool>([this, label, script]() -> Result<bool> {
    if (label != window_spec_.label || !page_) return fail("no window labelled " + label);
    // The script runs asynchronously and its result is not collected, so success means it was
    // handed to the engine. The main world lets it see the page's own globals and those of the
    // injected scripts.
    page_->runJavaScript(qstr(script), QWebEngineScript::MainWorld);
    return true;
  });
  if (!done) return fail(done.error());
  return success();
}

Status QtHost::with_window(std::string_view label, const std::function<void()>& fn) {
  const std::string name(label);
  auto done = call_on_ui<bool>([this, name, fn]() -> Result<bool> {
    // Checked here for all callers, so the functions they pass may use view_ without a test of
    // their own.
    if (name != window_spec_.label || !view_) return fail("no window labelled " + name);
    fn();
    return true;
  });
  if (!done) return fail(done.error());
  return success();
}

Status QtHost::unminimize(std::string_view label) {
  return with_window(label, [this] {
    if (!(view_->windowState() & Qt::WindowMinimized)) return;
    // Clears one flag and keeps the others: a window that is minimised and maximised (1 | 2 = 3)
    // comes back maximised (2).
    view_->setWindowState(view_->windowState() & ~Qt::WindowMinimized);
  });
}

Status QtHost::show(std::string_view label) {
  return with_window(label, [this] {
    if (window_spec_.fullscreen) {
      show_full_screen(view_);
    } else {
      view_->showNormal();
    }
  });
}

Status QtHost::set_focus(std::string_view label) {
  return with_window(label, [this] {
    // Three separate things: the stacking order, the window system's active window, and the widget
    // that gets the keys inside the window.
    view_->raise();
    view_->activateWindow();
    view_->setFocus(Qt::ActiveWindowFocusReason);
  });
}

Status QtHost::create_window(const orv::core::WindowSpec& window_spec) {
  auto created = call_on_ui<bool>([this, window_spec]() -> Result<bool> {
    if (window_spec.label != orv::core::kMainWindow) return fail("the host has one window, main, not " + window_spec.label);
    // Closing only hides the view, which lives on until close_window() deletes it, so a closed
    // window can't be made a second time either.
    if (view_) return fail(std::string("the window main exists already"));
    if (stopping_.load()) return fail(std::string("the program is ending"));
    const QUrl first(qstr(window_spec.url), QUrl::StrictMode);
    // The checks come before anything is built, so a refused call leaves no half-made window
    // behind.
    if (!first.isValid() || first.scheme().isEmpty()) return fail("not a URL: " + window_spec.url);

    // A named profile keeps the till site's cookies and storage across
    // restarts (the default profile forgets them).
    profile_ = std::make_unique<QWebEngineProfile>(QStringLiteral("till"));
    // Without a data folder the profile keeps the engine's default paths, and the window is still
    // made.
    if (auto data = orv::platform::xdg_data_dir(config_.app_id); data) {
      const std::string folder = *data + "/webview";
      profile_->setPersistentStoragePath(qstr(folder));
      profile_->setCachePath(qstr(folder + "/cache"));
    }
    const QUrl local(qstr(config_.local_origin));
    scheme_handler_ = new LocalSchemeHandler(local.host(), config_.start_page_files,
                                             qstr(config_.content_security_policy), profile_.get());
    profile_->installUrlSchemeHandler(local.scheme().toLatin1(), scheme_handler_);

    window_spec_ = window_spec;
    auto* page = new TillPage(profile_.get(), window_spec, config_.watchdog);
    page_ = page;
    // The IPC bootstrap first, then the program's script, both main frame
    // only and before any page script; the link-click guard in every frame.
    page->scripts().insert(
        document_start_script(QStringLiteral("orv-ipc"), ipc_bootstrap_script(), false));
    if (!window_spec.init_script.empty()) {
      page->scripts().insert(document_start_script(QStringLiteral("orv-init"),
                                                   qstr(window_spec.init_script), false));
    }
    page->scripts().insert(
        document_start_script(QStringLiteral("orv-opener"), opener_script(), true));

    bridge_ = new PageBridge(window_spec.label, page, &access_, config_.command_handler);
    channel_ = new QWebChannel();
    // The object is registered before the page gets the channel, so it is there when the page side
    // connects. The channel goes into the main world because the bootstrap script runs there and
    // needs its transport object.
    channel_->registerObject(QStringLiteral("__orvHost"), bridge_);
    page->setWebChannel(channel_, QWebEngineScript::MainWorld);

    auto* view = new QWebEngineView();
    view_ = view;
    view->setPage(page);
    view->setWindowTitle(qstr(window_spec.title));
    view->setMinimumSize(window_spec.min_width, window_spec.min_height);
    view->resize(window_spec.width, window_spec.height);
    // Set before the window is shown, since changing window flags hides a visible widget.
    if (!window_spec.decorations) view->setWindowFlag(Qt::FramelessWindowHint, true);
    engine_webview_ = std::make_unique<QtEngineWebView>(page, view);
    window_exists_.store(true);

    // Loading starts only now: scripts are injected when a document is created, so the first page
    // would miss any script inserted after that.
    page->setUrl(first);
    if (window_spec.fullscreen) {
      show_full_screen(view);
    } else {
      view->show();
    }
    if (window_spec.focus) {
      view->raise();
      view->activateWindow();
      view->setFocus(Qt::ActiveWindowFocusReason);
    }
    // Closing the window ends the program.
    QObject::connect(view, &QObject::destroyed, ui_context_.get(),
                     [this] { window_exists_.store(false); });
    return true;
  });
  if (!created) return fail(created.error());
  return success();
}

// Unlike the other window calls, this one does not wait. On the UI thread the step has run when it
// returns; from another thread, success means only that the step was queued.
Status QtHost::with_engine_webview(std::string_view label,
                                   std::function<void(orv::core::EngineWebView&)> step) {
  const std::string name(label);
  if (!step) return fail(std::string("no step to run"));
  if (on_ui_thread()) {
    if (name != window_spec_.label || !engine_webview_) return fail("no window labelled " + name);
    step(*engine_webview_);
    return success();
  }
  if (stopping_.load()) return fail(std::string("the program is ending"));
  if (!has_window(name)) return fail("no window labelled " + name);
  QMetaObject::invokeMethod(
      ui_context_.get(),
      [this, name, step = std::move(step)] {
        // Tested again because the window may have gone since the step was queued; the step is
        // then dropped without an error.
        if (name == window_spec_.label && engine_webview_) step(*engine_webview_);
      },
      Qt::QueuedConnection);
  return success();
}

void QtHost::exit(int code) {
  // Queued even from the UI thread: QCoreApplication::exit() does nothing before the event loop
  // runs, so an exit asked for during the start-up step takes effect once the loop handles it.
  QMetaObject::invokeMethod(
      ui_context_.get(), [this, code] {
        // The lock goes before the loop ends, so a start made from now on is not handed to a
        // process that is leaving.
        release_instance();
        if (view_) view_->hide();
        QCoreApplication::exit(code);
      },
      Qt::QueuedConnection);
}

void QtHost::restart() {
  restart_requested_.store(true);
  exit(0);
}

void QtHost::spawn(std::function<void()> task) { work_.spawn(std::move(task)); }

void QtHost::spawn_blocking(std::function<void()> job) { work_.spawn_blocking(std::move(job)); }

// The program's own data goes under the configuration folder, while the log and the web view's
// storage are "/logs" and "/webview" under the data folder.
Result<std::string> QtHost::app_data_dir() { return orv::platform::xdg_config_dir(config_.app_id); }

Result<std::string> QtHost::app_log_dir() {
  auto data = orv::platform::xdg_data_dir(config_.app_id);
  if (!data) return data;
  return *data + "/logs";
}

orv::platform::Opener& QtHost::opener() { return *opener_; }

orv::platform::Autostart& QtHost::autostart() { return *autostart_; }

orv::core::Status QtHost::keep_awake() { return keep_awake_through_dbus(); }

}  // namespace orv::host
