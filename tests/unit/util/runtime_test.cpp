// The async runtime: tasks, delayed tasks on timers, the growing blocking
// pool and shutdown. Every wait is bounded so a fault fails instead of hangs.
#include "core/util/runtime.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/util/log.hpp"

namespace orv::core {
namespace {

using namespace std::chrono_literals;

// Generous bound for anything that should happen promptly.
constexpr auto kPatience = 20s;

// A counter that waiters can block on until it reaches a value.
class Counter {
 public:
  // Wakes every waiter, because each may be waiting for a different target. Notifying under the
  // lock means that a waiter cannot return, and perhaps destroy the counter, before notify_all has
  // finished.
  void add(int n = 1) {
    std::lock_guard<std::mutex> lock(mutex_);
    value_ += n;
    changed_.notify_all();
  }
  // Returns at once if the target was reached before the call, so an add that came earlier is not
  // missed. False means that the limit passed first. Values above the target count as success, so
  // tests that need an exact number also check value().
  bool wait_for_at_least(int target, std::chrono::milliseconds limit = kPatience) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return value_ >= target; });
  }
  int value() {
    std::lock_guard<std::mutex> lock(mutex_);
    return value_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int value_ = 0;
};

// A gate that stays shut until opened.
class Gate {
 public:
  // There is no way to shut the gate again, so a thread that calls wait() after this passes
  // straight through.
  void open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  bool wait(std::chrono::milliseconds limit = kPatience) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

// Polls every 5 ms, for conditions that have no condition variable to wait on, such as atomics or
// the pool's thread count. The predicate is tested before the deadline, so it runs at least once
// even with a limit of zero.
template <typename Predicate>
bool eventually(Predicate predicate, std::chrono::milliseconds limit = kPatience) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!predicate()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

TEST(Runtime, RunsEverySpawnedTask) {
  Runtime runtime;
  Counter done;
  for (int i = 0; i < 100; ++i) runtime.spawn([&] { done.add(); });
  ASSERT_TRUE(done.wait_for_at_least(100));
  // The wait above is satisfied by 100 or more. Only after shutdown can no further task run, so
  // the exact check then catches a task that ran twice.
  runtime.shutdown();
  EXPECT_EQ(done.value(), 100);
}

TEST(Runtime, DelayedTasksRunInTheOrderOfTheirDelays) {
  // With a single task thread the tasks run one at a time, so the order of the pushes is the order
  // in which they were run.
  Runtime runtime(1);
  std::mutex mutex;
  std::vector<int> order;
  Counter done;
  // Submitted as 3, 1, 0, 4, 2, so running them in the order of submission would fail. The delays
  // are 30 ms apart.
  const std::vector<std::pair<int, std::chrono::milliseconds>> plan = {
      {3, 90ms}, {1, 30ms}, {0, 0ms}, {4, 120ms}, {2, 60ms}};
  for (const auto& [id, delay] : plan) {
    // The init-capture is needed because C++17 does not let a lambda capture a structured binding
    // directly.
    runtime.run_after(delay, [&, id = id] {
      {
        // The lock is released before done.add(). Once five adds have been seen, all pushes are
        // complete, so the test reads order without taking the mutex.
        std::lock_guard<std::mutex> lock(mutex);
        order.push_back(id);
      }
      done.add();
    });
  }
  ASSERT_TRUE(done.wait_for_at_least(5));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(Runtime, AWaitingDelayDoesNotHoldTheOnlyTaskThread) {
  Runtime runtime(1);
  std::atomic<bool> delayed_ran{false};
  std::atomic<bool> delayed_ran_first{false};
  Gate spawned_ran;
  runtime.run_after(300ms, [&] { delayed_ran = true; });
  runtime.spawn([&] {
    // Records whether the delayed task came first. If the 300 ms wait occupied the only thread,
    // this task would run after it and see true.
    delayed_ran_first = delayed_ran.load();
    spawned_ran.open();
  });
  ASSERT_TRUE(spawned_ran.wait());
  EXPECT_FALSE(delayed_ran_first.load());
  // Also keeps the test from ending early: delayed_ran is destroyed before runtime, so the delayed
  // task must have written to it by then.
  EXPECT_TRUE(eventually([&] { return delayed_ran.load(); }));
}

TEST(Runtime, BlockingJobsAllRunAtOnceUpToTheCap) {
  constexpr int kJobs = 40;
  Runtime runtime(2, 256);
  Counter arrived;
  Gate release;
  Counter finished;
  for (int i = 0; i < kJobs; ++i) {
    runtime.spawn_blocking([&] {
      arrived.add();
      // Each job keeps its thread until the gate opens, so arrived can reach 40 only if 40 threads
      // exist at once.
      release.wait();
      finished.add();
    });
  }
  // Every job is inside at the same time: none waits for another to end.
  EXPECT_TRUE(arrived.wait_for_at_least(kJobs));
  // The count is exact because no thread is free to take a second job while the gate is shut.
  EXPECT_EQ(runtime.blocking_threads(), static_cast<std::size_t>(kJobs));
  release.open();
  EXPECT_TRUE(finished.wait_for_at_least(kJobs));
}

TEST(Runtime, JobsBeyondTheCapWaitTheirTurnAndAllRun) {
  Runtime runtime(1, 3);
  std::atomic<int> inside{0};
  std::atomic<int> most_inside{0};
  Counter finished;
  Gate release;
  for (int i = 0; i < 9; ++i) {
    runtime.spawn_blocking([&] {
      const int now = ++inside;
      int seen = most_inside.load();
      // Raises the maximum without a lock. A failed exchange reloads seen, so with now = 2 and
      // another thread having just stored 3, seen becomes 3 and the loop ends without lowering the
      // maximum.
      while (now > seen && !most_inside.compare_exchange_weak(seen, now)) {
      }
      release.wait();
      --inside;
      finished.add();
    });
  }
  // The three jobs inside are held at the gate, so the count stays at the cap while the other six
  // wait in the queue.
  ASSERT_TRUE(eventually([&] { return inside.load() == 3; }));
  release.open();
  ASSERT_TRUE(finished.wait_for_at_least(9));
  EXPECT_EQ(most_inside.load(), 3);
  // An upper bound only, as idle threads are allowed to retire.
  EXPECT_LE(runtime.blocking_threads(), 3u);
}

TEST(Runtime, JobsQueuedOnOneLockDoNotStarveOthers) {
  Runtime runtime(2, 64);
  std::mutex printer_a;  // held by the test: jobs for printer A wait on it
  // Taken before any job is submitted, so all ten jobs for this printer block, each on a pool
  // thread.
  std::unique_lock<std::mutex> held(printer_a);
  Counter a_done;
  for (int i = 0; i < 10; ++i) {
    runtime.spawn_blocking([&] {
      std::lock_guard<std::mutex> lock(printer_a);
      a_done.add();
    });
  }
  Gate b_done;
  // Needs an eleventh thread: it can run only if the pool grows while the ten others are stuck.
  runtime.spawn_blocking([&] { b_done.open(); });
  EXPECT_TRUE(b_done.wait());
  EXPECT_EQ(a_done.value(), 0);
  // From here the ten jobs take the mutex in turn. Waiting for all of them keeps printer_a and
  // a_done alive for as long as they are used.
  held.unlock();
  EXPECT_TRUE(a_done.wait_for_at_least(10));
}

TEST(Runtime, IdleBlockingThreadsRetireAndAreReplacedWhenNeeded) {
  // The third argument is the time a blocking thread may stay idle before it ends. It is short
  // here so that the pool soon shrinks to zero.
  Runtime runtime(1, 16, 50ms);
  Counter done;
  for (int i = 0; i < 4; ++i) runtime.spawn_blocking([&] { done.add(); });
  ASSERT_TRUE(done.wait_for_at_least(4));
  EXPECT_TRUE(eventually([&] { return runtime.blocking_threads() == 0; }));
  // The pool is empty at this point, so this job must make it start a new thread.
  runtime.spawn_blocking([&] { done.add(); });
  EXPECT_TRUE(done.wait_for_at_least(5));
}

TEST(Runtime, AThrowingTaskIsLoggedAndThePoolsKeepWorking) {
  std::mutex mutex;
  std::vector<std::string> warnings;
  // Both pools can log at the same time, hence the mutex. The message arrives as a view and is
  // copied into a string to be kept.
  log::set_capture([&](log::Level level, std::string_view, std::string_view message) {
    if (level != log::Level::Warn) return;
    std::lock_guard<std::mutex> lock(mutex);
    warnings.emplace_back(message);
  });
  {
    Runtime runtime(1, 4);
    Counter done;
    // The two throws take different paths: a std::exception is logged with its what() text, while
    // the int has none and is logged as an unknown error.
    runtime.spawn([] { throw std::runtime_error("bad task"); });
    runtime.spawn_blocking([] { throw 42; });
    // There is one task thread, so this runs only if that thread survived the exception.
    runtime.spawn([&] { done.add(); });
    runtime.spawn_blocking([&] { done.add(); });
    EXPECT_TRUE(done.wait_for_at_least(2));
    // done counts only the good work, so the warning from the other pool may still be on its way.
    // After shutdown no thread can touch warnings, and it is read without the lock.
    runtime.shutdown();
  }
  log::set_capture({});
  // The two pools may log in either order.
  std::sort(warnings.begin(), warnings.end());
  EXPECT_EQ(warnings, (std::vector<std::string>{"background task failed: bad task",
                                                "blocking job failed with an unknown error"}));
}

TEST(Runtime, ShutdownWaitsForRunningWorkAndDropsWhatIsNotDue) {
  struct Case {
    const char* name;
    bool bounded;  // shutdown_within a limit the work keeps to, or shutdown
  };
  for (const Case& c : {Case{"shutdown", false}, Case{"shutdown_within", true}}) {
    SCOPED_TRACE(c.name);
    Runtime runtime(2, 8);
    std::atomic<bool> job_finished{false};
    std::atomic<bool> task_finished{false};
    std::atomic<bool> far_task_ran{false};
    Gate job_started, task_started;
    runtime.spawn_blocking([&] {
      job_started.open();
      std::this_thread::sleep_for(100ms);
      job_finished = true;
    });
    runtime.spawn([&] {
      task_started.open();
      std::this_thread::sleep_for(100ms);
      task_finished = true;
    });
    // Due in an hour: shutdown must neither wait for it nor run it.
    auto sentinel = std::make_shared<int>(0);
    // The move below makes the task the only owner of the sentinel, so the weak pointer expires
    // exactly when the runtime destroys that task.
    std::weak_ptr<int> watch = sentinel;
    runtime.run_after(std::chrono::hours(1), [&, sentinel = std::move(sentinel)] { far_task_ran = true; });
    // Both pieces of work must be running, not merely queued, before shutdown is called.
    ASSERT_TRUE(job_started.wait());
    ASSERT_TRUE(task_started.wait());

    if (c.bounded) {
      EXPECT_TRUE(runtime.shutdown_within(kPatience));
    } else {
      runtime.shutdown();
    }
    // True only if shutdown waited for the 100 ms sleeps to end.
    EXPECT_TRUE(job_finished.load());
    EXPECT_TRUE(task_finished.load());
    EXPECT_FALSE(far_task_ran.load());
    EXPECT_TRUE(watch.expired()) << "the dropped task was not released";
    EXPECT_EQ(runtime.blocking_threads(), 0u);
  }
}

// A program that ends waits a little for its background work, not for ever:
// work that overruns the limit is left running (it ends by itself later) and
// the caller is told; work that ends in time is waited for.
TEST(Runtime, ABoundedShutdownLeavesOverrunningWorkAndSaysSo) {
  struct Case {
    const char* name;
    bool as_task;  // a task of the task pool, or a blocking job
  };
  for (const Case& c : {Case{"blocking job", false}, Case{"task", true}}) {
    SCOPED_TRACE(c.name);
    // What the work uses is shared with it, so it may outlive the shutdown.
    auto release = std::make_shared<Gate>();
    auto started = std::make_shared<Gate>();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    // Held by pointer so that the test decides when the destructor runs.
    auto runtime = std::make_unique<Runtime>(1, 4);
    auto work = [release, started, finished] {
      started->open();
      release->wait();
      *finished = true;
    };
    if (c.as_task) {
      runtime->spawn(work);
    } else {
      runtime->spawn_blocking(work);
    }
    ASSERT_TRUE(started->wait());

    // The gate is still shut, so the work cannot end within 50 ms and the result must be false.
    EXPECT_FALSE(runtime->shutdown_within(50ms));
    EXPECT_FALSE(finished->load()) << "the shutdown waited for the work after all";
    std::atomic<bool> late_ran{false};
    // A shutdown that timed out still refuses new work. The check on late_ran comes after the
    // runtime is gone, when nothing could run any more.
    runtime->spawn_blocking([&] { late_ran = true; });
    runtime->spawn([&] { late_ran = true; });

    release->open();
    EXPECT_TRUE(eventually([&] { return finished->load(); }));
    runtime.reset();  // waits for what is left, which has ended
    EXPECT_FALSE(late_ran.load());
  }
}

TEST(Runtime, WorkAfterShutdownIsReleasedWithoutRunning) {
  Runtime runtime;
  runtime.shutdown();
  std::atomic<int> ran{0};
  auto sentinel = std::make_shared<int>(0);
  std::weak_ptr<int> watch = sentinel;
  // Each of the three closures holds its own copy of sentinel. After the reset below, the pointer
  // expires only if all three were destroyed on refusal rather than kept in a queue.
  runtime.spawn([&, sentinel] { ++ran; });
  runtime.run_after(1ms, [&, sentinel] { ++ran; });
  runtime.spawn_blocking([&, sentinel] { ++ran; });
  sentinel.reset();
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(ran.load(), 0);
  runtime.shutdown();  // a second shutdown is harmless
}

TEST(Runtime, TasksQueuedBeforeShutdownStillRunAndMayUseTheBlockingPool) {
  Counter done;
  {
    Runtime runtime(1, 8);
    Gate hold;
    runtime.spawn([&] { hold.wait(200ms); });
    for (int i = 0; i < 5; ++i) {
      // Each task hands its job to the other pool when it runs, possibly during the shutdown. The
      // blocking pool must therefore accept jobs until the queued tasks are done.
      runtime.spawn([&] { runtime.spawn_blocking([&] { done.add(); }); });
    }
  }  // the destructor shuts down
  // done is declared outside the block, so it outlives the runtime and can be read once the
  // destructor has finished all work.
  EXPECT_EQ(done.value(), 5);
}

TEST(Runtime, ShutdownFromInsideATaskDoesNotDeadlock) {
  Counter done;
  {
    Runtime runtime(2, 4);
    Gate stopped;
    runtime.spawn([&] {
      // The calling thread is one of the pool's own, so shutdown must not wait for the task that
      // it is called from.
      runtime.shutdown();
      stopped.open();
    });
    ASSERT_TRUE(stopped.wait());
    runtime.spawn([&] { done.add(); });  // refused: shutting down
  }
  EXPECT_EQ(done.value(), 0);
}

}  // namespace
}  // namespace orv::core
