// The pace at which addresses reach the default browser: a few a minute, the
// rest dropped, one warning per burst of dropped ones.
#include "core/shell/opener_pace.hpp"

#include <gtest/gtest.h>

#include "support/shell_fakes.hpp"

namespace orv::core {
namespace {

using namespace std::chrono_literals;
using testing::LogCapture;
using testing::RecordingOpener;

class OpenerPaceTest : public ::testing::Test {
 protected:
  RecordingOpener browser;
  std::chrono::steady_clock::time_point now{};
  PacedOpener paced{browser, OpenerPaceLimits{}, [this] { return now; }};
  LogCapture capture;

  static std::string page(int n) { return "https://help.example/" + std::to_string(n); }

  // Asks for `count` addresses numbered from `first`, `gap` apart.
  void ask(int first, int count, std::chrono::milliseconds gap = 0ms) {
    for (int n = first; n < first + count; ++n) {
      (void)paced.open_url(page(n));
      now += gap;
    }
  }
};

std::string dropped_line(int n) {
  return "not opening https://help.example/" + std::to_string(n) +
         " in the default browser: more than 5 addresses in 60 seconds; more are dropped until "
         "the pace falls";
}

TEST_F(OpenerPaceTest, AFloodOpensFiveAndLogsTheFirstDroppedOnce) {
  ask(0, 1000);
  EXPECT_EQ(browser.opened,
            (std::vector<std::string>{page(0), page(1), page(2), page(3), page(4)}));
  EXPECT_EQ(capture.messages(), std::vector<std::string>{dropped_line(5)});
  ASSERT_EQ(capture.records().size(), 1u);
  EXPECT_EQ(capture.records()[0].level, log::Level::Warn);
  EXPECT_EQ(capture.records()[0].target, "orv_till_lib::shell");
  EXPECT_FALSE(paced.open_url(page(1000)).ok());
}

TEST_F(OpenerPaceTest, TheWindowSlidesAndEachBurstIsLoggedAgain) {
  ask(0, 5, 10s);  // opened at 0, 10, 20, 30 and 40 s
  ask(5, 3);       // at 50 s: dropped, one line
  now = std::chrono::steady_clock::time_point{} + 59s;
  ask(8, 1);  // the first open is still within the minute
  now = std::chrono::steady_clock::time_point{} + 60s;
  ask(9, 2);  // the one at 0 s has left: one more opens, the next is dropped
  EXPECT_EQ(browser.opened, (std::vector<std::string>{page(0), page(1), page(2), page(3),
                                                      page(4), page(9)}));
  EXPECT_EQ(capture.messages(), (std::vector<std::string>{dropped_line(5), dropped_line(10)}));
}

TEST_F(OpenerPaceTest, AddressesAtAnEasyPaceAllOpen) {
  ask(0, 100, 12s);  // five a minute exactly
  EXPECT_EQ(browser.opened.size(), 100u);
  EXPECT_TRUE(capture.messages().empty());
}

TEST_F(OpenerPaceTest, TheOpenersOwnFailureComesBack) {
  class FailingOpener : public platform::Opener {
   public:
    Status open_url(const std::string&) override { return fail(std::string("no browser")); }
  } failing;
  PacedOpener paced_failing(failing, OpenerPaceLimits{}, [this] { return now; });
  auto status = paced_failing.open_url(page(0));
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "no browser");
}

}  // namespace
}  // namespace orv::core
