/*
 * Runs start_up against a fake window host and checks what it does, in which order, and where it
 * stops on an error. The context's callbacks write their names into a shared list, which shows how
 * far the start came. The order expected is keep awake, saved autostart, the window, its hook
 * step, and the update service last. A failure at the window or the hook step comes back as the
 * start's error, and the update service is then not started.
 */
#include "core/app/start_up.hpp"

#include <gtest/gtest.h>

#include <string_view>

#include "core/url/reference_urls.hpp"
#include "support/shell_fakes.hpp"

namespace orv::core {
namespace {

using testing::DrivenRuntime;
using testing::LogCapture;
using testing::ShellHost;

// The reference URLs this test starts the program with. They are its own and
// differ from any build's defaults, so that every expected text below follows
// from them and a value read from elsewhere shows.
constexpr std::string_view kSiteOrigin = "https://till.example.net";
constexpr std::string_view kLocalOrigin = "http://127.0.0.1:8123";
// The URL form, with the slash at the end. The log line shows this form, while the script's config
// holds the bare origin.
const std::string kSiteUrl = std::string(kSiteOrigin) + "/";

class StartUpTest : public ::testing::Test {
 protected:
  // The context refers to members of the fixture and its callbacks capture this, so it must not
  // outlive the test.
  StartUpContext context() {
    StartUpContext c{host, urls, navigation, supervisor};
    c.os_name = "Windows 11 Professional 23H2 (build 22631)";
    c.device_name = "TILL-01";
    c.platform = "windows";
    c.shell_script = "(function(){'use strict';const CFG = __ORV_CONFIG__;})();";
    c.keep_awake = [this] { steps.push_back("keep awake"); };
    c.apply_saved_autostart = [this] { steps.push_back("autostart"); };
    c.start_update_service = [this] { steps.push_back("updates"); };
    return c;
  }

  ShellHost host;
  const ReferenceUrls urls = make_reference_urls(kSiteUrl, kLocalOrigin);
  // One object shared by the navigation policy and the supervisor. It is declared before both
  // because they are given it by reference.
  LastTillLocation last;
  NavigationPolicy navigation{host.opener(), last, urls};
  DrivenRuntime driven;
  Supervisor supervisor{host, last, urls, driven.runtime()};
  std::vector<std::string> steps;
  // Exists before a test body calls start_up, so the first record it holds is the first line the
  // start logs.
  LogCapture capture;
};

TEST_F(StartUpTest, OpensTheWindowOnTheStartPageWithTheFilledScript) {
  auto c = context();
  ASSERT_TRUE(start_up(c).ok());

  auto records = capture.records();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records[0].target, "orv_till_lib");
  EXPECT_EQ(records[0].message,
            "Orvane Till 0.1.0 on Windows 11 Professional 23H2 (build 22631) (TILL-01), site " +
                kSiteUrl);
  // The list alone doesn't show where the window comes in; the two failure tests below place it
  // between autostart and updates.
  EXPECT_EQ(steps, (std::vector<std::string>{"keep awake", "autostart", "updates"}));

  const WindowSpec& w = host.created;
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.title, "Orvane Till");
  EXPECT_EQ(w.url, std::string(kLocalOrigin) + "/index.html");
  EXPECT_EQ(w.width, 1280);
  EXPECT_EQ(w.height, 800);
  EXPECT_EQ(w.min_width, 800);
  EXPECT_EQ(w.min_height, 600);
  EXPECT_TRUE(w.fullscreen);
  EXPECT_FALSE(w.decorations);
  EXPECT_TRUE(w.focus);
  // The placeholder must be gone, and the object must stand right after the equals sign as a
  // script value, not as a quoted string.
  EXPECT_EQ(w.init_script.find("__ORV_CONFIG__"), std::string::npos);
  EXPECT_NE(w.init_script.find("const CFG = {\"localOrigin\":\"" +
                               std::string(kLocalOrigin) + "\",\"origin\":\"" +
                               std::string(kSiteOrigin) + "\",\"platform\":\"windows\"," +
                               "\"version\":\"0.1.0\"};"),
            std::string::npos)
      << w.init_script;

  // The window's hooks are the navigation policy's.
  EXPECT_FALSE(w.on_navigation("http://example.com/"));
  // An allowed site page is also remembered as the last location, by its path: /till.
  EXPECT_TRUE(w.on_navigation(kSiteUrl + "till"));
  EXPECT_EQ(last.get(), "/till");

  // The hook step was asked for, and reaches the supervisor.
  ASSERT_EQ(host.hook_steps.size(), 1u);
}

TEST_F(StartUpTest, TheLivenessClockStartsAtStartUp) {
  // Set before the start, so that a clock counting from the runtime's zero would give 101,234
  // below instead of 1,234.
  driven.now = 100'000;
  auto c = context();
  ASSERT_TRUE(start_up(c).ok());
  driven.now += 1'234;
  EXPECT_EQ(supervisor.liveness_now(), 1'234u);
}

TEST_F(StartUpTest, AWindowThatCannotBeMadeFailsStartUpBeforeTheUpdateService) {
  host.create_window_error = "no display";
  auto c = context();
  auto result = start_up(c);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "no display");
  // The first two steps don't depend on the window and have already run when it fails.
  EXPECT_EQ(steps, (std::vector<std::string>{"keep awake", "autostart"}));
}

TEST_F(StartUpTest, AHookStepThatCannotBePlacedFailsStartUp) {
  // Here the window can be made and the error comes from asking for its web view, yet the update
  // service still isn't started.
  host.engine_webview_error = "the web view is not ready";
  auto c = context();
  auto result = start_up(c);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "the web view is not ready");
  EXPECT_EQ(steps, (std::vector<std::string>{"keep awake", "autostart"}));
}

}  // namespace
}  // namespace orv::core
