#include "core/shell/supervision.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/shell/control_commands.hpp"
#include "support/shell_fakes.hpp"

namespace orv::core {
namespace {

using namespace std::chrono_literals;
using testing::DrivenRuntime;
using testing::LogCapture;
using testing::ShellHost;

std::string site(const std::string& rest) { return std::string(testing::kTestSiteUrl) + rest; }
std::string start_page(const std::string& query) {
  std::string url(testing::kTestLocalOrigin);
  url += "/index.html?";
  url += query;
  return url;
}

class SupervisionTest : public ::testing::Test {
 protected:
  ShellHost host;
  LastTillLocation last;
  DrivenRuntime driven;
  Supervisor supervisor{host, last, testing::test_urls(), driven.runtime()};
  LogCapture capture;
};

TEST_F(SupervisionTest, LoadFailureOnASitePageGoesBackWithTheLastLocation) {
  host.current = site("till");
  last.store("/till?table=4");
  supervisor.on_navigation_completed(false, 12);
  EXPECT_TRUE(host.navigations.empty()) << "recovery runs on its own thread";
  driven.run_threads();
  EXPECT_EQ(host.navigations,
            std::vector<std::string>{start_page("next=%2Ftill%3Ftable%3D4&why=offline")});
  auto messages = capture.messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "the till page failed to load (WebView2 status 12)");
  EXPECT_EQ(messages[1], "restarting the till page (offline) -> " +
                             start_page("next=%2Ftill%3Ftable%3D4&why=offline"));
}

TEST_F(SupervisionTest, LoadOutcomesThatChangeNothing) {
  struct Case {
    const char* name;
    std::string current;
    bool is_success;
    int status;
  };
  for (const Case& c : {Case{"success", site("till"), true, 0},
                        Case{"cancelled by the hook", site("till"), false, 14},
                        Case{"start page showing", start_page("why=offline"), false, 12}}) {
    SCOPED_TRACE(c.name);
    host.current = c.current;
    supervisor.on_navigation_completed(c.is_success, c.status);
    driven.run_threads();
    EXPECT_TRUE(host.navigations.empty());
    EXPECT_TRUE(capture.messages().empty());
  }
}

TEST_F(SupervisionTest, LoadFailuresInARowGoBackLessAndLessOften) {
  // The site answers the start page's probe but fails its page every time:
  // between the failures only the start page loads.
  last.store("/device");
  const std::vector<std::chrono::milliseconds> waits{0s, 5s, 15s, 30s, 60s, 120s, 120s};
  for (std::size_t n = 0; n < waits.size(); ++n) {
    SCOPED_TRACE(n + 1);
    host.current = start_page("next=%2Fdevice&why=offline");
    supervisor.on_navigation_completed(true, 0);
    host.current = site("device");
    driven.sleeps.clear();
    host.navigations.clear();
    LogCapture local;
    supervisor.on_navigation_completed(false, 8);
    driven.run_threads();
    EXPECT_EQ(host.navigations, std::vector<std::string>{start_page("next=%2Fdevice&why=offline")});
    auto messages = local.messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0], "the till page failed to load (WebView2 status 8)");
    if (waits[n] == 0s) {
      EXPECT_TRUE(driven.sleeps.empty());
      EXPECT_EQ(messages.size(), 2u);
      continue;
    }
    EXPECT_EQ(driven.sleeps, std::vector<std::chrono::milliseconds>{waits[n]});
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[1], "the till page failed to load " + std::to_string(n + 1) +
                               " times in a row; back to the start page in " +
                               std::to_string(waits[n].count() / 1000) + " s");
  }
}

TEST_F(SupervisionTest, ATillPageThatLoadsEndsTheRowOfLoadFailures) {
  struct Case {
    const char* name;
    bool loads_during_the_wait;
  };
  for (const Case& c : {Case{"before the next failure", false}, Case{"during the wait", true}}) {
    SCOPED_TRACE(c.name);
    host.current = site("till");
    supervisor.on_navigation_completed(true, 0);
    for (int n = 0; n < 3; ++n) {
      supervisor.on_navigation_completed(false, 12);
      driven.run_threads();
    }
    host.navigations.clear();
    driven.sleeps.clear();
    if (c.loads_during_the_wait) {
      // The engine's own reload brings the page back while the fourth waits.
      driven.on_sleep = [&](std::chrono::milliseconds) {
        supervisor.on_navigation_completed(true, 0);
      };
      supervisor.on_navigation_completed(false, 12);
      driven.run_threads();
      driven.on_sleep = nullptr;
      EXPECT_EQ(driven.sleeps, std::vector<std::chrono::milliseconds>{30s});
      EXPECT_TRUE(host.navigations.empty()) << "the page that loaded is left alone";
    } else {
      supervisor.on_navigation_completed(true, 0);
    }
    // The row starts again: the next failure goes back at once.
    driven.sleeps.clear();
    supervisor.on_navigation_completed(false, 12);
    driven.run_threads();
    EXPECT_TRUE(driven.sleeps.empty());
    EXPECT_EQ(host.navigations.size(), 1u);
    host.navigations.clear();
    supervisor.on_navigation_completed(true, 0);
  }
}

TEST_F(SupervisionTest, LoadFailureWithoutAWindowStillWarnsButSendsNothing) {
  host.window = false;
  supervisor.on_navigation_completed(false, 7);
  driven.run_threads();
  EXPECT_TRUE(host.navigations.empty());
  EXPECT_EQ(capture.messages(),
            std::vector<std::string>{"the till page failed to load (WebView2 status 7)"});
}

TEST_F(SupervisionTest, LoadFailureWhenTheUrlCannotBeHadCountsAsNotLocal) {
  host.current_url_error = "no page";
  supervisor.on_navigation_completed(false, 6);
  driven.run_threads();
  EXPECT_EQ(host.navigations, std::vector<std::string>{start_page("next=%2Fdevice&why=offline")});
}

TEST_F(SupervisionTest, RendererCrashReturnsAfter300msToTheCurrentSitePage) {
  host.current = site("till?table=4#bill");
  supervisor.on_process_failed(kRenderProcessExited);
  EXPECT_EQ(capture.messages(), std::vector<std::string>{"WebView2 process failed: kind 1"});
  EXPECT_EQ(capture.records()[0].target, "orv_till_lib::webview_hooks");
  driven.run_threads();
  EXPECT_EQ(driven.sleeps, std::vector<std::chrono::milliseconds>{300ms});
  EXPECT_EQ(host.navigations,
            std::vector<std::string>{start_page("next=%2Ftill%3Ftable%3D4&why=crash")});
}

TEST_F(SupervisionTest, BrowserExitRestartsTheProgramAfterAWaitThatGrowsWhileItKeepsDying) {
  struct Case {
    int restarts_before;          // browser-exit restarts in a row that led to this process
    std::uint64_t ran_ms;         // how long this process had run when its browser exited
    std::chrono::milliseconds wait;
    int in_a_row;                 // handed on to the new process
  };
  const Case cases[] = {
      {0, 2'000, 1s, 1},          // a first exit
      {1, 2'000, 5s, 2},          // dead again soon after the restart
      {2, 30'000, 30s, 3},
      {3, 30'000, 60s, 4},
      {9, 30'000, 60s, 10},       // and every minute from then on
      {5, 600'000, 1s, 1},        // ten minutes of steady running start the count anew
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.restarts_before);
    ShellHost dying_host;
    dying_host.restarts_before = c.restarts_before;
    DrivenRuntime runtime;
    Supervisor watcher{dying_host, last, testing::test_urls(), runtime.runtime()};
    runtime.now += c.ran_ms;
    LogCapture logs;
    watcher.on_process_failed(kBrowserProcessExited);
    EXPECT_EQ(dying_host.restarts, 0);
    runtime.run_threads();
    EXPECT_EQ(runtime.sleeps, std::vector<std::chrono::milliseconds>{c.wait});
    EXPECT_EQ(dying_host.browser_restarts, std::vector<int>{c.in_a_row});
    auto records = logs.records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].level, log::Level::Warn);
    EXPECT_EQ(records[1].message, "the web view's browser process exited (" +
                                      std::to_string(c.in_a_row) +
                                      " in a row); restarting the app in " +
                                      std::to_string(c.wait.count() / 1000) + " s");
    EXPECT_EQ(records[2].level, log::Level::Error);
    EXPECT_EQ(records[2].message, "the web view's browser process exited; restarting the app");
  }
}

TEST_F(SupervisionTest, BrowserExitDuringTheEndRestartsNothing) {
  bool stopping = false;
  DrivenRuntime runtime;
  auto parts = runtime.runtime();
  parts.stopping = [&] { return stopping; };
  Supervisor watcher{host, last, testing::test_urls(), std::move(parts)};
  watcher.on_process_failed(kBrowserProcessExited);
  stopping = true;
  runtime.run_threads();
  EXPECT_EQ(host.restarts, 0);
}

TEST_F(SupervisionTest, OtherProcessKindsOnlyLog) {
  supervisor.on_process_failed(3);
  supervisor.on_process_failed(99);
  EXPECT_TRUE(driven.queued.empty());
  EXPECT_EQ(capture.messages(), (std::vector<std::string>{"WebView2 process failed: kind 3",
                                                          "WebView2 process failed: kind 99"}));
}

TEST_F(SupervisionTest, UnansweredProbeSendsThePageBackAfter10sAnd20s) {
  host.current = site("till");
  supervisor.on_process_failed(kRenderProcessUnresponsive);
  EXPECT_TRUE(supervisor.probe_running());
  driven.run_threads();
  EXPECT_EQ(driven.sleeps, (std::vector<std::chrono::milliseconds>{10s, 20s}));
  ASSERT_EQ(host.scripts.size(), 1u);
  EXPECT_NE(host.scripts[0].find("orv_alive"), std::string::npos);
  EXPECT_EQ(host.navigations, std::vector<std::string>{start_page("next=%2Ftill&why=unresponsive")});
  EXPECT_FALSE(supervisor.probe_running());
}

TEST_F(SupervisionTest, AnAnswerDuringTheProbeLeavesThePageAlone) {
  host.current = site("till");
  driven.on_sleep = [this](std::chrono::milliseconds delay) {
    if (delay == 20s) supervisor.alive();  // the page answered the script
  };
  supervisor.on_process_failed(kRenderProcessUnresponsive);
  driven.run_threads();
  EXPECT_TRUE(host.navigations.empty());
  EXPECT_EQ(capture.messages().back(), "the till page was slow but answered");
}

TEST_F(SupervisionTest, AnAnswerFromBeforeTheProbeDoesNotCount) {
  supervisor.alive();
  supervisor.on_process_failed(kRenderProcessUnresponsive);
  driven.run_threads();
  EXPECT_EQ(host.navigations.size(), 1u);
}

TEST_F(SupervisionTest, OneProbeAtATime) {
  supervisor.on_process_failed(kRenderProcessUnresponsive);
  supervisor.on_process_failed(kRenderProcessUnresponsive);
  EXPECT_EQ(driven.queued.size(), 1u);
  driven.run_threads();
  supervisor.on_process_failed(kRenderProcessUnresponsive);
  EXPECT_EQ(driven.queued.size(), 1u) << "a report after the probe ended starts a new one";
}

TEST_F(SupervisionTest, APageThatAnswersAndHangsAgainIsJudgedFromItsNewHang) {
  host.current = site("busy?table=4");
  // The engine keeps reporting while the renderer stays hung: first from
  // 0 s to 10 s, when the probe's script is answered, then again from 17 s
  // on, with the probe still running until 30 s.
  std::vector<std::uint64_t> reports_at;
  driven.on_sleep = [&](std::chrono::milliseconds) {
    const std::uint64_t at = supervisor.liveness_now();
    if (at == 10'000) supervisor.alive();
    if (at == 30'000) {
      for (std::uint64_t t : {17'000u, 22'000u, 27'000u}) {
        driven.now = 5'000 + t;  // the reports came while the probe slept
        supervisor.on_process_failed(kRenderProcessUnresponsive);
        reports_at.push_back(t);
      }
      driven.now = 5'000 + 30'000;
    }
  };
  supervisor.on_process_failed(kRenderProcessUnresponsive);
  supervisor.on_process_failed(kRenderProcessUnresponsive);  // 5 s later, still hung
  driven.run_threads();
  ASSERT_EQ(reports_at.size(), 3u);
  // The second round sends its script at once (17 s + 10 s is past) and
  // gives the page its 20 s, so the till goes back 50 s after the first
  // report, 33 s after the new hang.
  EXPECT_EQ(driven.sleeps, (std::vector<std::chrono::milliseconds>{10s, 20s, 20s}));
  EXPECT_EQ(host.scripts.size(), 2u);
  EXPECT_EQ(host.navigations,
            std::vector<std::string>{start_page("next=%2Fbusy%3Ftable%3D4&why=unresponsive")});
  EXPECT_EQ(supervisor.liveness_now(), 50'000u);
  EXPECT_FALSE(supervisor.probe_running());
  auto messages = capture.messages();
  EXPECT_NE(std::find(messages.begin(), messages.end(), "the till page was slow but answered"),
            messages.end());
  // A report after the probe ended starts a new one.
  supervisor.on_process_failed(kRenderProcessUnresponsive);
  EXPECT_EQ(driven.queued.size(), 1u);
}

TEST_F(SupervisionTest, ANewHangIsGivenItsFull10sBeforeTheScript) {
  host.current = site("till");
  // Answered at 10 s, reported hung again at 25 s (5 s before the probe
  // ends): the script goes out 10 s after that report, the verdict 20 s later.
  driven.on_sleep = [&](std::chrono::milliseconds) {
    const std::uint64_t at = supervisor.liveness_now();
    if (at == 10'000) supervisor.alive();
    if (at == 30'000) {
      driven.now = 5'000 + 25'000;
      supervisor.on_process_failed(kRenderProcessUnresponsive);
      driven.now = 5'000 + 30'000;
    }
    if (at == 35'000 + 20'000) supervisor.alive();  // this time it answers
  };
  supervisor.on_process_failed(kRenderProcessUnresponsive);
  driven.run_threads();
  EXPECT_EQ(driven.sleeps, (std::vector<std::chrono::milliseconds>{10s, 20s, 5s, 20s}));
  EXPECT_TRUE(host.navigations.empty());
  auto messages = capture.messages();
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "the till page was slow but answered"), 2);
  EXPECT_FALSE(supervisor.probe_running());
}

TEST_F(SupervisionTest, ShowStartPageKeepsNextOnlyOnTheSite) {
  struct Case {
    std::string next;
    std::string query;
  };
  for (const Case& c :
       {Case{"/till?table=4", "next=%2Ftill%3Ftable%3D4&why=reload"},
        Case{"till/tables", "next=%2Ftill%2Ftables&why=reload"},
        Case{site("bills?x=1 2#frag"), "next=%2Fbills%3Fx%3D1%25202&why=reload"},
        Case{"https://example.com/device", "next=%2Fdevice&why=reload"},
        Case{"http://till.orvane.example/till", "next=%2Fdevice&why=reload"},
        Case{"http://[::1", "next=%2Fdevice&why=reload"}}) {
    SCOPED_TRACE(c.next);
    host.navigations.clear();
    supervisor.show_start_page(c.next, "reload");
    EXPECT_EQ(host.navigations, std::vector<std::string>{start_page(c.query)});
  }
}

TEST_F(SupervisionTest, ShowStartPageWithoutAWindowDoesNothing) {
  host.window = false;
  supervisor.show_start_page("/till", "reload");
  EXPECT_TRUE(host.navigations.empty());
  EXPECT_TRUE(capture.messages().empty());
}

TEST_F(SupervisionTest, AFailedNavigationIsLoggedAndNotRetried) {
  host.navigate_error = "the web view is gone";
  supervisor.show_start_page("/till", "reload");
  EXPECT_EQ(capture.messages().back(), "could not restart the till page: the web view is gone");
}

TEST_F(SupervisionTest, ControlCommands) {
  host.current = site("till/tables?room=2#bill");
  reload_command(supervisor);
  repair_command(supervisor);
  host.current = start_page("why=reload");
  reload_command(supervisor);
  last.store("/till?table=9");
  reload_command(supervisor);
  EXPECT_EQ(host.navigations,
            (std::vector<std::string>{start_page("next=%2Ftill%2Ftables%3Froom%3D2&why=reload"),
                                      start_page("next=%2Fdevice%3Frepair%3D1&why=repair"),
                                      start_page("next=%2Fdevice&why=reload"),
                                      start_page("next=%2Ftill%3Ftable%3D9&why=reload")}));
  exit_command(host);
  EXPECT_EQ(host.exit_codes, std::vector<int>{0});
  EXPECT_EQ(capture.messages().back(), "exit to Windows from the admin menu");
  EXPECT_EQ(capture.records().back().target, "orv_till_lib::bridge");
}

// A web view whose setup steps can be made to fail one at a time.
class ScriptedWebView : public EngineWebView {
 public:
  int fail_at = -1;  // 0..3: the step that fails
  bool accelerators_offered = true;
  std::vector<int> done;
  std::function<void(int)> process_failed;
  std::function<void(bool, int)> navigation_completed;

  Status disable_default_context_menus() override { return step(0); }
  Result<bool> disable_browser_accelerator_keys() override {
    if (auto s = step(1); !s) return fail(s.error());
    return accelerators_offered;
  }
  Status add_process_failed_handler(std::function<void(int)> handler) override {
    process_failed = std::move(handler);
    return step(2);
  }
  Status add_navigation_completed_handler(std::function<void(bool, int)> handler) override {
    navigation_completed = std::move(handler);
    return step(3);
  }

 private:
  Status step(int n) {
    if (n == fail_at) return fail(std::string("E_NOINTERFACE"));
    done.push_back(n);
    return success();
  }
};

TEST_F(SupervisionTest, HookStepStopsAtTheFirstFailure) {
  for (int fail_at = 0; fail_at < 4; ++fail_at) {
    SCOPED_TRACE(fail_at);
    LogCapture local;
    ScriptedWebView webview;
    webview.fail_at = fail_at;
    supervisor.hook_step(webview);
    std::vector<int> expected;
    for (int n = 0; n < fail_at; ++n) expected.push_back(n);
    EXPECT_EQ(webview.done, expected);
    EXPECT_EQ(local.messages(),
              std::vector<std::string>{"could not set up WebView2 events: E_NOINTERFACE"});
  }
}

TEST_F(SupervisionTest, HookStepWithoutAcceleratorSettingStillRegistersTheHandlers) {
  ScriptedWebView webview;
  webview.accelerators_offered = false;
  supervisor.hook_step(webview);
  EXPECT_EQ(webview.done, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_TRUE(capture.messages().empty());
  // The registered handlers reach the supervisor.
  host.current = site("till");
  webview.process_failed(kRenderProcessExited);
  webview.navigation_completed(false, 14);
  driven.run_threads();
  EXPECT_EQ(host.navigations, std::vector<std::string>{start_page("next=%2Ftill&why=crash")});
}

}  // namespace
}  // namespace orv::core

namespace orv::core {
namespace {

TEST(SupervisionShutDown, WaitingRecoveriesEndWithoutTouchingTheHost) {
  testing::ShellHost host;
  host.current = std::string(testing::kTestSiteUrl) + "till";
  LastTillLocation last;
  SupervisionTimings hour;
  hour.render_exit_wait = std::chrono::hours(1);
  hour.probe_wait_before = std::chrono::hours(1);
  Supervisor supervisor(host, last, testing::test_urls(), SupervisionRuntime::real(), hour);
  supervisor.on_process_failed(kRenderProcessExited);
  supervisor.on_process_failed(kRenderProcessUnresponsive);

  supervisor.shut_down();  // wakes both recoveries; they end without a host call
  EXPECT_TRUE(host.navigations.empty());
  EXPECT_TRUE(host.scripts.empty());

  // Nothing new starts once the program is ending.
  supervisor.on_process_failed(kRenderProcessExited);
  supervisor.on_navigation_completed(false, 12);
  supervisor.shut_down();
  EXPECT_TRUE(host.navigations.empty());
}

}  // namespace
}  // namespace orv::core
