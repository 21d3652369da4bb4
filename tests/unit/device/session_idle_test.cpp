// Which idle time the update service sees: the desktop session's, where a
// reader answers, else the input the till window received since the start.
#include "core/device/session_idle.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/log_capture.hpp"

namespace orv::core {
namespace {

// The program's own input record, at a fixed moment.
class FakeOwnInput : public platform::IdleSource {
 public:
  std::uint32_t last_input = 0;
  std::uint32_t now = 0;
  std::uint32_t last_input_tick() override { return last_input; }
  std::uint32_t tick_count() override { return now; }
};

SessionIdleReader reader(std::string name, std::optional<std::uint64_t> idle_ms) {
  return {std::move(name), [idle_ms] { return idle_ms; }};
}

TEST(SessionIdle, TakesTheFirstSessionThatAnswersElseTheProgramsOwnInput) {
  constexpr std::optional<std::uint64_t> kNone;
  constexpr std::optional<std::uint32_t> kNoInput;
  struct Case {
    const char* what;
    std::optional<std::uint64_t> x11;
    std::optional<std::uint64_t> dbus;
    std::optional<std::uint32_t> own_input;  // ms since the window's last input, if any
    std::uint32_t now;  // the program started 20 s before
    std::uint32_t expected_idle;
    std::string expected_source;
  };
  const Case cases[] = {
      // The first check, 20 s after the start: the session was idle long before.
      {"session idle before the start", 300'000, kNone, kNoInput, 1'000'000, 300'000, "x11"},
      {"the first reader that answers wins", 90'000, 5'000, kNoInput, 1'000'000, 90'000, "x11"},
      {"a later reader when the first has no answer", kNone, 75'000, kNoInput, 1'000'000, 75'000,
       "dbus"},
      {"no session reports: the start counts as input", kNone, kNone, kNoInput, 1'000'000, 20'000,
       ""},
      {"no session reports: the window's input", kNone, kNone, 7'000, 1'000'000, 7'000, ""},
      // Input the window saw that the session did not count keeps it busy.
      {"the window's own input is more recent", 300'000, kNone, 4'000, 1'000'000, 4'000, "x11"},
      {"the session's input is more recent", 3'000, kNone, 9'000, 1'000'000, 3'000, "x11"},
      {"the tick count wrapped", 70'000, kNone, 12'000, 10'000, 12'000, "x11"},
      {"an idle time beyond the tick range", std::uint64_t{1} << 40, kNone, kNoInput, 1'000'000,
       UINT32_MAX, "x11"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeOwnInput own;
    own.now = c.now;
    own.last_input = c.now - 20'000;  // the program's start
    SessionIdleSource idle({reader("x11", c.x11), reader("dbus", c.dbus)}, own);
    if (c.own_input) own.last_input = c.now - *c.own_input;
    EXPECT_EQ(idle.tick_count(), c.now);
    EXPECT_EQ(static_cast<std::uint32_t>(idle.tick_count() - idle.last_input_tick()),
              c.expected_idle);
    EXPECT_EQ(idle.source(), c.expected_source);
  }
}

TEST(SessionIdle, SaysInTheLogWhichIdleTimeItUsesWhenThatChanges) {
  FakeOwnInput own;
  own.now = 50'000;
  own.last_input = 40'000;
  std::optional<std::uint64_t> session;
  SessionIdleSource idle({{"the X11 screen saver extension", [&] { return session; }}}, own);
  testing::LogCapture log;

  (void)idle.last_input_tick();
  (void)idle.last_input_tick();
  session = 120'000;
  own.now = 200'000;
  EXPECT_EQ(idle.last_input_tick(), 80'000u);
  EXPECT_EQ(idle.last_input_tick(), 80'000u);

  EXPECT_EQ(log.messages(),
            (std::vector<std::string>{
                "idle time: the desktop reports none, counting the input the till window "
                "received since the program started",
                "idle time: from the X11 screen saver extension"}));
}

}  // namespace
}  // namespace orv::core
