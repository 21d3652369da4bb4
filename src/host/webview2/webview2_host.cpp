#include "host/webview2/webview2_host.hpp"

#include <windows.h>

#include <cwchar>
#include <memory>
#include <string>
#include <utility>

#include "core/app/program.hpp"
#include "core/updates/update_service.hpp"
#include "core/util/log.hpp"
#include "host/common/instance_claim.hpp"
#include "host/common/program_autostart.hpp"
#include "host/webview2/com_handler.hpp"
#include "host/webview2/page_scripts.hpp"
#include "host/webview2/program_folder.hpp"
#include "host/webview2/relaunch.hpp"
#include "host/webview2/start_failure.hpp"
#include "host/webview2/till_webview.hpp"
#include "orv_build_settings.hpp"
#include "platform/settings/settings_files.hpp"
#include "platform/windows/printing/spooler_windows.hpp"
#include "platform/windows/system/keep_awake.hpp"
#include "platform/windows/system/last_input_idle.hpp"
#include "platform/windows/system/shell_opener.hpp"
#include "platform/windows/util/win_text.hpp"

namespace orv::host {

using core::fail;
using core::Result;
using core::Status;
using core::success;

namespace {

using ControllerCompleted =
    ComHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
               IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT,
               ICoreWebView2Controller*>;
using BrowserExitedHandler =
    ComHandler<ICoreWebView2BrowserProcessExitedEventHandler,
               IID_ICoreWebView2BrowserProcessExitedEventHandler, ICoreWebView2Environment*,
               ICoreWebView2BrowserProcessExitedEventArgs*>;
using NewVersionHandler = ComHandler<ICoreWebView2NewBrowserVersionAvailableEventHandler,
                                     IID_ICoreWebView2NewBrowserVersionAvailableEventHandler,
                                     ICoreWebView2Environment*, IUnknown*>;

// Opens addresses from the UI loop once the engine's event handler that
// asked (NavigationStarting, NewWindowRequested) has returned: the shell may
// run a message loop of its own while it opens, which the engine does not
// support inside its handlers.
class PostedOpener final : public platform::Opener {
 public:
  PostedOpener(UiQueue& queue, std::shared_ptr<platform::Opener> opener)
      : queue_(queue), opener_(std::move(opener)) {}
  Status open_url(const std::string& url) override {
    // The outcome of the opening is not examined.
    if (!queue_.post([opener = opener_, url] { (void)opener->open_url(url); })) {
      return fail(std::string("the program is ending"));
    }
    return success();
  }

 private:
  UiQueue& queue_;
  std::shared_ptr<platform::Opener> opener_;
};

// The count of browser-exit restarts that led to this process, taken out of
// the environment so that nothing this process starts inherits it.
int take_browser_restarts() {
  wchar_t text[16] = {};
  const DWORD length = GetEnvironmentVariableW(kBrowserRestartsVariable, text, 16);
  SetEnvironmentVariableW(kBrowserRestartsVariable, nullptr);
  if (length == 0 || length >= 16) return 0;
  const long count = std::wcstol(text, nullptr, 10);
  return count > 0 && count < 1000 ? static_cast<int>(count) : 0;
}

std::string str(std::string_view view) {
  return std::string(view);
}

std::string no_window(const std::string& label) {
  return "no window labelled " + label;
}

}  // namespace

WebView2HostConfig default_webview2_host_config() {
  // Read through the whole run; it outlives every host.
  static const std::unique_ptr<platform::IdleSource> session_idle =
      platform::make_session_idle_source();
  WebView2HostConfig config;
  config.idle = session_idle.get();
  config.app_id = str(build::kAppId);
  config.version = str(build::kVersion);
  config.local_origin = str(build::kLocalOrigin);
  config.content_security_policy = str(build::kContentSecurityPolicy);
  config.start_page_files = start_page_files();
  config.host_scripts = host_page_scripts();
  config.frame_scripts = host_frame_scripts();
  return config;
}

Result<std::unique_ptr<WebView2Host>> WebView2Host::create(WebView2HostConfig config) {
  auto queue = UiQueue::create();
  if (!queue) return fail(queue.error());
  return std::unique_ptr<WebView2Host>(new WebView2Host(std::move(config), std::move(*queue)));
}

WebView2Host::WebView2Host(WebView2HostConfig config, std::unique_ptr<UiQueue> queue)
    : config_(std::move(config)),
      queue_(std::move(queue)),
      opener_(std::make_unique<PostedOpener>(
          *queue_, config_.opener ? config_.opener : std::make_shared<platform::ShellOpener>())),
      autostart_(make_program_autostart()),
      printers_(platform::system_spooler()),
      access_(AccessList::till(config_.is_local_origin, config_.is_site_origin)),
      local_files_(config_.start_page_files, config_.content_security_policy),
      browser_restarts_before_(take_browser_restarts()) {}

WebView2Host::~WebView2Host() {
  shut_down();
}

Result<int> WebView2Host::run(const std::function<Status()>& start_up) {
  if (config_.single_instance) {
    if (auto end = end_after_claim(claim_instance())) {
      release_instance();
      return std::move(*end);
    }
  }
  if (config_.on_running_instance) config_.on_running_instance();
  start_environment(start_up);
  // A failure before the loop has posted its quit message too: the loop
  // takes it, and no message box after it finds one left over.
  const int code = run_message_loop();
  loop_ended_ = true;
  // Work posted from now on is dropped: the window it was meant for is
  // going.
  queue_->close();
  if (failure_) {
    // The message stands alone: the window is hidden, not destroyed (its
    // end would post the quit message that closes any message box at
    // once). It is told while this is still the running instance: a start
    // meanwhile hands over to it instead of showing the same message again.
    // A second start meanwhile finds no window to bring to the front.
    window_exists_.store(false);
    if (window_) ShowWindow(window_->handle(), SW_HIDE);
    if (failure_->runtime) {
      tell_runtime_missing(failure_->error);
    } else {
      tell_start_failed(failure_->error);
    }
    shut_down();
    return fail(failure_->error);
  }
  if (restart_requested_.load()) wait_for_browser_release();
  shut_down();
  if (restart_requested_.load()) {
    // The new process must become the running instance, not hand over to
    // this one: the lock went first thing in shut_down(). The program takes
    // no command-line arguments, so none are passed on; only the count of
    // browser-exit restarts in a row goes with it, in its environment.
    const int handed_on = browser_restarts_handed_on_.load();
    if (handed_on > 0) {
      SetEnvironmentVariableW(kBrowserRestartsVariable, std::to_wstring(handed_on).c_str());
    }
    auto started = config_.start_again ? config_.start_again() : start_this_program_again();
    SetEnvironmentVariableW(kBrowserRestartsVariable, nullptr);
    if (!started) return fail(started.error());
  }
  return code;
}

Result<Claim> WebView2Host::claim_instance() {
  auto names = instance_names(config_.app_id);
  if (!names) return fail(names.error());
  instance_ = std::make_unique<SingleInstance>(*names);
  // The host only passes the start on: what it does to the window is the
  // program's decision.
  // The installer's request to end is the person closing the till: the
  // same orderly end, so that it can replace the program's files.
  return instance_->claim(
      [this] {
        if (config_.on_second_start) config_.on_second_start();
      },
      [this] {
        core::log::info(core::log::kLib, "the installer asked the program to end");
        // No message box about a failed start may hold the end up. After
        // the loop the UI queue takes no work: this runs in the loop of the
        // box that tells of the failure, which closes, and the program goes
        // on to its end.
        end_start_failure_boxes();
        if (!loop_ended_) exit(0);
      });
}

void WebView2Host::fail_run(RunFailure failure) {
  // The first failure is the cause; what follows from it is not.
  if (!failure_) failure_ = std::move(failure);
  PostQuitMessage(core::kFailedStartStatus);
}

void WebView2Host::start_environment(const std::function<Status()>& start_up) {
  // The window comes only once the environment stands: a PC without the
  // runtime never shows an empty full-screen window, only the message
  // saying what is missing.
  auto on_environment = [this, start_up](Result<ComRef<ICoreWebView2Environment>> created) {
    if (!created) return fail_run(RunFailure{true, created.error()});
    environment_ = std::move(*created);
    core::log::info(core::log::kLib, "the WebView2 environment is ready");
    watch_environment();
    if (!start_up) return;
    if (auto started = start_up(); !started) fail_run(RunFailure{false, started.error()});
  };
  if (config_.start_environment) return config_.start_environment(std::move(on_environment));

  auto loader = WebView2Loader::load();
  if (!loader) return fail_run(RunFailure{true, loader.error()});
  loader_.emplace(std::move(*loader));
  auto data_folder = webview_data_folder();
  if (!data_folder) {
    return fail_run(
        RunFailure{false, "the web view's data folder is unknown: " + data_folder.error()});
  }
  loader_->create_environment(platform::to_wide(*data_folder), std::move(on_environment));
}

Status WebView2Host::create_window(const core::WindowSpec& window_spec) {
  auto created = queue_->call<bool>([this, window_spec]() -> Result<bool> {
    if (window_spec.label != core::kMainWindow) {
      return fail("the host has one window, main, not " + window_spec.label);
    }
    if (window_) return fail(std::string("the window main exists already"));
    if (stopping_.load()) return fail(std::string("the program is ending"));
    if (!environment_) return fail(std::string("the WebView2 environment is not ready"));
    MainWindowLook look;
    look.title = window_spec.title;
    look.min_width = window_spec.min_width;
    look.min_height = window_spec.min_height;
    auto made = MainWindow::create(look);
    if (!made) return fail(made.error());
    window_ = std::move(*made);
    window_spec_ = window_spec;
    window_->on_resize([this](const RECT& client) {
      if (web_view_) web_view_->set_bounds(client);
    });
    window_->on_focus([this] {
      if (web_view_) web_view_->focus();
    });

    auto* handler = ControllerCompleted::make([this](
                                                  HRESULT result,
                                                  ICoreWebView2Controller* controller) -> HRESULT {
      if (result == E_ABORT) {
        // The window was closed before its web view stood: the program
        // ends as it does when its window is closed.
        core::log::info(core::log::kLib, "the window was closed while its web view was being made");
        exit(0);
      } else if (FAILED(result) || controller == nullptr) {
        fail_run(RunFailure{true, "the web view could not be made: " +
                                      platform::hresult_text(FAILED(result) ? result : E_POINTER)});
      } else {
        make_web_view(ComRef<ICoreWebView2Controller>::share(controller));
      }
      return S_OK;
    });
    const HRESULT requested =
        environment_->CreateCoreWebView2Controller(window_->handle(), handler);
    handler->Release();
    if (FAILED(requested)) {
      window_.reset();
      return fail("the web view could not be made: " + platform::hresult_text(requested));
    }
    window_exists_.store(true);
    // The program always asks for full screen; the window has no other look.
    window_->show_full_screen();
    return true;
  });
  if (!created) return fail(created.error());
  return success();
}

void WebView2Host::make_web_view(ComRef<ICoreWebView2Controller> controller) {
  // The window may have been closed while the engine made the web view.
  if (!window_ || stopping_.load()) {
    controller->Close();
    return;
  }
  controller_ = controller;
  TillWebViewHooks hooks;
  hooks.window = window_spec_;
  hooks.host_scripts = config_.host_scripts;
  hooks.frame_scripts = config_.frame_scripts;
  hooks.access = &access_;
  hooks.handler = config_.command_handler;
  hooks.local_files = &local_files_;
  hooks.local_origin = config_.local_origin;
  hooks.post_to_ui = [queue = queue_.get()](std::function<void()> work) {
    queue->post(std::move(work));
  };
  auto attached = TillWebView::attach(environment_, std::move(controller), std::move(hooks));
  if (!attached) return fail_run(RunFailure{true, attached.error()});
  web_view_ = std::move(*attached);
  RECT client{};
  GetClientRect(window_->handle(), &client);
  web_view_->set_bounds(client);
  if (window_spec_.focus) web_view_->focus();
  // The program's own settings, before the first page: the engine applies
  // a setting from the next navigation on.
  for (auto& step : std::exchange(waiting_steps_, {})) step(*web_view_);
  web_view_->open_first_page([this](Status opened) {
    if (!opened) fail_run(RunFailure{false, opened.error()});
  });
}

void WebView2Host::watch_environment() {
  ICoreWebView2Environment5* raw = nullptr;
  if (SUCCEEDED(environment_->QueryInterface(IID_ICoreWebView2Environment5,
                                             reinterpret_cast<void**>(&raw)))) {
    auto environment5 = ComRef<ICoreWebView2Environment5>::adopt(raw);
    // Raised once the browser's processes have ended and let go of the web
    // view's data folder.
    auto* exited = BrowserExitedHandler::make(
        [this](ICoreWebView2Environment*, ICoreWebView2BrowserProcessExitedEventArgs*) {
          browser_exited_ = true;
          core::log::info(core::log::kLib, "the web view's browser process has ended");
          return S_OK;
        });
    EventRegistrationToken token{};
    browser_exit_watched_ = SUCCEEDED(environment5->add_BrowserProcessExited(exited, &token));
    if (!browser_exit_watched_) {
      core::log::warn(core::log::kLib, "the browser's end cannot be watched on this runtime");
    }
    exited->Release();
  }
  auto* new_version = NewVersionHandler::make([this](ICoreWebView2Environment*, IUnknown*) {
    if (new_runtime_waiting_.exchange(true)) return S_OK;
    if (config_.idle == nullptr) {
      core::log::info(
          core::log::kLib,
          "a new WebView2 runtime is available; the till takes it up at its next start");
      return S_OK;
    }
    core::log::info(core::log::kLib,
                    "a new WebView2 runtime is available; the till restarts for it once nobody "
                    "has used it for " +
                        std::to_string(core::kIdleSecondsLaterChecks / 60) + " minutes");
    restart_when_idle();
    return S_OK;
  });
  EventRegistrationToken token{};
  if (FAILED(environment_->add_NewBrowserVersionAvailable(new_version, &token))) {
    core::log::warn(core::log::kLib, "new WebView2 runtimes cannot be watched for");
  }
  new_version->Release();
}

void WebView2Host::restart_when_idle() {
  if (stopping_.load()) return;
  // The update service's rule: ten minutes without input at the till.
  if (core::till_is_idle(config_.idle, /*first_check=*/false)) {
    core::log::info(core::log::kLib, "the till is idle: restarting for the new WebView2 runtime");
    restart();
    return;
  }
  work_.runtime().run_after(config_.idle_check_every, [this] { restart_when_idle(); });
}

void WebView2Host::wait_for_browser_release() {
  // The new process's web view must not meet the old browser still holding
  // the data folder: close this web view, then wait for its browser to say
  // it has ended, a few seconds at most.
  waiting_steps_.clear();
  web_view_.reset();
  if (controller_) controller_->Close();
  controller_ = {};
  // A runtime that does not tell of the end leaves nothing to wait for.
  if (!environment_ || !browser_exit_watched_ || browser_exited_) return;
  const auto deadline = std::chrono::steady_clock::now() + config_.browser_release_limit;
  while (!browser_exited_ && std::chrono::steady_clock::now() < deadline) {
    MSG message{};
    while (!browser_exited_ && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      // A quit message has done its work already: the loop has ended.
      if (message.message == WM_QUIT) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (!browser_exited_) MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  if (!browser_exited_) {
    core::log::warn(core::log::kLib,
                    "the web view's browser did not end within " +
                        std::to_string(config_.browser_release_limit.count() / 1000) +
                        " s; starting again all the same");
  }
}

bool WebView2Host::has_window(std::string_view label) {
  return label == core::kMainWindow && window_exists_.load();
}

template <typename T>
Result<T> WebView2Host::with_web_view(const core::WebViewRef& webview,
                                      std::function<Result<T>(TillWebView&)> fn) {
  const std::string label = webview.label;
  return queue_->call<T>([this, label, fn = std::move(fn)]() -> Result<T> {
    if (label != core::kMainWindow || !has_window(label)) return fail(no_window(label));
    if (!web_view_) return fail(std::string("the web view is not ready yet"));
    return fn(*web_view_);
  });
}

Result<std::string> WebView2Host::current_url(const core::WebViewRef& webview) {
  return with_web_view<std::string>(webview, [](TillWebView& view) { return view.current_url(); });
}

Status WebView2Host::navigate(const core::WebViewRef& webview, const std::string& url) {
  auto done = with_web_view<bool>(webview, [url](TillWebView& view) -> Result<bool> {
    if (auto went = view.navigate(url); !went) return fail(went.error());
    return true;
  });
  if (!done) return fail(done.error());
  return success();
}

Status WebView2Host::run_script(const core::WebViewRef& webview, const std::string& script) {
  auto done = with_web_view<bool>(webview, [script](TillWebView& view) -> Result<bool> {
    if (auto ran = view.run_script(script); !ran) return fail(ran.error());
    return true;
  });
  if (!done) return fail(done.error());
  return success();
}

Status WebView2Host::with_window(std::string_view label, std::function<void()> fn) {
  const std::string name(label);
  auto done = queue_->call<bool>([this, name, fn = std::move(fn)]() -> Result<bool> {
    if (name != core::kMainWindow || !has_window(name)) return fail(no_window(name));
    fn();
    return true;
  });
  if (!done) return fail(done.error());
  return success();
}

Status WebView2Host::unminimize(std::string_view label) {
  return with_window(label, [this] {
    if (IsIconic(window_->handle())) ShowWindow(window_->handle(), SW_RESTORE);
  });
}

Status WebView2Host::show(std::string_view label) {
  return with_window(label, [this] { window_->show_full_screen(); });
}

Status WebView2Host::set_focus(std::string_view label) {
  return with_window(label, [this] {
    SetForegroundWindow(window_->handle());
    SetFocus(window_->handle());
    if (web_view_) web_view_->focus();
  });
}

void WebView2Host::run_engine_step(const std::string& label,
                                   std::function<void(core::EngineWebView&)> step) {
  if (label != core::kMainWindow || !window_) return;
  if (web_view_) {
    step(*web_view_);
  } else {
    // The engine is still making the web view: the step runs once it stands.
    waiting_steps_.push_back(std::move(step));
  }
}

Status WebView2Host::with_engine_webview(std::string_view label,
                                         std::function<void(core::EngineWebView&)> step) {
  const std::string name(label);
  if (!step) return fail(std::string("no step to run"));
  if (queue_->on_ui_thread()) {
    if (name != core::kMainWindow || !window_) return fail(no_window(name));
    run_engine_step(name, std::move(step));
    return success();
  }
  if (stopping_.load()) return fail(std::string("the program is ending"));
  if (!has_window(name)) return fail(no_window(name));
  if (!queue_->post([this, name, step = std::move(step)]() mutable {
        run_engine_step(name, std::move(step));
      })) {
    return fail(std::string("the program is ending"));
  }
  return success();
}

void WebView2Host::exit(int code) {
  queue_->post([this, code] {
    release_instance();
    if (window_) ShowWindow(window_->handle(), SW_HIDE);
    PostQuitMessage(code);
  });
}

void WebView2Host::restart() {
  restart_requested_.store(true);
  exit(0);
}

void WebView2Host::restart_after_browser_exit(int in_a_row) {
  browser_restarts_handed_on_.store(in_a_row);
  restart();
}

void WebView2Host::spawn(std::function<void()> task) {
  work_.spawn(std::move(task));
}

void WebView2Host::spawn_blocking(std::function<void()> job) {
  work_.spawn_blocking(std::move(job));
}

Result<std::string> WebView2Host::app_data_dir() {
  return platform::app_settings_dir();
}

Result<std::string> WebView2Host::app_log_dir() {
  return log_folder();
}

platform::Opener& WebView2Host::opener() {
  return *opener_;
}

core::Status WebView2Host::keep_awake() { return platform::keep_awake(); }

platform::Autostart& WebView2Host::autostart() {
  return *autostart_;
}

void WebView2Host::release_instance() {
  if (instance_) instance_->release();
}

void WebView2Host::close_window() {
  window_exists_.store(false);
  waiting_steps_.clear();
  web_view_.reset();
  if (controller_) controller_->Close();
  controller_ = {};
  window_.reset();
  environment_ = {};
  loader_.reset();
}

void WebView2Host::shut_down() {
  if (stopping_.exchange(true)) return;
  queue_->close();
  end_in_order([this] { release_instance(); }, [this] { close_window(); }, work_);
}

}  // namespace orv::host
