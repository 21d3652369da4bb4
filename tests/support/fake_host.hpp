// An in-memory Host for tests: settable page URLs per web view, recorded
// navigations, scripts, exits and restarts, and real threads for spawn and
// spawn_blocking (joined when the host goes away), so task commands run off
// the caller's thread as they do in the program.
//
//   orv::testing::FakeHost host;
//   host.set_url("main", "https://till.orvane.example/bills");
//   auto responder = std::make_shared<orv::testing::RecordingResponder>();
//   ... dispatch a PageCall with that responder ...
//   ASSERT_TRUE(responder->wait(std::chrono::seconds(10)));
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "core/host/host.hpp"

namespace orv::testing {

// Records the one outcome of a page call; safe to wait on from the test thread.
class RecordingResponder final : public core::Responder {
 public:
  void resolve(const core::Json& value) override { record(true, value); }
  void reject(const core::Json& value) override { record(false, value); }

  // True once an outcome arrived (within `limit`).
  bool wait(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return calls_ > 0; });
  }
  bool answered() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_ > 0;
  }
  // How often resolve or reject was called (a responder is used exactly once).
  int calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  bool resolved() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_ > 0 && resolved_;
  }
  bool rejected() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_ > 0 && !resolved_;
  }
  core::Json value() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return value_;
  }

 private:
  void record(bool resolved, const core::Json& value) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (calls_++ == 0) {
        resolved_ = resolved;
        value_ = value;
      }
    }
    changed_.notify_all();
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  int calls_ = 0;
  bool resolved_ = false;
  core::Json value_;
};

class FakeOpener final : public platform::Opener {
 public:
  core::Status open_url(const std::string& url) override {
    std::lock_guard<std::mutex> lock(mutex_);
    opened_.push_back(url);
    return core::success();
  }
  std::vector<std::string> opened() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return opened_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> opened_;
};

class FakeAutostart final : public platform::Autostart {
 public:
  core::Status enable() override { return set(true); }
  core::Status disable() override { return set(false); }
  core::Result<bool> is_enabled() override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (failure_) return core::fail(*failure_);
    return enabled_;
  }
  // Every later call fails with `text` (nullopt: works again).
  void fail_with(std::optional<std::string> text) {
    std::lock_guard<std::mutex> lock(mutex_);
    failure_ = std::move(text);
  }

 private:
  core::Status set(bool enabled) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (failure_) return core::fail(*failure_);
    enabled_ = enabled;
    return core::success();
  }
  std::mutex mutex_;
  bool enabled_ = false;
  std::optional<std::string> failure_;
};

class FakeHost final : public core::Host {
 public:
  // How spawn and spawn_blocking treat work, to drive the failure paths of a
  // runtime that is shutting down or cannot start threads.
  enum class WorkMode { Run, Drop, Throw };

  FakeHost() = default;
  ~FakeHost() override { join_all(); }
  FakeHost(const FakeHost&) = delete;
  FakeHost& operator=(const FakeHost&) = delete;

  // --- set-up ------------------------------------------------------------------
  void set_version(std::string version) { locked([&] { version_ = std::move(version); }); }
  // The page the web view `label` shows; a window with no URL set does not exist.
  void set_url(const std::string& label, std::string url) {
    locked([&] { urls_[label] = std::move(url); });
  }
  // current_url fails with `text` for every web view (nullopt: works again).
  void fail_current_url(std::optional<std::string> text) {
    locked([&] { url_failure_ = std::move(text); });
  }
  void set_task_mode(WorkMode mode) { locked([&] { task_mode_ = mode; }); }
  void set_blocking_mode(WorkMode mode) { locked([&] { blocking_mode_ = mode; }); }
  void set_app_data_dir(std::string dir) { locked([&] { data_dir_ = std::move(dir); }); }
  // The web view with_engine_webview hands its step (none: it fails, saying so).
  void set_engine_webview(core::EngineWebView* webview) {
    locked([&] { webview_ = webview; });
  }
  void set_app_log_dir(std::string dir) { locked([&] { log_dir_ = std::move(dir); }); }

  // --- what happened -------------------------------------------------------------
  std::vector<std::pair<std::string, std::string>> navigations() const {
    return locked([&] { return navigations_; });
  }
  std::vector<std::pair<std::string, std::string>> scripts() const {
    return locked([&] { return scripts_; });
  }
  std::vector<int> exits() const { return locked([&] { return exits_; }); }
  int restarts() const { return locked([&] { return restarts_; }); }
  std::vector<core::WindowSpec> windows() const { return locked([&] { return windows_; }); }
  // Calls made from the UI thread stand-in cannot be told apart here; these
  // count what was handed to the two pools.
  int spawned_tasks() const { return locked([&] { return spawned_tasks_; }); }
  int spawned_jobs() const { return locked([&] { return spawned_jobs_; }); }

  // Waits until every task and job started so far has ended.
  bool wait_idle(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    std::unique_lock<std::mutex> lock(mutex_);
    return idle_.wait_for(lock, limit, [&] { return running_ == 0; });
  }

  FakeOpener& fake_opener() { return opener_; }
  FakeAutostart& fake_autostart() { return autostart_; }

  // --- Host ------------------------------------------------------------------------
  std::string version() const override { return locked([&] { return version_; }); }

  bool has_window(std::string_view label) override {
    return locked([&] { return urls_.count(std::string(label)) > 0; });
  }

  core::Result<std::string> current_url(const core::WebViewRef& webview) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (url_failure_) return core::fail(*url_failure_);
    auto found = urls_.find(webview.label);
    if (found == urls_.end()) return core::fail("window " + webview.label + " not found");
    return found->second;
  }

  core::Status navigate(const core::WebViewRef& webview, const std::string& url) override {
    std::lock_guard<std::mutex> lock(mutex_);
    navigations_.emplace_back(webview.label, url);
    urls_[webview.label] = url;
    return core::success();
  }

  core::Status run_script(const core::WebViewRef& webview, const std::string& script) override {
    std::lock_guard<std::mutex> lock(mutex_);
    scripts_.emplace_back(webview.label, script);
    return core::success();
  }

  core::Status unminimize(std::string_view) override { return core::success(); }
  core::Status show(std::string_view) override { return core::success(); }
  core::Status set_focus(std::string_view) override { return core::success(); }

  core::Status create_window(const core::WindowSpec& window_spec) override {
    std::lock_guard<std::mutex> lock(mutex_);
    windows_.push_back(window_spec);
    urls_[window_spec.label] = window_spec.url;
    return core::success();
  }

  core::Status with_engine_webview(std::string_view,
                                   std::function<void(core::EngineWebView&)> step) override {
    core::EngineWebView* webview = locked([&] { return webview_; });
    if (!webview) return core::fail(std::string("the fake host has no engine web view"));
    step(*webview);
    return core::success();
  }

  void exit(int code) override { locked([&] { exits_.push_back(code); }); }
  void restart() override { locked([&] { ++restarts_; }); }

  void spawn(std::function<void()> task) override {
    start(std::move(task), task_mode(), spawned_tasks_);
  }
  void spawn_blocking(std::function<void()> job) override {
    start(std::move(job), blocking_mode(), spawned_jobs_);
  }

  core::Result<std::string> app_data_dir() override { return locked([&] { return data_dir_; }); }
  core::Result<std::string> app_log_dir() override { return locked([&] { return log_dir_; }); }

  platform::Opener& opener() override { return opener_; }
  platform::Autostart& autostart() override { return autostart_; }

 private:
  template <typename F>
  auto locked(F&& f) const -> decltype(f()) {
    std::lock_guard<std::mutex> lock(mutex_);
    return f();
  }
  template <typename F>
  auto locked(F&& f) -> decltype(f()) {
    std::lock_guard<std::mutex> lock(mutex_);
    return f();
  }
  WorkMode task_mode() const { return locked([&] { return task_mode_; }); }
  WorkMode blocking_mode() const { return locked([&] { return blocking_mode_; }); }

  void start(std::function<void()> work, WorkMode mode, int& counter) {
    if (mode == WorkMode::Throw) throw std::runtime_error("no thread could be started");
    std::unique_lock<std::mutex> lock(mutex_);
    ++counter;
    if (mode == WorkMode::Drop) {
      lock.unlock();
      work = nullptr;  // destroyed unrun, as a stopping runtime does
      return;
    }
    ++running_;
    threads_.emplace_back([this, work = std::move(work)]() mutable {
      try {
        work();
      } catch (...) {
      }
      work = nullptr;  // release captures before the host counts the work as ended
      {
        std::lock_guard<std::mutex> done(mutex_);
        --running_;
      }
      idle_.notify_all();
    });
  }

  void join_all() {
    while (true) {
      std::vector<std::thread> threads;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        threads.swap(threads_);
      }
      if (threads.empty()) return;
      for (auto& thread : threads) thread.join();
    }
  }

  mutable std::mutex mutex_;
  std::condition_variable idle_;
  std::string version_ = "0.1.0";
  std::map<std::string, std::string> urls_;
  std::optional<std::string> url_failure_;
  WorkMode task_mode_ = WorkMode::Run;
  WorkMode blocking_mode_ = WorkMode::Run;
  std::string data_dir_ = "/nonexistent/app-data";
  core::EngineWebView* webview_ = nullptr;
  std::string log_dir_ = "/nonexistent/app-log";
  std::vector<std::pair<std::string, std::string>> navigations_;
  std::vector<std::pair<std::string, std::string>> scripts_;
  std::vector<int> exits_;
  int restarts_ = 0;
  std::vector<core::WindowSpec> windows_;
  int spawned_tasks_ = 0;
  int spawned_jobs_ = 0;
  int running_ = 0;
  std::vector<std::thread> threads_;
  FakeOpener opener_;
  FakeAutostart autostart_;
};

}  // namespace orv::testing
