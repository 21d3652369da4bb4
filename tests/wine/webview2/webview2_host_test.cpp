// The Windows host around the web view, against the stand-in engine: the
// program's start-up runs once the environment stands, the window's web
// view is made on it and the program's platform steps wait for it, host
// calls from other threads reach the page through the UI thread, exit ends
// the run with its code, and a runtime or start-up that fails ends the run
// with the engine's or the program's error.
#include "host/webview2/webview2_host.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/url/reference_urls.hpp"
#include "core/util/log.hpp"
#include "host/webview2/start_failure.hpp"
#include "making_environment.hpp"

namespace orv::host {
namespace {

using orv::test::FakeController;
using orv::test::FakeEngineParts;
using orv::test::FakeSettings;
using orv::test::FakeWebView;
using orv::test::MakingEnvironment;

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
  void TearDown() override { core::log::set_capture(nullptr); }

  // A host on this thread whose environment is the stand-in (or fails with
  // `environment_error`).
  std::unique_ptr<WebView2Host> make_host(std::string environment_error = {}) {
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
    engine.start_in(config, std::move(environment_error));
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
  std::mutex log_mutex;
  std::vector<std::string> log;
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
    auto placed = host->with_platform_webview("main", [&](core::PlatformWebView& view) {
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
    errors.push_back(host->with_platform_webview("side", [](core::PlatformWebView&) {}).error());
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

}  // namespace
}  // namespace orv::host
