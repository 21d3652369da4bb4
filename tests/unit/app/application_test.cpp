/*
 * Drives a whole Application against a fake host and checks what its page commands, update
 * commands and second start do to that host. A call goes in through dispatch as a PageCall that
 * carries a RecordingResponder, and the test must wait on that responder before it reads the
 * answer. The URL set on the host's main window decides whether a call is let in, so the tests
 * change that URL to act as another page. The fixture's application has no update service; the
 * blocking pool test builds its own around a FakeUpdater.
 */
#include "core/app/application.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "orv_build_settings.hpp"
#include "support/fake_host.hpp"
#include "support/shell_fakes.hpp"
#include "support/update_fakes.hpp"

namespace orv::core {
namespace {

using orv::testing::FakeHost;
using orv::testing::RecordingResponder;

// Joins by plain concatenation, so the argument is written without a leading slash: "till/" gives
// the site's /till/ page.
std::string site(const std::string& rest) { return std::string(testing::kTestSiteUrl) + rest; }

// The application is a member, so it is built before the constructor body sets the data folder and
// the page URL. The tests therefore count on both being read from the host when a command runs,
// not when the application is made.
class ApplicationTest : public ::testing::Test {
 protected:
  ApplicationTest() {
    // The test's name keeps two tests of this fixture out of each other's folder.
    // current_test_info() is not null here, because gtest builds a fixture object only while its
    // test is running.
    folder = std::filesystem::temp_directory_path() /
             ("orv-app-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
              "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what a run that ended before its destructor may have left. The folder is not created
    // here, so a test can tell from its existence whether a command wrote to it.
    std::filesystem::remove_all(folder);
    host.set_app_data_dir(folder.string());
    host.set_url("main", site("till/tables?room=2#bill"));
  }
  ~ApplicationTest() override { std::filesystem::remove_all(folder); }

  // Dispatches one page call from the main window and waits for its outcome.
  std::shared_ptr<RecordingResponder> call(const std::string& command, Json args = Json::object()) {
    // Shared, because the call holds the responder too and the answer may come from another
    // thread.
    auto responder = std::make_shared<RecordingResponder>();
    PageCall page_call{command, std::move(args), false, WebViewRef{"main"}, responder, {}};
    // EXPECT rather than ASSERT, since ASSERT returns without a value and can't be used in a
    // function that gives one.
    EXPECT_TRUE(app.dispatch(std::move(page_call)));
    EXPECT_TRUE(responder->wait());
    return responder;
  }

  std::filesystem::path folder;
  FakeHost host;
  // Declared after the host, which it is given by reference, so that it is destroyed first. The
  // nullptr at the end means there is no update service.
  Application app{host, testing::test_urls(),
                  ApplicationParts{"linux", "", "Debian", "till-01", {}, SupervisionRuntime::real(),
                                   nullptr}};
};

// Reload carries the current page along as an encoded path and query, so /till/tables?room=2
// becomes %2Ftill%2Ftables%3Froom%3D2 and the #bill fragment is dropped. Repair ignores the
// current page and goes to /device?repair=1. The order of the calls matters, because the
// navigations are checked by index.
TEST_F(ApplicationTest, ControlCommandsReachTheShellAndTheHost) {
  EXPECT_TRUE(call("orv_alive")->value().is_null());
  EXPECT_TRUE(call("orv_reload")->resolved());
  EXPECT_TRUE(call("orv_repair")->resolved());
  ASSERT_EQ(host.navigations().size(), 2u);
  std::string start = std::string(testing::kTestLocalOrigin) + "/index.html?";
  EXPECT_EQ(host.navigations()[0].second, start + "next=%2Ftill%2Ftables%3Froom%3D2&why=reload");
  EXPECT_EQ(host.navigations()[1].second, start + "next=%2Fdevice%3Frepair%3D1&why=repair");
  EXPECT_TRUE(call("orv_exit")->resolved());
  EXPECT_EQ(host.exits(), std::vector<int>{0});
}

TEST_F(ApplicationTest, EveryInlineCommandRefusesAForeignPage) {
  host.set_url("main", "https://example.com/");
  for (const char* command : {"orv_alive", "orv_info", "orv_autostart", "orv_get_settings",
                              "orv_save_receipt_printer", "orv_reload", "orv_repair", "orv_exit"}) {
    SCOPED_TRACE(command);
    auto reply = call(command);
    EXPECT_TRUE(reply->rejected());
    EXPECT_EQ(reply->value(), Json("This page can't use the till bridge"));
  }
  // A refusal has to come before the command has an effect: no exit, no navigation, and no data
  // folder made by the save command.
  EXPECT_TRUE(host.exits().empty());
  EXPECT_TRUE(host.navigations().empty());
  EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST_F(ApplicationTest, SettingsCommandsUseTheHostsDataFolder) {
  Json receipt = {{"target", {{"kind", "network"}, {"host", "192.168.1.50"}, {"port", 9100}}},
                  {"label", "Bar"},
                  {"width", 42},
                  {"drawer", "pin2"}};
  // The save answers with the settings as stored, which is why a later read can be compared with
  // it whole.
  auto saved = call("orv_save_receipt_printer", {{"receipt", receipt}});
  ASSERT_TRUE(saved->resolved()) << saved->value();
  auto read = call("orv_get_settings");
  EXPECT_EQ(read->value(), saved->value());
  EXPECT_EQ(read->value()["receipt"]["target"]["host"], "192.168.1.50");
  EXPECT_TRUE(std::filesystem::exists(folder / "till-settings.json"));

  // Missing and null both remove the printer.
  EXPECT_TRUE(call("orv_save_receipt_printer")->value()["receipt"].is_null());
}

// The start page the program was given may call, inline and task commands
// alike; the build's own local origin is not the one it was given here.
TEST_F(ApplicationTest, TheReferenceUrlsItIsGivenDecideWhichPagesMayCall) {
  const Json refused("This page can't use the till bridge");
  host.set_url("main", std::string(testing::kTestLocalOrigin) + "/index.html?why=offline");
  EXPECT_TRUE(call("orv_alive")->resolved());
  // This rejection shows that the page was let in: the call got past the origin check and failed
  // only because no update service was given.
  EXPECT_EQ(call("orv_update_check")->value(),
            Json("the command orv_update_check is not available: no handler was wired for it"));

  host.set_url("main", std::string(build::kLocalOrigin) + "/index.html?why=offline");
  EXPECT_EQ(call("orv_alive")->value(), refused);
  // The origin is checked before the handler is looked up, so a refused page gets the refusal and
  // doesn't learn that the command has no handler.
  EXPECT_EQ(call("orv_update_check")->value(), refused);
}

TEST_F(ApplicationTest, InfoReportsThisBuild) {
  auto info = call("orv_info")->value();
  EXPECT_EQ(info["appVersion"], "0.1.0");
  EXPECT_EQ(info.begin().key(), "appVersion");
}

TEST_F(ApplicationTest, UpdateCommandsWithoutAnUpdaterFailClearly) {
  auto reply = call("orv_update_check");
  EXPECT_TRUE(reply->rejected());
}

// A check or a download waits on the network for as long as it takes: each
// update command goes to the blocking pool in one step and never holds a task
// thread on the way.
TEST(ApplicationUpdateCommands, RunOnTheBlockingPoolAndNeverAsATask) {
  FakeHost host;
  host.set_url("main", site("till/"));
  // Must outlive the application, because the FakeUpdater made by build_updater keeps a reference
  // to it.
  testing::FakeUpdaterState state;
  UpdateServiceParts parts;
  parts.current_version = "0.1.0";
  parts.build_updater = [&state]() -> Result<std::unique_ptr<Updater>> {
    return std::unique_ptr<Updater>(std::make_unique<testing::FakeUpdater>(state));
  };
  // Holds scheduled tasks until run_next, which is not called here. No timed check can then add to
  // the counts, and they come from the two commands alone.
  parts.scheduler = std::make_shared<testing::ManualScheduler>();
  Application app{host, testing::test_urls(),
                  ApplicationParts{"linux",
                                   "",
                                   "",
                                   "",
                                   {},
                                   SupervisionRuntime::real(),
                                   UpdateService::create(std::move(parts))}};

  // The updater offers nothing: the check answers, the install is refused.
  struct Case {
    const char* command;
    bool resolved;
  };
  for (const Case& c : {Case{"orv_update_check", true}, Case{"orv_update_install", false}}) {
    const std::string command = c.command;
    SCOPED_TRACE(command);
    // Counts are compared as differences, so work the host was given earlier, at construction or
    // by the previous case, is left out.
    const int tasks_before = host.spawned_tasks();
    const int jobs_before = host.spawned_jobs();
    auto responder = std::make_shared<RecordingResponder>();
    ASSERT_TRUE(
        app.dispatch(PageCall{command, Json::object(), false, WebViewRef{"main"}, responder, {}}));
    ASSERT_TRUE(responder->wait());
    EXPECT_EQ(responder->resolved(), c.resolved) << responder->value();
    // The answer can arrive before the work behind it has ended. Waiting for an idle host lets the
    // counters settle before they are read.
    EXPECT_TRUE(host.wait_idle());
    EXPECT_EQ(host.spawned_tasks() - tasks_before, 0);
    EXPECT_EQ(host.spawned_jobs() - jobs_before, 1);
  }
  // Install makes a check of its own before it downloads, so the two commands give two checks.
  // That check offers nothing, so no install starts.
  EXPECT_EQ(state.checks, 2);
  EXPECT_EQ(state.installs_started, 0);
}

TEST(ApplicationSecondStart, BringsTheWindowBackEvenWhenAStepFails) {
  testing::ShellHost host;
  Application app{host, testing::test_urls(),
                  ApplicationParts{"linux", "", "", "", {}, SupervisionRuntime::real(), nullptr}};
  // The requests fail but are still recorded, so the list shows that a failed step doesn't stop
  // the ones after it.
  host.window_requests_fail = true;
  app.second_start();
  EXPECT_EQ(host.window_requests,
            (std::vector<std::string>{"unminimize main", "show main", "focus main"}));
  // With no window to bring back, nothing is requested.
  host.window = false;
  host.window_requests.clear();
  app.second_start();
  EXPECT_TRUE(host.window_requests.empty());
}

}  // namespace
}  // namespace orv::core
