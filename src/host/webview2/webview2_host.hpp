// The web view host on Windows: a Win32 window holding a WebView2 web view.
// The UI thread is the thread that makes the host and runs its message loop;
// work reaches it through the UI queue. What the program asks of a host is
// the same as on Linux (core::Host); the access list, the page call gate,
// the start page's files, the single instance's claim and the end's order
// are the ones in host/common/, shared with the Qt host.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "WebView2.h"
#include "core/host/host.hpp"
#include "core/printing/installed_printers.hpp"
#include "core/util/result.hpp"
#include "core/util/runtime.hpp"
#include "host/common/access_list.hpp"
#include "host/common/embedded_files.hpp"
#include "host/common/local_origin_files.hpp"
#include "host/common/orderly_end.hpp"
#include "host/common/page_call_gate.hpp"
#include "host/webview2/com_ref.hpp"
#include "host/webview2/main_window.hpp"
#include "host/webview2/single_instance.hpp"
#include "host/webview2/ui_queue.hpp"
#include "host/webview2/webview2_loader.hpp"
#include "platform/system/idle_source.hpp"

namespace orv::host {

class TillWebView;

struct WebView2HostConfig {
  std::string app_id;
  std::string version;
  std::string local_origin;  // "http://orvtill.localhost"
  std::string content_security_policy;
  std::span<const EmbeddedFile> start_page_files;
  // The host's own page scripts, before the program's init script, and
  // those for every frame.
  std::string host_scripts;
  std::string frame_scripts;
  CommandHandler command_handler;
  // Which pages the access list grants.
  OriginTest is_local_origin;
  OriginTest is_site_origin;
  bool single_instance = true;
  // Runs once this process is the running instance (at once without the
  // single instance), before anything else: the program opens its log here,
  // so that a second start never writes into the running till's log.
  std::function<void()> on_running_instance;
  // Runs in the running instance, on the UI thread, each time the program is
  // started again.
  std::function<void()> on_second_start;
  // Starts the WebView2 environment; `done` runs once, on the UI thread.
  // Empty: the installed runtime's, through WebView2Loader.dll beside the
  // program (the tests give a stand-in engine).
  std::function<void(WebView2Loader::EnvironmentDone done)> start_environment;
  // Starts the program again after a run that ended in a restart. Empty:
  // start_this_program_again (the tests record the request instead).
  std::function<core::Status()> start_again;
  // When the session last had input: a new WebView2 runtime is taken up by
  // a restart once nobody has used the till for as long as an update waits.
  // None: the new runtime comes with the till's next start. The default
  // configuration gives the session's last input as Windows records it.
  platform::IdleSource* idle = nullptr;
  // Opens addresses in the user's default browser. Empty: the shell's.
  std::shared_ptr<platform::Opener> opener;
  // How often an idle till is looked for, once a new runtime is there.
  std::chrono::milliseconds idle_check_every{std::chrono::seconds(60)};
  // How long a restart waits for the old browser process to release the web
  // view's data folder.
  std::chrono::milliseconds browser_release_limit{std::chrono::seconds(5)};
};

// The environment variable that tells the new process how many browser-exit
// restarts in a row led to it (the program's own hand-over between its
// processes; nothing else sets it).
inline constexpr wchar_t kBrowserRestartsVariable[] = L"ORV_TILL_BROWSER_RESTARTS";

// The build's settings and the embedded start page and scripts.
WebView2HostConfig default_webview2_host_config();

class WebView2Host final : public core::Host {
 public:
  // On the UI thread, with COM started there as a single-threaded apartment.
  static core::Result<std::unique_ptr<WebView2Host>> create(WebView2HostConfig config);
  ~WebView2Host() override;

  // The single instance, the WebView2 environment, then `start_up` once on
  // the UI thread, then the message loop. Gives the exit code (0 when
  // another instance took the start over), or the error of the runtime, of
  // the start-up or of the host; the person at the till has been told of a
  // failed start by then. A restart starts the program again at the end.
  core::Result<int> run(const std::function<core::Status()>& start_up);

  std::string version() const override { return config_.version; }
  bool has_window(std::string_view label) override;
  core::Result<std::string> current_url(const core::WebViewRef& webview) override;
  core::Status navigate(const core::WebViewRef& webview, const std::string& url) override;
  core::Status run_script(const core::WebViewRef& webview, const std::string& script) override;
  core::Status unminimize(std::string_view label) override;
  core::Status show(std::string_view label) override;
  core::Status set_focus(std::string_view label) override;
  core::Status create_window(const core::WindowSpec& window_spec) override;
  core::Status with_engine_webview(std::string_view label,
                                   std::function<void(core::EngineWebView&)> step) override;
  void exit(int code) override;
  void restart() override;
  void restart_after_browser_exit(int in_a_row) override;
  int browser_restarts_before() const override { return browser_restarts_before_; }
  void spawn(std::function<void()> task) override;
  void spawn_blocking(std::function<void()> job) override;
  core::Result<std::string> app_data_dir() override;
  core::Result<std::string> app_log_dir() override;
  platform::Opener& opener() override;
  platform::Autostart& autostart() override;

  core::Runtime& runtime() { return work_.runtime(); }
  // The session's idle time, for the update service: the configuration's
  // idle source, which must be set to ask for it.
  platform::IdleSource& idle_source() { return *config_.idle; }
  // Asks Windows to keep the PC and its display awake for as long as the
  // calling thread lives: call it on the UI thread.
  core::Status keep_awake();
  // The installed printers: the Windows print spooler's.
  core::InstalledPrinters& installed_printers() { return printers_; }
  // True when background work outlived the end's wait (see BackgroundWork).
  bool background_work_left() const { return work_.work_left(); }

 private:
  // Why the run ends without the loop's own exit code.
  struct RunFailure {
    bool runtime = false;  // the WebView2 runtime itself (missing, failed)
    std::string error;
  };

  WebView2Host(WebView2HostConfig config, std::unique_ptr<UiQueue> queue);
  void fail_run(RunFailure failure);
  void start_environment(const std::function<core::Status()>& start_up);
  // The environment's own events: its browser process's end, a new runtime.
  void watch_environment();
  void restart_when_idle();
  // Before a restart: the web view closed, then its browser's end awaited.
  void wait_for_browser_release();
  void make_web_view(ComRef<ICoreWebView2Controller> controller);
  core::Status with_window(std::string_view label, std::function<void()> fn);
  template <typename T>
  core::Result<T> with_web_view(const core::WebViewRef& webview,
                                std::function<core::Result<T>(TillWebView&)> fn);
  void run_engine_step(const std::string& label, std::function<void(core::EngineWebView&)> step);
  // Takes the single-instance lock or hands this start over.
  core::Result<Claim> claim_instance();
  void release_instance();
  void close_window();
  void shut_down();

  WebView2HostConfig config_;
  std::unique_ptr<UiQueue> queue_;
  BackgroundWork work_;
  std::unique_ptr<platform::Opener> opener_;
  std::unique_ptr<platform::Autostart> autostart_;
  core::SpoolerPrinters printers_;
  std::unique_ptr<SingleInstance> instance_;
  AccessList access_;
  LocalOriginFiles local_files_;

  // UI thread only, from here on.
  // The message loop has ended: a failed start is being told in a message
  // box, whose own loop is the one running.
  bool loop_ended_ = false;
  std::optional<WebView2Loader> loader_;
  ComRef<ICoreWebView2Environment> environment_;
  std::unique_ptr<MainWindow> window_;
  core::WindowSpec window_spec_;
  ComRef<ICoreWebView2Controller> controller_;
  std::unique_ptr<TillWebView> web_view_;
  // Engine web view steps asked for before the web view stood.
  std::vector<std::function<void(core::EngineWebView&)>> waiting_steps_;
  std::optional<RunFailure> failure_;

  bool browser_exit_watched_ = false;
  bool browser_exited_ = false;
  int browser_restarts_before_ = 0;
  std::atomic<int> browser_restarts_handed_on_{0};
  std::atomic<bool> new_runtime_waiting_{false};

  std::atomic<bool> window_exists_{false};
  std::atomic<bool> stopping_{false};
  std::atomic<bool> restart_requested_{false};
};

}  // namespace orv::host
