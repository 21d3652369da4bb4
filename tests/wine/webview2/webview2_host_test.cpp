// The Windows host around the web view, against the stand-in engine: the
// program's start-up runs once the environment stands, the window's web
// view is made on it and the program's engine steps wait for it, host
// calls from other threads reach the page through the UI thread, exit ends
// the run with its code, and a runtime or start-up that fails ends the run
// with the engine's or the program's error.
#include "host/webview2/webview2_host.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/url/reference_urls.hpp"
#include "core/util/log.hpp"
#include "engine_loop.hpp"
#include "host/webview2/start_failure.hpp"
#include "making_environment.hpp"
#include "platform/windows/util/win_text.hpp"

namespace orv::host {
namespace {

using namespace std::chrono_literals;
using orv::testing::EngineLoop;
using orv::testing::FakeController;
using orv::testing::FakeEngineParts;
using orv::testing::FakeSettings;
using orv::testing::FakeWebView;
using orv::testing::MakingEnvironment;

// Ends a run that has not ended by itself within `limit` (with status 99),
// so that a fault fails its test instead of hanging it.
class RunLimit {
 public:
  RunLimit(WebView2Host& host, std::chrono::milliseconds limit)
      : watch_([this, &host, limit] {
          std::unique_lock lock(mutex_);
          if (!ended_.wait_for(lock, limit, [this] { return done_; })) host.exit(99);
        }) {}
  ~RunLimit() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    ended_.notify_all();
    watch_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  std::thread watch_;
};

class WebView2HostTest : public ::testing::Test {
 protected:
  WebView2HostTest()
      : settings(engine.settings),
        webview(engine.webview),
        controller(engine.controller),
        environment(engine.environment) {}

  void SetUp() override {
    // Nobody answers a message box here.
    SetEnvironmentVariableW(L"ORV_TILL_NO_DIALOGS", L"1");
    core::log::set_capture([this](core::log::Level, std::string_view, std::string_view message) {
      std::lock_guard lock(log_mutex);
      log.emplace_back(message);
    });
  }
  void TearDown() override {
    core::log::set_capture(nullptr);
    EngineLoop::forget();
  }

  // A host on this thread whose environment is the stand-in (or fails with
  // `environment_error`). `adjust` changes its configuration first.
  std::unique_ptr<WebView2Host> make_host(
      std::string environment_error = {},
      const std::function<void(WebView2HostConfig&)>& adjust = {}) {
    WebView2HostConfig config;
    config.app_id = "test.orvane.till.host";
    config.version = "0.1.0";
    config.local_origin = "http://orvtill.localhost";
    config.single_instance = false;
    config.is_local_origin = [](const orv::core::Url& url) {
      return same_scheme_host_port(url, orv::core::parse_reference_url("http://orvtill.localhost"));
    };
    config.is_site_origin = [](const orv::core::Url& url) {
      return same_scheme_host_port(url, orv::core::parse_reference_url("https://till.example"));
    };
    config.command_handler = [](core::PageCall) { return false; };
    // A restart is recorded, never a real start of this test program.
    config.start_again = [this]() -> core::Status {
      wchar_t count[16] = {};
      GetEnvironmentVariableW(kBrowserRestartsVariable, count, 16);
      started_again.push_back(platform::to_utf8(count));
      return core::success();
    };
    engine.start_in(config, std::move(environment_error));
    if (adjust) adjust(config);
    auto made = WebView2Host::create(std::move(config));
    EXPECT_TRUE(made) << (made ? "" : made.error());
    return made ? std::move(*made) : nullptr;
  }

  static core::WindowSpec main_window() {
    core::WindowSpec window;
    window.label = "main";
    window.url = "http://orvtill.localhost/index.html";
    window.title = "Orvane Till";
    return window;
  }

  std::vector<std::string> logged() {
    std::lock_guard lock(log_mutex);
    return log;
  }

  FakeEngineParts engine;
  ComRef<FakeSettings> settings;
  ComRef<FakeWebView> webview;
  ComRef<FakeController> controller;
  ComRef<MakingEnvironment> environment;
  bool logged_line(const std::string& line) {
    const auto lines = logged();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  std::mutex log_mutex;
  std::vector<std::string> log;
  // Each start of the program again, with the browser restarts handed on.
  std::vector<std::string> started_again;
};

TEST_F(WebView2HostTest, StartUpMakesTheWindowAndItsStepsRunOnceTheWebViewStands) {
  auto host = make_host();
  ASSERT_TRUE(host);
  std::vector<std::string> order;
  std::thread worker;
  std::atomic<bool> worker_done{false};
  core::Result<std::string> url_from_worker = core::fail(std::string("not asked"));
  core::Status script_from_worker = core::fail(std::string("not asked"));

  auto ran = host->run([&]() -> core::Status {
    order.push_back("start_up");
    if (auto made = host->create_window(main_window()); !made) return made;
    EXPECT_TRUE(host->has_window("main"));
    // Asked before the engine has made the web view: it waits for it.
    auto placed = host->with_engine_webview("main", [&](core::EngineWebView& view) {
      order.push_back("step");
      EXPECT_TRUE(view.disable_default_context_menus());
      webview->source = "http://orvtill.localhost/index.html";
      // The program's calls from another thread, while the loop runs.
      worker = std::thread([&] {
        url_from_worker = host->current_url(core::WebViewRef{"main"});
        script_from_worker = host->run_script(core::WebViewRef{"main"}, "window.x = 1");
        worker_done = true;
        host->exit(7);
      });
    });
    EXPECT_TRUE(placed) << placed.error();
    return core::success();
  });
  if (worker.joinable()) worker.join();

  ASSERT_TRUE(ran) << ran.error();
  EXPECT_EQ(*ran, 7);
  EXPECT_EQ(order, (std::vector<std::string>{"start_up", "step"}));
  EXPECT_EQ(environment->parents.size(), 1u);
  EXPECT_EQ(settings->put.at("AreDefaultContextMenusEnabled"), false);
  EXPECT_EQ(webview->navigated, (std::vector<std::string>{"http://orvtill.localhost/index.html"}));
  // The step's setting and the page scripts were in before the first page.
  ASSERT_EQ(webview->navigations.size(), 1u);
  EXPECT_EQ(webview->navigations[0].settings.count("AreDefaultContextMenusEnabled"), 1u);
  EXPECT_EQ(webview->navigations[0].scripts_ready, webview->document_scripts.size());
  // The web view fills the window, and has the focus it asked for.
  ASSERT_FALSE(controller->bounds.empty());
  EXPECT_GT(controller->bounds.back().right, 0);
  EXPECT_FALSE(controller->focus_moves.empty());
  ASSERT_TRUE(worker_done.load());
  ASSERT_TRUE(url_from_worker) << url_from_worker.error();
  EXPECT_EQ(*url_from_worker, "http://orvtill.localhost/index.html");
  EXPECT_TRUE(script_from_worker) << script_from_worker.error();
  EXPECT_EQ(webview->executed, (std::vector<std::string>{"window.x = 1"}));
  // After the end, the window is gone and host calls say so.
  EXPECT_FALSE(host->has_window("main"));
  auto late = host->current_url(core::WebViewRef{"main"});
  EXPECT_FALSE(late);
}

TEST_F(WebView2HostTest, TheOneWindowIsMainAndIsMadeOnce) {
  auto host = make_host();
  ASSERT_TRUE(host);
  std::vector<std::string> errors;
  auto ran = host->run([&]() -> core::Status {
    core::WindowSpec other = main_window();
    other.label = "side";
    errors.push_back(host->create_window(other).error());
    EXPECT_TRUE(host->create_window(main_window()));
    errors.push_back(host->create_window(main_window()).error());
    errors.push_back(host->with_engine_webview("side", [](core::EngineWebView&) {}).error());
    errors.push_back(host->unminimize("side").error());
    host->exit(0);
    return core::success();
  });
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_EQ(errors, (std::vector<std::string>{
                        "the host has one window, main, not side", "the window main exists already",
                        "no window labelled side", "no window labelled side"}));
}

TEST_F(WebView2HostTest, ARuntimeThatFailsEndsTheRunWithTheEnginesError) {
  auto host = make_host("CreateCoreWebView2EnvironmentWithOptions failed: File not found.");
  ASSERT_TRUE(host);
  bool started = false;
  auto ran = host->run([&] {
    started = true;
    return core::success();
  });
  ASSERT_FALSE(ran);
  EXPECT_EQ(ran.error(), "CreateCoreWebView2EnvironmentWithOptions failed: File not found.");
  EXPECT_FALSE(started);
  const auto lines = logged();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "the WebView2 runtime is not available: "
                      "CreateCoreWebView2EnvironmentWithOptions failed: File not found."),
            lines.end());
}

TEST_F(WebView2HostTest, AWebViewTheEngineCannotMakeEndsTheRun) {
  environment->refusal = E_ACCESSDENIED;
  auto host = make_host();
  ASSERT_TRUE(host);
  auto ran = host->run([&] { return host->create_window(main_window()); });
  ASSERT_FALSE(ran);
  EXPECT_EQ(ran.error().rfind("the web view could not be made: ", 0), 0u) << ran.error();
}

TEST_F(WebView2HostTest, AFailedStartUpEndsTheRunWithItsError) {
  auto host = make_host();
  ASSERT_TRUE(host);
  auto ran = host->run([] { return core::Status(core::fail(std::string("no settings folder"))); });
  ASSERT_FALSE(ran);
  EXPECT_EQ(ran.error(), "no settings folder");
}

TEST_F(WebView2HostTest, AWindowClosedWhileItsWebViewIsMadeEndsTheRunInOrder) {
  // The engine answers at once, and finds its window gone.
  environment->making_time = 0ms;
  auto host = make_host();
  ASSERT_TRUE(host);
  RunLimit limit(*host, 10s);
  auto ran = host->run([&]() -> core::Status {
    if (auto made = host->create_window(main_window()); !made) return made;
    DestroyWindow(environment->parents.back());
    return core::success();
  });
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_EQ(*ran, 0);
  EXPECT_TRUE(webview->navigated.empty());
  EXPECT_TRUE(started_again.empty());
  for (const auto& line : logged()) {
    EXPECT_EQ(line.find("runtime"), std::string::npos) << line;
  }
  EXPECT_TRUE(logged_line("the window was closed while its web view was being made"));
}

TEST_F(WebView2HostTest, OpeningAnAddressWaitsUntilTheCallerHasReturned) {
  struct Recorder : platform::Opener {
    core::Status open_url(const std::string& url) override {
      opened.push_back(url);
      return core::success();
    }
    std::vector<std::string> opened;
  };
  auto recorder = std::make_shared<Recorder>();
  auto host = make_host({}, [&](WebView2HostConfig& config) { config.opener = recorder; });
  ASSERT_TRUE(host);
  std::vector<std::string> inside_the_call;
  auto ran = host->run([&]() -> core::Status {
    // As the navigation hook does inside the engine's NavigationStarting.
    EXPECT_TRUE(host->opener().open_url("https://receipts.example/r/1"));
    inside_the_call = recorder->opened;
    host->exit(0);
    return core::success();
  });
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_TRUE(inside_the_call.empty());
  EXPECT_EQ(recorder->opened, std::vector<std::string>{"https://receipts.example/r/1"});
}

TEST_F(WebView2HostTest, TheCountOfBrowserRestartsComesFromTheStartAndIsNotPassedOnFurther) {
  SetEnvironmentVariableW(kBrowserRestartsVariable, L"3");
  auto host = make_host();
  ASSERT_TRUE(host);
  EXPECT_EQ(host->browser_restarts_before(), 3);
  // Nothing this process starts (a browser, an installer) inherits it.
  EXPECT_EQ(GetEnvironmentVariableW(kBrowserRestartsVariable, nullptr, 0), 0u);
  auto again = make_host();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->browser_restarts_before(), 0);
}

// The session's idle time as a test sets it, in whole seconds.
class SetIdle final : public platform::IdleSource {
 public:
  std::atomic<std::uint32_t> idle_seconds{0};
  std::uint32_t last_input_tick() override { return 1'000'000; }
  std::uint32_t tick_count() override { return 1'000'000 + idle_seconds.load() * 1000; }
};

TEST_F(WebView2HostTest, ANewRuntimeRestartsTheTillOnceNobodyHasUsedItForTenMinutes) {
  SetIdle idle;
  idle.idle_seconds = 30;  // somebody is at the till
  auto host = make_host({}, [&](WebView2HostConfig& config) {
    config.idle = &idle;
    config.idle_check_every = 50ms;
  });
  ASSERT_TRUE(host);
  std::atomic<bool> offered{false};
  std::thread leaving;
  RunLimit limit(*host, 10s);
  auto ran = host->run([&]() -> core::Status {
    if (auto made = host->create_window(main_window()); !made) return made;
    return host->with_engine_webview("main", [&](core::EngineWebView&) {
      environment->offer_new_version();
      environment->offer_new_version();  // said twice, waited for once
      offered = true;
      // Still in use a while after the news; then left alone.
      leaving = std::thread([&idle] {
        std::this_thread::sleep_for(300ms);
        idle.idle_seconds = 601;
      });
    });
  });
  if (leaving.joinable()) leaving.join();
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_EQ(*ran, 0);
  EXPECT_TRUE(offered.load());
  EXPECT_EQ(started_again, std::vector<std::string>{""});
  EXPECT_TRUE(logged_line(
      "a new WebView2 runtime is available; the till restarts for it once nobody has used it "
      "for 10 minutes"));
  EXPECT_TRUE(logged_line("the till is idle: restarting for the new WebView2 runtime"));
}

TEST_F(WebView2HostTest, ANewRuntimeWithoutAnIdleSourceWaitsForTheNextStart) {
  auto host = make_host();
  ASSERT_TRUE(host);
  auto ran = host->run([&]() -> core::Status {
    if (auto made = host->create_window(main_window()); !made) return made;
    return host->with_engine_webview("main", [&](core::EngineWebView&) {
      environment->offer_new_version();
      host->exit(0);
    });
  });
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_TRUE(started_again.empty());
  EXPECT_TRUE(
      logged_line("a new WebView2 runtime is available; the till takes it up at its next start"));
}

}  // namespace
}  // namespace orv::host
