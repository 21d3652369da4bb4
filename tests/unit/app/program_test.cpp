// The program as a host's main uses it: page calls and second starts before
// and after the application exists, the origin tests the access list is
// given, the start with and without the update service, and the end of a run.
#include "core/app/program.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "orv_build_settings.hpp"
#include "support/fake_host.hpp"
#include "support/log_capture.hpp"
#include "support/shell_fakes.hpp"
#include "support/temp_folder.hpp"

namespace orv::core {
namespace {

using orv::testing::FakeHost;
using orv::testing::LogCapture;
using orv::testing::RecordingResponder;

// Doesn't wait for an answer, because a call that isn't handled never gets one. A caller that
// expects an answer must check handled and then wait on the responder itself.
std::shared_ptr<RecordingResponder> dispatch(Program& program, const std::string& command,
                                             bool* handled) {
  auto responder = std::make_shared<RecordingResponder>();
  *handled =
      program.dispatch(PageCall{command, Json::object(), false, WebViewRef{"main"}, responder, {}});
  return responder;
}

// Counts messages equal to the whole text; one that only contains it is not counted.
long count_of(const std::vector<std::string>& messages, const std::string& text) {
  return std::count(messages.begin(), messages.end(), text);
}

// Never runs anything: the update service's loop only needs somewhere to go.
class ParkingScheduler : public Scheduler {
 public:
  void run_after(std::chrono::milliseconds, std::function<void()>) override {}
};

// Accepts every web view setting, so that the start runs to its end.
class AcceptingWebView : public EngineWebView {
 public:
  // The handlers passed to this class are dropped, so no process failure or completed navigation
  // is ever reported back through it.
  Status disable_default_context_menus() override { return success(); }
  Result<bool> disable_browser_accelerator_keys() override { return true; }
  Status add_process_failed_handler(std::function<void(int)>) override { return success(); }
  Status add_navigation_completed_handler(std::function<void(bool, int)>) override {
    return success();
  }
};

// The program starts without an application; a test adds one with make_application when it needs
// it. Host and web view are declared before the program, so they outlive it.
class ProgramTest : public ::testing::Test {
 protected:
  ProgramTest() {
    host.set_app_data_dir(folder.str());
    // Gives the host a web view to hand out, so that the part of the start that sets up the web
    // view has something to work on.
    host.set_engine_webview(&webview);
  }
  // Shuts down in the destructor body, while the members are still alive. The keep_awake callback
  // captures this, so it must not run after they are gone.
  ~ProgramTest() override { program.shut_down(); }

  // Leaving updates null is what makes the program report that updates are off. The script holds
  // the config placeholder, so a test can see that it was filled.
  ProgramFacts facts(std::shared_ptr<UpdateService> updates = nullptr) {
    ProgramFacts f;
    f.platform = "windows";
    f.shell_script = "(function(){const CFG = __ORV_CONFIG__;})();";
    f.keep_awake = [this] { ++kept_awake; };
    f.updates = std::move(updates);
    return f;
  }

  orv::testing::TempFolder folder{"orv-program-test-"};
  AcceptingWebView webview;
  FakeHost host;
  Program program{testing::test_urls()};
  int kept_awake = 0;
};

TEST_F(ProgramTest, BeforeTheApplicationExistsNothingIsHandled) {
  // Starts as true, so the false checked below must have been written by dispatch.
  bool handled = true;
  auto responder = dispatch(program, "orv_alive", &handled);
  EXPECT_FALSE(handled);
  // An unhandled call is left unanswered, so answering it stays with the caller.
  EXPECT_EQ(responder->calls(), 0);
  program.second_start();
  EXPECT_TRUE(host.windows().empty());
  const Status started = program.start_up();
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error(), "the program was started without its application");
  // Shutting down without an application must do no harm, and neither must doing it twice: the
  // fixture's destructor calls it again.
  program.shut_down();
}

// Origins are compared by scheme, host and port; path and fragment don't count. An explicit :443
// equals the https default and matches, while :8443 or plain http does not. Text that isn't a URL
// gives false for both tests instead of an error.
TEST_F(ProgramTest, OriginTestsFollowTheReferenceUrls) {
  struct Case {
    std::string url;
    bool local;
    bool site;
  };
  const std::string local(testing::kTestLocalOrigin);
  const Case cases[] = {
      {local + "/index.html?why=crash", true, false},
      {local + "/", true, false},
      {"https://till.orvane.example/till#x", false, true},
      {"https://till.orvane.example:443/", false, true},
      {"https://till.orvane.example:8443/", false, false},
      {"http://till.orvane.example/", false, false},
      {"https://evil.example/", false, false},
      {"about:blank", false, false},
      {"not a url", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(program.is_local_origin(c.url), c.local) << c.url;
    EXPECT_EQ(program.is_site_origin(c.url), c.site) << c.url;
  }
}

TEST_F(ProgramTest, TheBuildsProgramComparesWithTheBuildsUrls) {
  // The default constructor takes its reference URLs from the build settings, where the fixture's
  // program is given test URLs. The origin tests work here although no application has been made.
  const Program built;
  EXPECT_EQ(built.urls().site.href(),
            make_reference_urls(build::kSiteUrl, build::kLocalOrigin).site.href());
  EXPECT_TRUE(built.is_site_origin(std::string(build::kSiteUrl)));
  EXPECT_TRUE(built.is_local_origin(std::string(build::kLocalOrigin) + "/index.html"));
}

TEST_F(ProgramTest, WithoutUpdatesTheStartSaysSoOnceAndOpensTheStartPage) {
  LogCapture log;
  // Called without a service, so updates is null and the start logs the line counted below.
  program.make_application(host, facts());
  ASSERT_TRUE(program.start_up().ok());
  EXPECT_EQ(kept_awake, 1);
  ASSERT_EQ(host.windows().size(), 1u);
  EXPECT_EQ(host.windows()[0].url, std::string(testing::kTestLocalOrigin) + "/index.html");
  // The script given in facts() had only the placeholder, so finding the platform here shows that
  // the config was written into it.
  EXPECT_NE(host.windows()[0].init_script.find("\"platform\":\"windows\""), std::string::npos)
      << host.windows()[0].init_script;
  EXPECT_EQ(count_of(log.messages(), "updates are off in this build"), 1);

  bool handled = false;
  auto responder = dispatch(program, "orv_alive", &handled);
  EXPECT_TRUE(handled);
  ASSERT_TRUE(responder->wait());
  EXPECT_TRUE(responder->resolved());
  // The update commands are not there to reach.
  responder = dispatch(program, "orv_update_check", &handled);
  // The call must be answered even though no update service exists, or a page waiting for the
  // result would hang.
  ASSERT_TRUE(responder->wait());
  EXPECT_TRUE(responder->rejected());
}

TEST_F(ProgramTest, WithUpdatesNothingIsSaidAboutThemBeingOff) {
  LogCapture log;
  UpdateServiceParts parts;
  parts.current_version = "1.0.0";
  // A builder that fails still belongs to a service that was given. The message about updates
  // being off depends on whether there is a service, not on whether its updater can be built.
  parts.build_updater = []() -> Result<std::unique_ptr<Updater>> {
    return fail(std::string("no key"));
  };
  parts.scheduler = std::make_shared<ParkingScheduler>();
  // The service is made from moved parts, so parts must not be used after this line.
  program.make_application(host, facts(UpdateService::create(std::move(parts))));
  ASSERT_TRUE(program.start_up().ok());
  EXPECT_EQ(count_of(log.messages(), "updates are off in this build"), 0);
}

TEST(FailStart, WritesTheErrorToStandardErrorAndTheLogAndGives101) {
  LogCapture log;
  ::testing::internal::CaptureStderr();
  // The capture has to end with GetCapturedStderr before the checks, or gtest's own failure output
  // would go into the captured text.
  const int code = fail_start("no window");
  const std::string written = ::testing::internal::GetCapturedStderr();
  const std::string text =
      "error while running " + std::string(build::kProductName) + ": no window";
  EXPECT_EQ(code, 101);
  // Standard error gets the text with a line end; the log gets the same text without one.
  EXPECT_EQ(written, text + "\n");
  EXPECT_EQ(count_of(log.messages(), text), 1);
}

// The second argument says whether background work is left; with false the function returns. A
// run's own code passes through unchanged, as 3 does here, while an error is written out and
// becomes 101, the same code fail_start gives.
TEST(FinishProgram, GivesTheRunsCodeOrTheFailedStartsCode) {
  EXPECT_EQ(finish_program(Result<int>(0), false), 0);
  EXPECT_EQ(finish_program(Result<int>(3), false), 3);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(finish_program(Result<int>(fail(std::string("the host broke"))), false), 101);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("the host broke"), std::string::npos);
}

// With work left, finish_program ends the process itself instead of returning. EXPECT_EXIT runs it
// in a child process, so the test program survives and can check that the run's code, 7, became
// the exit code.
TEST(FinishProgramDeathTest, EndsTheProcessWithTheCodeWhenBackgroundWorkIsLeft) {
  EXPECT_EXIT(finish_program(Result<int>(7), true), ::testing::ExitedWithCode(7), "");
}

}  // namespace
}  // namespace orv::core
