/*
 * Runs the update service against a fake updater, idle source, scheduler and log, so that no
 * network, installer or clock takes part. A test first sets the fakes' state, then calls a
 * command, a single cycle or the scheduler's next task, and last reads the reply, the log and the
 * counters. Checks and installs share one updater state, while the service's installing flag keeps
 * two installs from overlapping. The background tests rest on two idle limits, 60 s for the first
 * check and 600 s for later ones, both measured on a 32-bit millisecond tick count that may wrap.
 */
#include "core/updates/update_service.hpp"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "support/update_fakes.hpp"

namespace orv::core {
namespace {

using std::chrono::milliseconds;
using testing::FakeIdleSource;
using testing::FakeUpdater;
using testing::FakeUpdaterState;
using testing::LogRecord;
using testing::ManualScheduler;
using testing::offered;
using testing::RecordingLog;

// The members are public because the case table further down changes them through an
// UpdateServiceTest reference, and C++ does not let a derived test class reach protected members
// that way.
class UpdateServiceTest : public ::testing::Test {
 public:
  void SetUp() override {
    UpdateServiceParts parts;
    parts.current_version = "0.1.0";
    // The builder reads build_error when it is called, not when the service is created, so a test
    // can switch between a working and a failing build on the same service.
    parts.build_updater = [this]() -> Result<std::unique_ptr<Updater>> {
      if (build_error) return fail(*build_error);
      return std::unique_ptr<Updater>(std::make_unique<FakeUpdater>(state));
    };
    parts.end_program = [this] { ++ends; };
    parts.idle = &idle;
    parts.scheduler = scheduler;
    parts.log = log.sink();
    service = UpdateService::create(std::move(parts));
  }

  void offer(std::string version, std::optional<std::string> notes = std::nullopt) {
    // The result has three outcomes: a failure, success with an empty optional (no newer version)
    // and success with an offer. Tests that never call offer rely on the second.
    state.check_result = std::optional<AvailableUpdate>(offered(std::move(version), notes));
  }

  FakeUpdaterState state;
  std::optional<std::string> build_error;
  FakeIdleSource idle;
  std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
  RecordingLog log;
  int ends = 0;
  // Declared last and so destroyed first: the service's parts hold a pointer to idle and callbacks
  // that capture this, and those must not outlive what they point to.
  std::shared_ptr<UpdateService> service;
};

// --- check and its reply -------------------------------------------------------

TEST_F(UpdateServiceTest, CheckReplyKeepsKeyOrderAndNullsWithoutUpdate) {
  auto reply = update_check_command(*service);
  ASSERT_TRUE(reply.ok()) << reply.error();
  // Comparing the serialized text, not single fields, also pins the key order and shows that
  // missing values are written as null instead of being left out.
  EXPECT_EQ(to_json_compact(*reply), R"({"current":"0.1.0","available":null,"notes":null})");
  EXPECT_TRUE(log.records().empty());
}

TEST_F(UpdateServiceTest, CheckReplyCarriesOfferedVersionAndNotes) {
  offer("0.2.0", "Faster receipts");
  auto reply = update_check_command(*service);
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(to_json_compact(*reply),
            R"({"current":"0.1.0","available":"0.2.0","notes":"Faster receipts"})");

  // The same version offered again without notes must bring null back, so a reply may not carry
  // over notes from an earlier check.
  offer("0.2.0");
  reply = update_check_command(*service);
  ASSERT_TRUE(reply.ok());
  EXPECT_EQ(to_json_compact(*reply), R"({"current":"0.1.0","available":"0.2.0","notes":null})");
}

TEST_F(UpdateServiceTest, CheckFailsWithTheUpdatersText) {
  state.check_result = fail(std::string("Could not fetch a valid release JSON from the remote"));
  auto reply = update_check_command(*service);
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error(), "Could not fetch a valid release JSON from the remote");

  // check_result still holds the fetch failure from above, so getting the build error here shows
  // that the updater is built anew for this check and that a build failure ends it before the
  // updater is asked.
  build_error = "no update endpoint is set";
  reply = update_check_command(*service);
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error(), "no update endpoint is set");
}

// --- install -----------------------------------------------------------------------

TEST_F(UpdateServiceTest, InstallLogsDownloadsAndEndsTheProgramKeepingTheFlag) {
  // No check command runs before this, so install has to look up the offered version itself.
  offer("0.2.0");
  auto reply = update_install_command(*service);
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_TRUE(reply->is_null());
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(log.records(), (std::vector<LogRecord>{
                               {log::Level::Info, "installing update 0.1.0 -> 0.2.0"},
                               {log::Level::Info, "update downloaded"},
                           }));
  // The program is on its way out: no second install may start meanwhile.
  EXPECT_TRUE(service->installing());
  // The fake end_program only counts and returns, which leaves the service alive to show that a
  // successful install keeps the flag set.
  auto second = update_install_command(*service);
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error(), "An update is already being installed");
}

TEST_F(UpdateServiceTest, InstallWithoutNewerVersionFailsAndClearsTheFlag) {
  auto reply = update_install_command(*service);
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error(), "This is already the latest version");
  // With nothing to install the program goes on running, so a flag left set would refuse every
  // later install until a restart.
  EXPECT_FALSE(service->installing());
  EXPECT_EQ(ends, 0);
  EXPECT_EQ(state.installs_started, 0);
}

TEST_F(UpdateServiceTest, FailedInstallClearsTheFlagSoALaterInstallRuns) {
  struct Case {
    const char* name;
    std::function<void(UpdateServiceTest&)> arrange;
    std::string error;
  };
  // One row for each stage an install passes through, in order. Each row lets the earlier stages
  // succeed, so the flag is shown to be cleared from every exit.
  const std::vector<Case> cases = {
      {"build", [](UpdateServiceTest& t) { t.build_error = "no update endpoint is set"; },
       "no update endpoint is set"},
      {"check",
       [](UpdateServiceTest& t) {
         t.state.check_result = fail(std::string("invalid value for `pub_date`: trailing input"));
       },
       "invalid value for `pub_date`: trailing input"},
      {"install",
       [](UpdateServiceTest& t) {
         t.offer("0.2.0");
         t.state.install_result =
             fail(std::string("the installer's signature could not be verified: x"));
       },
       "the installer's signature could not be verified: x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All rows share one service and one fake state. Without this reset the build error of the
    // first row would hide the check and install failures of the later ones.
    build_error.reset();
    state.check_result = std::optional<AvailableUpdate>{};
    state.install_result = success();
    c.arrange(*this);
    auto reply = update_install_command(*service);
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error(), c.error);
    EXPECT_FALSE(service->installing());
  }
  EXPECT_EQ(ends, 0);

  // The same service that failed three times must now succeed, which a flag left behind by any of
  // the rows would prevent.
  build_error.reset();
  offer("0.2.0");
  state.install_result = success();
  EXPECT_TRUE(update_install_command(*service).ok());
  EXPECT_EQ(ends, 1);
}

TEST_F(UpdateServiceTest, SecondInstallWhileOneRunsIsRefusedAndLeavesItAlone) {
  offer("0.2.0");
  state.hold_install = true;
  // The held install is made to fail because a successful one keeps the flag set, and the last
  // line needs to see it cleared.
  state.install_result = fail(std::string("the installer ended with status 2"));
  auto first = std::async(std::launch::async, [this] { return service->install(); });
  // Waits until the other thread is inside the updater's install. Without this the second call
  // could come first and take the flag itself.
  ASSERT_TRUE(state.wait_install_entered(std::chrono::seconds(10)));

  auto second = update_install_command(*service);
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error(), "An update is already being installed");
  // The refused call must not clear a flag it did not set, or a third call could start next to the
  // running install.
  EXPECT_TRUE(service->installing());
  EXPECT_EQ(state.installs_started, 1);

  // A future from std::async waits for its thread when destroyed, so the held install has to be
  // released before the test ends.
  state.release_install();
  ASSERT_EQ(first.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  auto outcome = first.get();
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error(), "the installer ended with status 2");
  EXPECT_FALSE(service->installing());
}

TEST_F(UpdateServiceTest, ManualInstallDoesNotWaitForIdle) {
  offer("0.2.0");
  idle.last_input = 1000;
  // Zero seconds of idle time, which would stop a background cycle, even the first with its lower
  // limit of 60 s.
  idle.now = 1000;  // input this very moment
  EXPECT_TRUE(update_install_command(*service).ok());
  EXPECT_EQ(ends, 1);
}

// --- idle arithmetic ---------------------------------------------------------------

TEST(IdleSeconds, UnsignedDifferenceRoundedDownSurvivesWrap) {
  // The difference is taken modulo 2^32, so it stays right across one wrap of the counter: 61,000
  // - (2^32 - 5,000) gives 66,000 ms, or 66 s. Rounding down matters at the limits: 59,999 ms must
  // count as 59 s, not 60.
  struct Case {
    std::uint32_t now, last, seconds;
  };
  const Case cases[] = {
      {0, 0, 0},
      {59'999, 0, 59},
      {60'000, 0, 60},
      {700'000, 100'000, 600},
      {0xFFFF'FFFFu, 0, 4'294'967},
      // input 5 s before the tick count wrapped, now 61 s after the wrap
      {61'000, 0xFFFF'FFFFu - 4'999, 66},
      {1'000, 0xFFFF'FC17u, 2},  // 1001 ms before the wrap, 1000 ms after
  };
  for (const auto& c : cases) {
    EXPECT_EQ(idle_seconds(c.now, c.last), c.seconds) << c.now << " - " << c.last;
  }
}

// --- background loop ----------------------------------------------------------------

TEST_F(UpdateServiceTest, LoopWaits20sThen1800sAfterEveryCycleWhateverHappened) {
  service->start_background_loop();
  ASSERT_EQ(scheduler->pending.size(), 1u);
  EXPECT_EQ(scheduler->pending[0].delay, milliseconds(20'000));
  // Starting the loop only schedules the first check; nothing is asked of the updater until that
  // task runs.
  EXPECT_EQ(state.checks, 0);

  // no update, failure, busy, failed install: each ends with the 30-minute pause
  std::vector<std::function<void()>> arrangements = {
      [] {},
      [this] { state.check_result = fail(std::string("offline")); },
      [this] {
        offer("0.2.0");
        idle.last_input = 0;
        idle.now = 1000;
      },
      [this] {
        offer("0.2.0");
        idle.now = 10'000'000;
        state.install_result = fail(std::string("broken"));
      },
  };
  int checks_before = 0;
  for (auto& arrange : arrangements) {
    arrange();
    scheduler->run_next();
    // Asks for more checks, not for an exact number, because install does a lookup of its own
    // besides the one that found the update.
    EXPECT_GT(state.checks, checks_before);
    checks_before = state.checks;
    // Exactly one task may wait: none would mean the loop had died, and two that it had doubled.
    ASSERT_EQ(scheduler->pending.size(), 1u);
    EXPECT_EQ(scheduler->pending[0].delay, milliseconds(1'800'000));
  }
  EXPECT_EQ(ends, 0);
}

TEST_F(UpdateServiceTest, BuildThatCannotUpdateSaysSoOnceAndRunsNoLoop) {
  build_error = "no update public key is set";
  service->start_background_loop();
  EXPECT_TRUE(scheduler->pending.empty());
  EXPECT_EQ(state.checks, 0);
  EXPECT_EQ(log.records(),
            (std::vector<LogRecord>{
                {log::Level::Warn, "updates are off in this build: no update public key is set"}}));
  // A manager's check still gets the reason.
  auto reply = update_check_command(*service);
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error(), "no update public key is set");
  // The command hands its error to the caller and does not log it, so the warning from the start
  // stays the only record.
  EXPECT_EQ(log.records().size(), 1u);
}

TEST_F(UpdateServiceTest, LoopLogsNothingWithoutUpdateAndWarnsOnFailures) {
  // The argument tells whether this is the first check. Calling the cycle directly leaves the
  // scheduler out of the test.
  service->run_cycle(true);
  EXPECT_TRUE(log.records().empty());

  state.check_result = fail(std::string("Could not fetch a valid release JSON from the remote"));
  service->run_cycle(false);
  EXPECT_EQ(log.records(),
            (std::vector<LogRecord>{
                {log::Level::Warn,
                 "update check failed: Could not fetch a valid release JSON from the remote"}}));
}

// Tick values are in milliseconds. The name becomes part of the test's name, where GoogleTest
// accepts only letters, digits and underscores, hence 59_9s for 59.9 s.
struct IdleCase {
  const char* name;
  bool first_check;
  std::uint32_t last_input;
  std::uint32_t now;
  bool installs;
};

// Adds only the parameter interface, because the fixture already derives from testing::Test and
// TestWithParam would bring in that base a second time.
class LoopIdleDecision : public UpdateServiceTest,
                         public ::testing::WithParamInterface<IdleCase> {};

TEST_P(LoopIdleDecision, InstallsOnlyWhenIdleLongEnough) {
  const IdleCase& c = GetParam();
  offer("0.3.0-rc.1");
  idle.last_input = c.last_input;
  idle.now = c.now;
  service->run_cycle(c.first_check);
  if (c.installs) {
    EXPECT_EQ(log.messages(), (std::vector<std::string>{
                                  "version 0.3.0-rc.1 available and the till is idle: installing",
                                  "installing update 0.1.0 -> 0.3.0-rc.1",
                                  "update downloaded",
                              }));
    EXPECT_EQ(ends, 1);
  } else {
    EXPECT_EQ(
        log.records(),
        (std::vector<LogRecord>{
            {log::Level::Info, "version 0.3.0-rc.1 available; waiting for the till to be idle"}}));
    EXPECT_EQ(state.installs_started, 0);
    EXPECT_EQ(ends, 0);
  }
}

// Both limits are inclusive: 65,000 - 5,000 is exactly 60 s and installs on a first check, while
// 64,999 gives 59 s and waits. In the wrapped rows the two parts add up: 100,000 ms before the
// wrap and 550,000 after make 650 s, enough for a later check, but 40,000 and 550,000 make 590 s,
// which is not.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoopIdleDecision,
    ::testing::Values(IdleCase{"first_60s", true, 5'000, 65'000, true},
                      IdleCase{"first_59_9s", true, 5'000, 64'999, false},
                      IdleCase{"first_input_now", true, 5'000, 5'000, false},
                      IdleCase{"later_600s", false, 5'000, 605'000, true},
                      IdleCase{"later_599_9s", false, 5'000, 604'999, false},
                      IdleCase{"later_only_60s", false, 5'000, 65'000, false},
                      // input 100 s before the tick count wrapped, check 550 s after it
                      IdleCase{"later_wrapped_650s", false, 0xFFFF'FFFFu - 99'999, 550'000, true},
                      IdleCase{"later_wrapped_590s", false, 0xFFFF'FFFFu - 39'999, 550'000, false},
                      IdleCase{"first_wrapped_70s", true, 0xFFFF'FFFFu - 9'999, 60'000, true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(UpdateServiceTest, FirstCheckMarkerAppliesOnlyToTheFirstCycle) {
  offer("0.2.0");
  idle.last_input = 0;
  idle.now = 120'000;  // idle 120 s: enough for the first check only
  service->start_background_loop();
  scheduler->run_next();  // the first check: installs
  EXPECT_EQ(ends, 1);

  // A fresh service whose first check found the till busy: the later check
  // needs 600 s, so 120 s of idle time is not enough then.
  RecordingLog second_log;
  // The second service shares the offer and the idle source but has its own scheduler, log and end
  // counter, so the install above cannot blur its results.
  UpdateServiceParts parts;
  parts.current_version = "0.1.0";
  parts.build_updater = [this]() -> Result<std::unique_ptr<Updater>> {
    return std::unique_ptr<Updater>(std::make_unique<FakeUpdater>(state));
  };
  int second_ends = 0;
  parts.end_program = [&] { ++second_ends; };
  parts.idle = &idle;
  auto second_scheduler = std::make_shared<ManualScheduler>();
  parts.scheduler = second_scheduler;
  parts.log = second_log.sink();
  auto second = UpdateService::create(std::move(parts));
  second->start_background_loop();
  idle.now = 30'000;  // busy at the first check
  second_scheduler->run_next();
  idle.now = 120'000;
  // The lower limit is used up by the first check having run, not by an install: 120 s would have
  // passed then but falls short of 600 s now.
  second_scheduler->run_next();
  EXPECT_EQ(second_ends, 0);
  EXPECT_EQ(second_log.messages(),
            (std::vector<std::string>{"version 0.2.0 available; waiting for the till to be idle",
                                      "version 0.2.0 available; waiting for the till to be idle"}));
  idle.now = 600'000;
  second_scheduler->run_next();
  EXPECT_EQ(second_ends, 1);
}

TEST_F(UpdateServiceTest, LoopInstallFailureIsLoggedAsWarning) {
  offer("0.2.0");
  idle.now = 1'000'000;
  state.install_result = fail(std::string("the installer ended with status 1"));
  service->run_cycle(false);
  auto records = log.records();
  ASSERT_FALSE(records.empty());
  // Only the last record is compared, since the cycle logs its progress before the install fails.
  EXPECT_EQ(
      records.back(),
      (LogRecord{log::Level::Warn, "update install failed: the installer ended with status 1"}));
  EXPECT_FALSE(service->installing());
}

TEST_F(UpdateServiceTest, LoopInstallRefusedWhileManualInstallRuns) {
  offer("0.2.0");
  idle.now = 1'000'000;
  state.hold_install = true;
  state.install_result = fail(std::string("stopped"));
  auto manual = std::async(std::launch::async, [this] { return service->install(); });
  ASSERT_TRUE(state.wait_install_entered(std::chrono::seconds(10)));
  // Runs on the test's thread while the manual install is held on the other. Loop and command
  // share the one flag, so the cycle is refused and logs that as a failed install.
  service->run_cycle(false);
  auto records = log.records();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(
      records.back(),
      (LogRecord{log::Level::Warn, "update install failed: An update is already being installed"}));
  state.release_install();
  ASSERT_EQ(manual.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(state.installs_started, 1);
}

TEST_F(UpdateServiceTest, LoopStopsSchedulingOnceTheServiceIsGone) {
  service->start_background_loop();
  // Drops the fixture's reference while the first check is still scheduled. The waiting task must
  // neither keep the service alive nor touch it afterwards, so running it does no check and
  // schedules nothing.
  service.reset();
  scheduler->run_next();
  EXPECT_TRUE(scheduler->pending.empty());
  EXPECT_EQ(state.checks, 0);
}

}  // namespace
}  // namespace orv::core
