// The web view host as the program sees it: the window, the page in it, page
// calls, exit and restart, background work, per-user folders and the
// ready-made components. The Qt WebEngine host implements it on Linux; tests
// use an in-memory host. Nothing here names a toolkit or an OS.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/url/url.hpp"
#include "core/util/json.hpp"
#include "core/util/result.hpp"
#include "platform/device/autostart.hpp"
#include "platform/system/idle_source.hpp"
#include "platform/system/opener.hpp"

namespace orv::core {

// The label of the program's one window.
inline constexpr std::string_view kMainWindow = "main";

// A handle on one web view (the window that holds it, by label).
struct WebViewRef {
  std::string label;
};

// Answers a page call exactly once: resolve with a JSON value, or reject with
// a JSON value (the program only ever rejects with a JSON string).
class Responder {
 public:
  virtual ~Responder() = default;
  virtual void resolve(const Json& value) = 0;
  virtual void reject(const Json& value) = 0;
};

// One call that a page made through the host's invoke function.
struct PageCall {
  std::string command;
  // The argument object. A call whose payload came as raw bytes instead of a
  // JSON object has `bytes_payload` set and `args` null; one whose argument
  // text could not be read (read_call_arguments) has `args` null and the
  // reason in `args_error`.
  Json args = Json::object();
  bool bytes_payload = false;
  WebViewRef webview;
  std::shared_ptr<Responder> responder;
  std::string args_error;
  // The top-level page that made the call, as the host read and parsed it when
  // the call came in; empty when the host gave none.
  std::shared_ptr<const ParsedUrlText> caller_page = nullptr;
  // The argument text was refused unread for its size (`args_error` says so).
  bool args_too_large = false;
};

enum class PageLoadEvent { Started, Finished };

// What the program asks of the one window when it creates it.
struct WindowSpec {
  std::string label;
  std::string url;  // the first page
  std::string title;
  int width = 1280;  // inner size when not full screen, logical pixels
  int height = 800;
  int min_width = 800;
  int min_height = 600;
  bool fullscreen = true;   // borderless, on the monitor it opens on
  bool decorations = false;
  bool focus = true;
  // Runs in the main frame only, before any page script.
  std::string init_script;
  // Asked before every navigation; false cancels it.
  std::function<bool(const std::string& url)> on_navigation;
  // Asked for every requested new window; no window is ever made.
  std::function<void(const std::string& url)> on_new_window;
  std::function<void(const std::string& url, PageLoadEvent event)> on_page_load;
};

// The web view's own settings and events, as the engine offers them. On the
// Qt host: context menu policy, no browser shortcuts of its own, render process
// termination (kind 1), the host's hang watchdog (kind 2), and load results
// mapped to the web error status numbers (14 for a cancelled navigation).
class EngineWebView {
 public:
  virtual ~EngineWebView() = default;
  virtual Status disable_default_context_menus() = 0;
  // Gives false when the engine does not offer the setting.
  virtual Result<bool> disable_browser_accelerator_keys() = 0;
  // The handler gets the process failed kind (0 browser process exited,
  // 1 render process exited, 2 render process unresponsive, others).
  virtual Status add_process_failed_handler(std::function<void(int kind)> handler) = 0;
  // The handler gets IsSuccess and WebErrorStatus of each completed navigation.
  virtual Status add_navigation_completed_handler(
      std::function<void(bool is_success, int web_error_status)> handler) = 0;
};

class Host {
 public:
  virtual ~Host() = default;

  // The application version text.
  virtual std::string version() const = 0;

  // --- windows and pages; callable from any thread --------------------------
  virtual bool has_window(std::string_view label) = 0;
  // The URL of the top-level document the web view shows now.
  virtual Result<std::string> current_url(const WebViewRef& webview) = 0;
  virtual Status navigate(const WebViewRef& webview, const std::string& url) = 0;
  // Runs a script in the current page; its result is not awaited.
  virtual Status run_script(const WebViewRef& webview, const std::string& script) = 0;
  // Second start: leave the minimised state, show, take the focus. Each is
  // asked even if the one before failed.
  virtual Status unminimize(std::string_view label) = 0;
  virtual Status show(std::string_view label) = 0;
  virtual Status set_focus(std::string_view label) = 0;

  // Creates a window; fails with the host's error text.
  virtual Status create_window(const WindowSpec& window_spec) = 0;
  // Runs `step` on the UI thread with the window's web view. Fails when the
  // request cannot be placed.
  virtual Status with_engine_webview(std::string_view label,
                                     std::function<void(EngineWebView&)> step) = 0;

  // --- process -----------------------------------------------------------------
  // An orderly end of the program with the exit code.
  virtual void exit(int code) = 0;
  // An orderly end, then the same executable started again.
  virtual void restart() = 0;
  // The restart after the web view's browser process exited, the
  // `in_a_row`-th such restart without a steady run between them: the new
  // process learns the count (browser_restarts_before). Hosts whose engine
  // has no browser process of its own simply restart.
  virtual void restart_after_browser_exit(int in_a_row) {
    (void)in_a_row;
    restart();
  }
  // How many restarts after a browser exit, in a row, led to this process;
  // 0 for any other start.
  virtual int browser_restarts_before() const { return 0; }

  // --- background work ---------------------------------------------------------
  // Runs a task on the async runtime, off the UI thread.
  virtual void spawn(std::function<void()> task) = 0;
  // Runs blocking work (printer jobs, listings) on the growable blocking pool.
  virtual void spawn_blocking(std::function<void()> job) = 0;

  // --- per-user folders ----------------------------------------------------------
  // Roaming application-data folder of this application (settings file).
  virtual Result<std::string> app_data_dir() = 0;
  // Log folder of this application.
  virtual Result<std::string> app_log_dir() = 0;

  // --- components ------------------------------------------------------------------
  virtual platform::Opener& opener() = 0;
  virtual platform::Autostart& autostart() = 0;
};

}  // namespace orv::core
