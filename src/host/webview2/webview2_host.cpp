#include "host/webview2/webview2_host.hpp"

#include <windows.h>

#include <utility>

#include "core/app/program.hpp"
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

std::string str(std::string_view view) {
  return std::string(view);
}

std::string no_window(const std::string& label) {
  return "no window labelled " + label;
}

}  // namespace

WebView2HostConfig default_webview2_host_config() {
  WebView2HostConfig config;
  config.app_id = str(build::kAppId);
  config.version = str(build::kVersion);
  config.local_origin = str(build::kLocalOrigin);
  config.content_security_policy = str(build::kContentSecurityPolicy);
  config.start_page_files = start_page_files();
  config.host_scripts = host_page_scripts();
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
      opener_(std::make_unique<platform::ShellOpener>()),
      autostart_(make_program_autostart()),
      access_(AccessList::till(config_.is_local_origin, config_.is_site_origin)),
      local_files_(config_.start_page_files, config_.content_security_policy) {}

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
  shut_down();
  if (restart_requested_.load()) {
    // The new process must become the running instance, not hand over to
    // this one: the lock went first thing in shut_down(). The program takes
    // no command-line arguments, so none are passed on.
    auto started = config_.start_again ? config_.start_again() : start_this_program_again();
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

    auto* handler = ControllerCompleted::make(
        [this](HRESULT result, ICoreWebView2Controller* controller) -> HRESULT {
          if (FAILED(result) || controller == nullptr) {
            fail_run(
                RunFailure{true, "the web view could not be made: " +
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
  for (auto& step : std::exchange(waiting_steps_, {})) step(*web_view_);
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

void WebView2Host::run_platform_step(const std::string& label,
                                     std::function<void(core::PlatformWebView&)> step) {
  if (label != core::kMainWindow || !window_) return;
  if (web_view_) {
    step(*web_view_);
  } else {
    // The engine is still making the web view: the step runs once it stands.
    waiting_steps_.push_back(std::move(step));
  }
}

Status WebView2Host::with_platform_webview(std::string_view label,
                                           std::function<void(core::PlatformWebView&)> step) {
  const std::string name(label);
  if (!step) return fail(std::string("no step to run"));
  if (queue_->on_ui_thread()) {
    if (name != core::kMainWindow || !window_) return fail(no_window(name));
    run_platform_step(name, std::move(step));
    return success();
  }
  if (stopping_.load()) return fail(std::string("the program is ending"));
  if (!has_window(name)) return fail(no_window(name));
  if (!queue_->post([this, name, step = std::move(step)]() mutable {
        run_platform_step(name, std::move(step));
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

core::Opener& WebView2Host::opener() {
  return *opener_;
}

core::Autostart& WebView2Host::autostart() {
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
