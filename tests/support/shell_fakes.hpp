// Fakes for the shell's tests: the tests' own reference URLs, a host that
// records what the shell asks of it, an opener that records URLs, a log
// capture, and a recovery runtime whose threads and sleeps the test drives.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/host/host.hpp"
#include "core/shell/supervision.hpp"
#include "core/url/reference_urls.hpp"
#include "core/util/log.hpp"
#include "support/log_capture.hpp"

namespace orv::testing {

using platform::Autostart;
using core::EngineWebView;
using core::fail;
using core::Host;
using core::kMainWindow;
using platform::Opener;
using core::make_reference_urls;
using core::ReferenceUrls;
using core::Result;
using core::Status;
using core::success;
using core::SupervisionRuntime;
using core::WebViewRef;
using core::WindowSpec;

// The reference URLs of these tests, fixed here so that no case depends on
// the site URL or local origin a build was configured with. The local origin
// is none a build uses, so that code reading the build's shows.
inline constexpr std::string_view kTestSiteUrl = "https://till.orvane.example/";
inline constexpr std::string_view kTestLocalOrigin = "orvtill://test.localhost";

inline ReferenceUrls test_urls() {
  return make_reference_urls(kTestSiteUrl, kTestLocalOrigin);
}

class RecordingOpener : public Opener {
 public:
  Status open_url(const std::string& url) override {
    opened.push_back(url);
    return success();
  }
  std::vector<std::string> opened;
};

class NoAutostart : public Autostart {
 public:
  Status enable() override { return success(); }
  Status disable() override { return success(); }
  Result<bool> is_enabled() override { return false; }
};

class ShellHost : public Host {
 public:
  std::string version() const override { return "0.1.0"; }
  bool has_window(std::string_view label) override { return window && label == kMainWindow; }
  Result<std::string> current_url(const WebViewRef&) override {
    if (current_url_error) return fail(std::string(*current_url_error));
    return current;
  }
  Status navigate(const WebViewRef&, const std::string& url) override {
    std::lock_guard lock(mutex);
    if (navigate_error) return fail(std::string(*navigate_error));
    navigations.push_back(url);
    return success();
  }
  Status run_script(const WebViewRef&, const std::string& script) override {
    scripts.push_back(script);
    return success();
  }
  Status unminimize(std::string_view label) override { return window_request("unminimize", label); }
  Status show(std::string_view label) override { return window_request("show", label); }
  Status set_focus(std::string_view label) override { return window_request("focus", label); }
  Status create_window(const WindowSpec& window_spec) override {
    if (create_window_error) return fail(std::string(*create_window_error));
    created = window_spec;
    window = true;
    current = window_spec.url;
    return success();
  }
  Status with_engine_webview(std::string_view, std::function<void(EngineWebView&)> step) override {
    if (engine_webview_error) return fail(std::string(*engine_webview_error));
    hook_steps.push_back(std::move(step));
    return success();
  }
  void exit(int code) override { exit_codes.push_back(code); }
  void restart() override { ++restarts; }
  void restart_after_browser_exit(int in_a_row) override {
    browser_restarts.push_back(in_a_row);
    restart();
  }
  int browser_restarts_before() const override { return restarts_before; }
  void spawn(std::function<void()> task) override { task(); }
  void spawn_blocking(std::function<void()> job) override { job(); }
  Result<std::string> app_data_dir() override { return std::string("/nonexistent"); }
  Result<std::string> app_log_dir() override { return std::string("/nonexistent"); }
  Opener& opener() override { return opener_; }
  Autostart& autostart() override { return autostart_; }

  Status window_request(const std::string& what, std::string_view label) {
    window_requests.push_back(what + " " + std::string(label));
    if (window_requests_fail) return fail(what + " failed");
    return success();
  }

  std::mutex mutex;
  bool window = true;
  bool window_requests_fail = false;
  std::vector<std::string> window_requests;
  std::string current;
  std::optional<std::string> current_url_error;
  std::optional<std::string> navigate_error;
  std::optional<std::string> create_window_error;
  std::optional<std::string> engine_webview_error;
  std::vector<std::string> navigations;
  std::vector<std::string> scripts;
  std::vector<int> exit_codes;
  int restarts = 0;
  // The counts the browser-exit restarts handed on, and the count this
  // process was started with.
  std::vector<int> browser_restarts;
  int restarts_before = 0;
  WindowSpec created;
  std::vector<std::function<void(EngineWebView&)>> hook_steps;
  RecordingOpener opener_;
  NoAutostart autostart_;
};

// Recovery threads are queued and run by the test; sleeps advance a fake
// clock and can run a callback at a chosen point, so a 10 s + 20 s probe runs
// in no time.
class DrivenRuntime {
 public:
  SupervisionRuntime runtime() {
    SupervisionRuntime runtime;
    runtime.start_thread = [this](std::function<void()> work) {
      queued.push_back(std::move(work));
    };
    runtime.sleep = [this](std::chrono::milliseconds delay) {
      sleeps.push_back(delay);
      now += static_cast<std::uint64_t>(delay.count());
      if (on_sleep) on_sleep(delay);
    };
    runtime.monotonic_ms = [this] { return now; };
    return runtime;
  }
  // Runs every queued thread body, including ones queued while running.
  void run_threads() {
    while (!queued.empty()) {
      auto work = std::move(queued.front());
      queued.pop_front();
      work();
    }
  }

  std::uint64_t now = 5'000;
  std::deque<std::function<void()>> queued;
  std::vector<std::chrono::milliseconds> sleeps;
  std::function<void(std::chrono::milliseconds)> on_sleep;
};

}  // namespace orv::testing
