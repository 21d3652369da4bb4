// What both hosts' runs have in common: the bounded call into the UI
// thread, the single instance's claim, and the end's order with its bounded
// wait for background work.
#include "host/common/orderly_end.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/util/log.hpp"
#include "host/common/instance_claim.hpp"
#include "host/common/ui_call.hpp"

namespace orv::host {
namespace {

using namespace std::chrono_literals;

// Log records while a test runs.
class CapturedLog {
 public:
  // The callback keeps a pointer to this object, so the destructor must take it out before the
  // lines and their mutex are gone. Only the message text is kept; level and source are dropped.
  CapturedLog() {
    core::log::set_capture([this](core::log::Level, std::string_view, std::string_view message) {
      std::lock_guard lock(mutex_);
      lines_.emplace_back(message);
    });
  }
  ~CapturedLog() { core::log::set_capture(nullptr); }
  // A copy is returned, made under the lock, since background threads may log while the test
  // compares.
  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

// --- the bounded call -------------------------------------------------------

// A UI thread of its own that runs posted work until stopped.
class FakeUiThread {
 public:
  FakeUiThread() : thread_([this] { loop(); }) {}
  // The flag is set under the mutex so that the loop cannot miss it, and the join comes before the
  // queue and the mutex are destroyed. Work still queued at this point is dropped, not run.
  ~FakeUiThread() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  // The returned function refers to this object and must not outlive it. With accepting false it
  // queues nothing and reports the refusal, as a UI thread that is already gone would.
  PostToUi poster(bool accepting = true) {
    return [this, accepting](std::function<void()> work) {
      if (!accepting) return false;
      std::lock_guard lock(mutex_);
      work_.push_back(std::move(work));
      wake_.notify_all();
      return true;
    };
  }
  std::thread::id id() const { return thread_.get_id(); }
  // Set by the test without the mutex and without a wake-up, so it is atomic and the loop looks at
  // it again every 5 ms.
  std::atomic<bool> paused{false};

 private:
  void loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait_for(lock, 5ms, [this] { return stop_ || (!work_.empty() && !paused); });
      if (stop_) return;
      if (work_.empty() || paused) continue;
      auto work = std::move(work_.front());
      work_.pop_front();
      // The mutex is released while the work runs; otherwise work that posts more work would lock
      // up, and posters would wait for it to end.
      lock.unlock();
      work();
      lock.lock();
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> work_;
  bool stop_ = false;
  // Declared last, because the thread starts in the constructor and uses the mutex, the queue and
  // the flag at once.
  std::thread thread_;
};

TEST(UiCall, GivesTheResultMadeOnTheUiThread) {
  FakeUiThread ui;
  std::atomic<bool> stopping{false};
  // The work returns the id of the thread it runs on, so the comparison below proves where it ran
  // and not merely that it ran.
  auto answer = call_and_wait<std::thread::id>(
      ui.poster(), [] { return core::Result<std::thread::id>(std::this_thread::get_id()); },
      stopping);
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(*answer, ui.id());
}

TEST(UiCall, EndsWithATextWhenTheAnswerCannotCome) {
  struct Case {
    const char* name;
    bool accepting;       // the UI thread takes the work
    bool paused;          // but never runs it
    bool stop_meanwhile;  // the program starts ending during the wait
    const char* error;
  };
  const Case cases[] = {
      {"work refused", false, false, false, "the program is ending"},
      {"never run", true, true, false, "the window did not answer in time"},
      {"ending while waiting", true, true, true, "the program is ending"},
  };
  for (const Case& c : cases) {
    FakeUiThread ui;
    ui.paused = c.paused;
    std::atomic<bool> stopping{false};
    std::thread ender;
    if (c.stop_meanwhile) {
      ender = std::thread([&] {
        std::this_thread::sleep_for(50ms);
        stopping = true;
      });
    }
    const auto started = std::chrono::steady_clock::now();
    // The ending case gets a limit of 10 s but must be back within 5 s, so only the stopping flag
    // can have ended its wait. The other cases use 200 ms, which lets the timeout itself be seen
    // quickly.
    auto answer = call_and_wait<int>(
        ui.poster(c.accepting), [] { return core::Result<int>(1); }, stopping,
        c.stop_meanwhile ? 10s : 200ms);
    // This join must come before the ASSERT, which leaves the test on failure: destroying a thread
    // that is still joinable ends the whole process.
    if (ender.joinable()) ender.join();
    ASSERT_FALSE(answer) << c.name;
    EXPECT_EQ(answer.error(), c.error) << c.name;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << c.name;
    // Work left in the queue may now still run, after its caller has given up waiting for the
    // answer.
    ui.paused = false;
  }
}

// --- the single instance's claim --------------------------------------------------

TEST(InstanceClaim, TakesTheLockOrHandsOverOrGivesUpAfterTheLimit) {
  struct Case {
    const char* name;
    int lock_free_at;  // the try (0-based) at which the lock is free; -1 never
    int answered_at;   // the hand-over (0-based) the running one answers; -1 never
    Claim outcome;
  };
  const Case cases[] = {
      {"free at once", 0, -1, Claim::Running},
      {"answered at once", -1, 0, Claim::HandedOver},
      {"answers once it listens", -1, 2, Claim::HandedOver},
      {"the running one ends meanwhile", 3, -1, Claim::Running},
      {"held without answer", -1, -1, Claim::HeldWithoutAnswer},
  };
  for (const Case& c : cases) {
    int tries = 0;
    int asked = 0;
    // With -1 the comparison stops early and the answer stays false. Otherwise the counter is
    // compared before it goes up: answered_at 2 refuses the asks 0 and 1 and answers the third,
    // and lock_free_at 3 gives the lock at the fourth try. Both rows need several rounds to fit
    // into the 600 ms.
    auto claimed = claim_or_hand_over(
        [&]() -> core::Result<bool> { return c.lock_free_at >= 0 && tries++ >= c.lock_free_at; },
        [&](ClaimDeadline) { return c.answered_at >= 0 && asked++ >= c.answered_at; }, 600ms);
    ASSERT_TRUE(claimed) << c.name << ": " << claimed.error();
    EXPECT_EQ(*claimed, c.outcome) << c.name;
  }
}

TEST(InstanceClaim, ALockThatCannotBeMadeIsAnError) {
  bool asked = false;
  auto claimed = claim_or_hand_over(
      []() -> core::Result<bool> { return core::fail(std::string("no runtime folder")); },
      [&](ClaimDeadline) { return asked = true; });
  ASSERT_FALSE(claimed);
  EXPECT_EQ(claimed.error(), "no runtime folder");
  EXPECT_FALSE(asked);
}

TEST(InstanceClaim, WhatTheStartDoesAfterItsClaim) {
  CapturedLog log;
  // The result has two levels: an empty optional means the start goes on, a filled one means it
  // ends, with either an exit code or an error inside.
  EXPECT_FALSE(end_after_claim(Claim::Running).has_value());

  auto handed_over = end_after_claim(Claim::HandedOver);
  ASSERT_TRUE(handed_over.has_value());
  ASSERT_TRUE(*handed_over);
  EXPECT_EQ(**handed_over, 0);

  auto silent = end_after_claim(Claim::HeldWithoutAnswer);
  ASSERT_TRUE(silent.has_value());
  ASSERT_FALSE(*silent);
  EXPECT_EQ(silent->error(), "another copy of the program is running and does not answer");

  // A till that cannot guard against a second copy still runs, and says so.
  EXPECT_FALSE(end_after_claim(core::fail(std::string("no runtime folder"))).has_value());
  // The whole log is compared: a start that runs normally adds no line, and the silent copy's text
  // is given back as an error instead of being logged.
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{
                "another copy of the program is running: this start is handed over to it",
                "no runtime folder"}));
}

// --- the end ----------------------------------------------------------------------

TEST(OrderlyEnd, LetsGoOfTheInstanceThenTheWindowThenWaitsForTheWork) {
  BackgroundWork work;
  std::vector<std::string> order;
  std::atomic<bool> job_done{false};
  // The job is slow enough to be still running when the end begins, so job_done being true
  // afterwards shows that the end waited for it.
  work.spawn_blocking([&] {
    std::this_thread::sleep_for(100ms);
    job_done = true;
  });
  const bool ended =
      end_in_order([&] { order.push_back("instance"); }, [&] { order.push_back("window"); }, work);
  EXPECT_TRUE(ended);
  EXPECT_TRUE(job_done.load());
  EXPECT_FALSE(work.work_left());
  EXPECT_EQ(order, (std::vector<std::string>{"instance", "window"}));
}

TEST(OrderlyEnd, WorkThatOutlivesTheWaitIsLeftAndLoggedOnce) {
  CapturedLog log;
  BackgroundWork work;
  std::atomic<bool> release{false};
  // The job cannot end before release is set, which makes both short waits below run out. It
  // refers to a local variable, so it has to be let go and waited for before the test returns.
  work.spawn_blocking([&] {
    while (!release.load()) std::this_thread::sleep_for(5ms);
  });
  EXPECT_FALSE(work.finish(100ms));
  // A second wait that runs out must not log again; the comparison below expects a single line.
  EXPECT_FALSE(work.finish(100ms));
  EXPECT_TRUE(work.work_left());
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "ending with background work still running (a print or an update)"}));
  release = true;
  EXPECT_TRUE(work.finish(5s));
  EXPECT_FALSE(work.work_left());
}

}  // namespace
}  // namespace orv::host
