// The whole program on the Windows host, against the stand-in engine: the
// program puts itself together as the real main does, starts its window on
// the start page, and each engine event (a process that fails, a page that
// does not load) takes the program's recovery, seen from what the web view
// was asked to do: where it navigated, what script it ran, whether the
// program started again.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/app/program.hpp"
#include "core/app/shell_config.hpp"
#include "engine_loop.hpp"
#include "host/common/program_wiring.hpp"
#include "host/webview2/webview2_host.hpp"
#include "making_environment.hpp"
#include "platform/windows/util/win_text.hpp"

namespace orv::host {
namespace {

using orv::testing::FakeEngineParts;
using orv::testing::FakeNavigationCompletedArgs;
using orv::testing::FakeNavigationStartingArgs;
using orv::testing::FakeProcessFailedArgs;
using orv::testing::FakeWebView;
using Clock = std::chrono::steady_clock;

constexpr char kStartPage[] = "http://orvtill.localhost/index.html";

// A run of the program on the stand-in engine. Once the web view stands, the
// test's `act` runs on the UI thread; the run then waits, with the host's own
// message loop turning, until `settled` holds or `limit` passes, and ends.
class ProgramOnEngineTest : public ::testing::Test {
 public:
  struct RunOutcome {
    core::Result<int> ran = core::fail(std::string("not run"));
    bool acted = false;
    bool settled = false;  // `settled` held before the limit
  };

  void SetUp() override { SetEnvironmentVariableW(L"ORV_TILL_NO_DIALOGS", L"1"); }
  void TearDown() override { orv::testing::EngineLoop::forget(); }

  RunOutcome run_program(std::function<void()> act, std::function<bool()> settled,
                         std::chrono::milliseconds limit,
                         const std::function<void(WebView2HostConfig&)>& adjust = {}) {
    WebView2HostConfig config = default_webview2_host_config();
    connect_program(config, program);
    config.app_id = "test.orvane.till.program";
    config.single_instance = false;
    engine.start_in(config);
    config.start_again = [this]() -> core::Status {
      ++start_again_calls;
      released_at_start_again.push_back(engine.environment->released);
      wchar_t count[16] = {};
      GetEnvironmentVariableW(kBrowserRestartsVariable, count, 16);
      restarts_handed_on.push_back(platform::to_utf8(count));
      return core::success();
    };
    if (adjust) adjust(config);
    auto made = WebView2Host::create(std::move(config));
    EXPECT_TRUE(made) << (made ? "" : made.error());
    if (!made) return {};
    host = std::move(*made);

    core::ProgramFacts facts;
    facts.platform = "windows";
    facts.shell_script = page_shell_script();
    facts.updates = nullptr;
    program.make_application(*host, std::move(facts));

    RunOutcome outcome;
    watch = Watch{std::move(act), std::move(settled), limit, {}, &outcome};
    active = this;
    outcome.ran = host->run([this] {
      auto started = program.start_up();
      if (started) SetTimer(nullptr, 0, 20, &ProgramOnEngineTest::tick);
      return started;
    });
    program.shut_down();
    active = nullptr;
    return outcome;
  }

  // A site page's URL, on the site the build names.
  std::string site_page(const std::string& location) const {
    return core::site_origin_text(program.urls().site) + location;
  }

  // What the page does as the engine shows a site page: the navigation
  // starts (the program keeps the till location), and the page stands.
  void show_site_page(const std::string& location) {
    engine.webview->source = site_page(location);
    ComRef<FakeNavigationStartingArgs> starting;
    engine.webview->raise(engine.webview->navigation_starting, starting, site_page(location));
  }

  void fail_process(int kind) {
    ComRef<FakeProcessFailedArgs> args;
    engine.webview->raise(engine.webview->process_failed, args, kind, S_OK);
  }

  void complete_navigation(bool is_success, int status) {
    ComRef<FakeNavigationCompletedArgs> args;
    engine.webview->raise(engine.webview->navigation_completed, args, is_success, status);
  }

  // The page shown now is reloaded and the site answers with `code`.
  void complete_http(int code, bool with_body) {
    engine.webview->complete_http_navigation(engine.webview->source, code, with_body);
  }

  core::Program program;
  FakeEngineParts engine;
  std::unique_ptr<WebView2Host> host;
  int start_again_calls = 0;
  // At each start again: whether the old browser had let go of its files,
  // and the count of browser restarts handed to the new process.
  std::vector<bool> released_at_start_again;
  std::vector<std::string> restarts_handed_on;

 private:
  struct Watch {
    std::function<void()> act;
    std::function<bool()> settled;
    std::chrono::milliseconds limit{};
    Clock::time_point deadline;
    RunOutcome* outcome = nullptr;
  };

  // On the UI thread, from the host's loop: acts once the web view stands,
  // then ends the run when the outcome settled or the limit passed.
  static void CALLBACK tick(HWND, UINT, UINT_PTR timer, DWORD) {
    ProgramOnEngineTest* self = active;
    if (self == nullptr) return static_cast<void>(KillTimer(nullptr, timer));
    Watch& watch = self->watch;
    if (!watch.outcome->acted) {
      if (self->engine.webview->navigated.empty()) return;
      watch.outcome->acted = true;
      watch.deadline = Clock::now() + watch.limit;
      watch.act();
      return;
    }
    const bool settled = watch.settled();
    if (!settled && Clock::now() < watch.deadline) return;
    watch.outcome->settled = settled;
    KillTimer(nullptr, timer);
    self->host->exit(0);
  }

  static inline ProgramOnEngineTest* active = nullptr;
  Watch watch;
};

// Long enough for any recovery that would run (they wait 300 ms first).
constexpr auto kQuietTime = std::chrono::milliseconds(1500);
constexpr auto kRecoveryLimit = std::chrono::seconds(10);

TEST_F(ProgramOnEngineTest, StartsOnTheStartPageWithTheShellScriptInEveryDocument) {
  auto outcome = run_program([] {}, [] { return true; }, kRecoveryLimit);
  ASSERT_TRUE(outcome.ran) << outcome.ran.error();
  ASSERT_TRUE(outcome.acted);
  ASSERT_FALSE(engine.webview->navigated.empty());
  EXPECT_EQ(engine.webview->navigated.front(), kStartPage);

  const std::string shell = core::fill_shell_script(
      page_shell_script(), core::shell_config_json(program.urls(), "windows", host->version()));
  ASSERT_NE(shell.find("windows"), std::string::npos);
  bool registered = false;
  for (const auto& script : engine.webview->document_scripts) {
    if (script.find(shell) != std::string::npos) registered = true;
  }
  EXPECT_TRUE(registered) << "the filled page shell script is not among the "
                          << engine.webview->document_scripts.size() << " document scripts";
}

// An engine event while the till page /till?table=4 shows, and where the web
// view goes after it: nowhere new (empty) or a start page that names the
// reason and the till location to go back to.
struct RecoveryCase {
  const char* name;
  std::function<void(ProgramOnEngineTest&)> act;
  std::string navigates_to;
};

// A failing case is named by its name, not by its bytes.
void PrintTo(const RecoveryCase& c, std::ostream* out) {
  *out << c.name;
}

class ProgramRecoveryTest : public ProgramOnEngineTest,
                            public ::testing::WithParamInterface<RecoveryCase> {};

TEST_P(ProgramRecoveryTest, TheEngineEventTakesTheProgramsRecovery) {
  const RecoveryCase& c = GetParam();
  const bool expects_navigation = !c.navigates_to.empty();
  FakeWebView& webview = *engine.webview.get();
  auto outcome = run_program(
      [&] {
        show_site_page("/till?table=4");
        c.act(*this);
      },
      [&] { return expects_navigation && webview.navigated.size() >= 2; },
      expects_navigation ? std::chrono::milliseconds(kRecoveryLimit) : kQuietTime);
  ASSERT_TRUE(outcome.ran) << outcome.ran.error();
  EXPECT_EQ(*outcome.ran, 0);
  ASSERT_TRUE(outcome.acted);

  std::vector<std::string> expected{kStartPage};
  if (expects_navigation) expected.push_back(c.navigates_to);
  EXPECT_EQ(webview.navigated, expected);
  // No liveness probe: at most the question which document stands.
  for (const auto& script : webview.executed) EXPECT_EQ(script, "location.protocol");
  EXPECT_EQ(start_again_calls, 0);
}

const std::string kCrashed = std::string(kStartPage) + "?next=%2Ftill%3Ftable%3D4&why=crash";
const std::string kOffline = std::string(kStartPage) + "?next=%2Ftill%3Ftable%3D4&why=offline";

INSTANTIATE_TEST_SUITE_P(
    EngineEvents, ProgramRecoveryTest,
    ::testing::Values(
        RecoveryCase{"RenderProcessExitedOnASitePage",
                     [](ProgramOnEngineTest& on) {
                       on.fail_process(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
                     },
                     kCrashed},
        RecoveryCase{"FrameRenderProcessExited",
                     [](ProgramOnEngineTest& on) {
                       on.fail_process(
                           COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED);
                     },
                     ""},
        RecoveryCase{"GpuProcessExited",
                     [](ProgramOnEngineTest& on) {
                       on.fail_process(COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED);
                     },
                     ""},
        RecoveryCase{"SitePageLoaded",
                     [](ProgramOnEngineTest& on) {
                       on.complete_navigation(true, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN);
                     },
                     ""},
        RecoveryCase{"SitePageCannotConnect",
                     [](ProgramOnEngineTest& on) {
                       on.complete_navigation(false, COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT);
                     },
                     kOffline},
        RecoveryCase{"SitesOwnServerErrorPage",
                     [](ProgramOnEngineTest& on) { on.complete_http(500, true); }, ""},
        RecoveryCase{"EmptyServerErrorLeavesTheEnginesPage",
                     [](ProgramOnEngineTest& on) { on.complete_http(500, false); }, kOffline},
        RecoveryCase{"EmptyServiceUnavailableLeavesTheEnginesPage",
                     [](ProgramOnEngineTest& on) { on.complete_http(503, false); }, kOffline},
        RecoveryCase{"SitePageNavigationCanceled",
                     [](ProgramOnEngineTest& on) {
                       on.complete_navigation(false,
                                              COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED);
                     },
                     ""},
        RecoveryCase{"StartPageFailsWhileShowing",
                     [](ProgramOnEngineTest& on) {
                       on.engine.webview->source = kStartPage;
                       on.complete_navigation(false, COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT);
                     },
                     ""}),
    [](const ::testing::TestParamInfo<RecoveryCase>& param_info) { return param_info.param.name; });

TEST_F(ProgramOnEngineTest, UnresponsivePageGetsOneLivenessProbeAndStaysPut) {
  FakeWebView& webview = *engine.webview.get();
  auto outcome = run_program(
      [&] {
        show_site_page("/till?table=4");
        // The engine says so again and again while the page stays stuck.
        webview.hang_renderer(std::chrono::seconds(2));
      },
      [&] { return !webview.executed.empty(); },
      // The probe waits ten seconds for the page to come back by itself.
      std::chrono::seconds(30));
  ASSERT_TRUE(outcome.ran) << outcome.ran.error();
  ASSERT_TRUE(outcome.settled) << "no script was run in the page";
  EXPECT_GE(webview.hang_reports, 3);
  ASSERT_EQ(webview.executed.size(), 1u);
  EXPECT_NE(webview.executed.front().find("orv_alive"), std::string::npos)
      << webview.executed.front();
  EXPECT_EQ(webview.navigated, (std::vector<std::string>{kStartPage}));
  EXPECT_EQ(start_again_calls, 0);
}

TEST_F(ProgramOnEngineTest, BrowserProcessExitStartsTheProgramAgainOnceTheOldBrowserLetGo) {
  auto outcome = run_program(
      [&] {
        show_site_page("/till?table=4");
        // Its files are free only after the restart's own wait of a second.
        engine.environment->exit_browser(std::chrono::milliseconds(2500));
      },
      // The program ends the run itself; the limit ends it when it does not.
      [] { return false; }, kRecoveryLimit);
  ASSERT_TRUE(outcome.ran) << outcome.ran.error();
  EXPECT_EQ(*outcome.ran, 0);
  EXPECT_FALSE(outcome.settled);
  EXPECT_EQ(start_again_calls, 1);
  EXPECT_EQ(released_at_start_again, std::vector<bool>{true});
  EXPECT_EQ(restarts_handed_on, std::vector<std::string>{"1"});
  EXPECT_EQ(engine.webview->navigated, (std::vector<std::string>{kStartPage}));
}

TEST_F(ProgramOnEngineTest, BrowserThatNeverLetsGoIsWaitedForABoundedTime) {
  auto outcome = run_program(
      [&] {
        show_site_page("/till?table=4");
        engine.environment->exit_browser(std::chrono::milliseconds(-1));
      },
      [] { return false; }, kRecoveryLimit,
      [](WebView2HostConfig& config) { config.browser_release_limit = std::chrono::seconds(1); });
  ASSERT_TRUE(outcome.ran) << outcome.ran.error();
  EXPECT_EQ(start_again_calls, 1);
  EXPECT_EQ(released_at_start_again, std::vector<bool>{false});
}

}  // namespace
}  // namespace orv::host
