// The printer queues: one job at a time per printer, no thread per waiting
// job, replies handed on when a printer cannot be reached, and a table that
// empties once the jobs end.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/printing/print_locks.hpp"

namespace orv::core {
namespace {

using namespace std::chrono_literals;

// Starts each worker on a thread of its own and counts how many run at once.
class Workers {
 public:
  ~Workers() { join(); }
  BlockingSpawner spawner() {
    return [this](std::function<void()> work) {
      std::lock_guard<std::mutex> guard(mutex_);
      threads_.emplace_back([this, work = std::move(work)] {
        const int now = ++running_;
        for (int seen = peak_; now > seen && !peak_.compare_exchange_weak(seen, now);) {
        }
        work();
        --running_;
      });
    };
  }
  void join() {
    std::vector<std::thread> threads;
    {
      std::lock_guard<std::mutex> guard(mutex_);
      threads.swap(threads_);
    }
    for (auto& thread : threads) thread.join();
  }
  int peak() const { return peak_; }

 private:
  std::mutex mutex_;
  std::vector<std::thread> threads_;
  std::atomic<int> running_{0};
  std::atomic<int> peak_{0};
};

// Collects replies and lets a test wait for a number of them.
class Replies {
 public:
  PrintLocks::Done add(int id) {
    return [this, id](PrintReply reply) {
      std::lock_guard<std::mutex> guard(mutex_);
      ++calls_[id];
      replies_[id] = std::move(reply);
      changed_.notify_all();
    };
  }
  bool wait_for(std::size_t count, std::chrono::milliseconds limit = 20s) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return replies_.size() >= count; });
  }
  PrintReply at(int id) {
    std::lock_guard<std::mutex> guard(mutex_);
    return replies_.at(id);
  }
  // Every id answered exactly once.
  bool each_once(int count) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (static_cast<int>(calls_.size()) != count) return false;
    for (const auto& [id, calls] : calls_) {
      if (calls != 1) return false;
    }
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<int, PrintReply> replies_;
  std::map<int, int> calls_;
};

// A gate the first job of a test waits at, so others can queue behind it.
class Gate {
 public:
  void open() { opened_.set_value(); }
  void wait() { gate_.wait(); }

 private:
  std::promise<void> opened_;
  std::shared_future<void> gate_ = opened_.get_future().share();
};

TEST(PrintLocks, TableIsEmptyOnceJobsForManyPrintersEnd) {
  PrintLocks locks;
  Replies replies;
  constexpr int kPrinters = 3000;
  {
    Workers workers;
    for (int i = 0; i < kPrinters; ++i) {
      locks.submit("n:10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250) + ":9100",
                   [] { return reply_ok(); }, replies.add(i), workers.spawner());
    }
    ASSERT_TRUE(replies.wait_for(kPrinters));
  }
  EXPECT_TRUE(replies.each_once(kPrinters));
  EXPECT_EQ(locks.size(), 0u);
}

TEST(PrintLocks, SameKeyStormNeverOverlapsAndHoldsOneThreadPerPrinter) {
  PrintLocks locks;
  Replies replies;
  Workers workers;
  const std::vector<std::string> keys = {"n:10.0.0.1:9100", "n:10.0.0.2:9100", "w:bar"};
  std::map<std::string, std::atomic<int>> active;
  for (const auto& key : keys) active.try_emplace(key, 0);
  std::atomic<int> overlaps{0};
  std::atomic<int> ran{0};
  constexpr int kSubmitters = 8;
  constexpr int kEach = 60;
  std::vector<std::thread> submitters;
  for (int s = 0; s < kSubmitters; ++s) {
    submitters.emplace_back([&, s] {
      for (int j = 0; j < kEach; ++j) {
        const std::string& key = keys[static_cast<std::size_t>(j) % keys.size()];
        locks.submit(
            key,
            [&, key] {
              if (++active.at(key) != 1) ++overlaps;
              std::this_thread::sleep_for(100us);
              --active.at(key);
              ++ran;
              return reply_ok();
            },
            replies.add(s * kEach + j), workers.spawner());
      }
    });
  }
  for (auto& submitter : submitters) submitter.join();
  ASSERT_TRUE(replies.wait_for(kSubmitters * kEach));
  workers.join();
  EXPECT_EQ(overlaps, 0);
  EXPECT_EQ(ran, kSubmitters * kEach);
  EXPECT_TRUE(replies.each_once(kSubmitters * kEach));
  // Waiting jobs held no thread: never more workers than printers.
  EXPECT_LE(workers.peak(), static_cast<int>(keys.size()));
  EXPECT_EQ(locks.size(), 0u);
}

struct HandOnCase {
  std::string name;
  PrintReply first;
  bool handed_on;  // the queued jobs get the first reply without running
};

class FirstJobFails : public ::testing::TestWithParam<HandOnCase> {};

TEST_P(FirstJobFails, QueuedJobsGetItsReplyOnlyWhenThePrinterIsUnreachable) {
  PrintLocks locks;
  Replies replies;
  Workers workers;
  Gate gate;
  std::atomic<int> started{0};
  std::atomic<int> queued_ran{0};
  const std::string key = "n:10.0.0.9:9100";
  locks.submit(
      key,
      [&] {
        ++started;
        gate.wait();
        return GetParam().first;
      },
      replies.add(0), workers.spawner());
  while (started == 0) std::this_thread::sleep_for(1ms);
  constexpr int kQueued = 5;
  for (int i = 1; i <= kQueued; ++i) {
    locks.submit(
        key,
        [&] {
          ++queued_ran;
          return reply_ok();
        },
        replies.add(i), workers.spawner());
  }
  EXPECT_EQ(locks.size(), 1u);
  gate.open();
  ASSERT_TRUE(replies.wait_for(kQueued + 1));
  EXPECT_EQ(replies.at(0), GetParam().first);
  for (int i = 1; i <= kQueued; ++i) {
    EXPECT_EQ(replies.at(i), GetParam().handed_on ? GetParam().first : reply_ok())
        << GetParam().name << " job " << i;
  }
  EXPECT_EQ(queued_ran, GetParam().handed_on ? 0 : kQueued) << GetParam().name;

  // A job that comes afterwards tries the printer again.
  locks.submit(key, [] { return reply_ok(); }, replies.add(99), workers.spawner());
  ASSERT_TRUE(replies.wait_for(kQueued + 2));
  EXPECT_EQ(replies.at(99), reply_ok());
  workers.join();
  EXPECT_TRUE(replies.each_once(kQueued + 2));
  EXPECT_EQ(locks.size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FirstJobFails,
    ::testing::Values(
        HandOnCase{"timeout", reply_failure("timeout", "The printer did not answer in time"), true},
        HandOnCase{"offline",
                   reply_failure("offline", "10.0.0.9:9100 can't be reached from this PC"), true},
        HandOnCase{"io: the printer dropped one job",
                   reply_failure("io", "10.0.0.9:9100: Connection reset by peer (os error 104)"),
                   false},
        HandOnCase{"not found", reply_failure("not_found", "That printer isn't installed on this PC"),
                   false},
        HandOnCase{"printed", reply_ok(), false}));

TEST(PrintLocks, WorkThatThrowsFailsOnlyItsOwnJob) {
  PrintLocks locks;
  Replies replies;
  Workers workers;
  Gate gate;
  locks.submit(
      "w:bar",
      [&]() -> PrintReply {
        gate.wait();
        throw std::runtime_error("out of memory");
      },
      replies.add(0), workers.spawner());
  locks.submit("w:bar", [] { return reply_ok(); }, replies.add(1), workers.spawner());
  gate.open();
  ASSERT_TRUE(replies.wait_for(2));
  EXPECT_EQ(replies.at(0), reply_failure("io", "the job failed: out of memory"));
  EXPECT_EQ(replies.at(1), reply_ok());
  workers.join();
  EXPECT_EQ(locks.size(), 0u);
}

TEST(PrintLocks, WorkerThatNeverRunsFailsEveryQueuedJobAndFreesThePrinter) {
  PrintLocks locks;
  Replies replies;
  std::vector<std::function<void()>> held;
  const BlockingSpawner holding = [&](std::function<void()> work) { held.push_back(std::move(work)); };
  locks.submit("w:bar", [] { return reply_ok(); }, replies.add(0), holding);
  locks.submit("w:bar", [] { return reply_ok(); }, replies.add(1), holding);
  ASSERT_EQ(held.size(), 1u) << "one worker for the printer, however many jobs wait";
  held.clear();  // the pool shuts down and drops it unrun
  ASSERT_TRUE(replies.wait_for(2, 1s));
  for (int id : {0, 1}) {
    EXPECT_EQ(replies.at(id), reply_failure("io", "the job was cancelled before it ran"));
  }
  EXPECT_EQ(locks.size(), 0u);

  const BlockingSpawner refusing = [](std::function<void()>) {
    throw std::runtime_error("thread limit reached");
  };
  locks.submit("w:bar", [] { return reply_ok(); }, replies.add(2), refusing);
  ASSERT_TRUE(replies.wait_for(3, 1s));
  EXPECT_EQ(replies.at(2),
            reply_failure("io", "the job could not be started: thread limit reached"));
  EXPECT_EQ(locks.size(), 0u);

  Workers workers;
  locks.submit("w:bar", [] { return reply_ok(); }, replies.add(3), workers.spawner());
  ASSERT_TRUE(replies.wait_for(4));
  EXPECT_EQ(replies.at(3), reply_ok());
}

}  // namespace
}  // namespace orv::core

namespace orv::core {
namespace {

using namespace std::chrono_literals;

// A pool that keeps what it is given until the test runs it, and counts the
// threads it would have needed.
class HeldPool {
 public:
  ~HeldPool() { run_all_on_threads(); join(); }
  BlockingSpawner spawner() {
    return [this](std::function<void()> work) {
      std::lock_guard<std::mutex> guard(mutex_);
      held_.push_back(std::move(work));
      ++spawned_;
    };
  }
  int spawned() {
    std::lock_guard<std::mutex> guard(mutex_);
    return spawned_;
  }
  // Starts every held piece of work on a thread of its own.
  void run_all_on_threads() {
    std::lock_guard<std::mutex> guard(mutex_);
    for (auto& work : held_) threads_.emplace_back(std::move(work));
    held_.clear();
  }
  void join() {
    std::vector<std::thread> threads;
    {
      std::lock_guard<std::mutex> guard(mutex_);
      threads.swap(threads_);
    }
    for (auto& thread : threads) thread.join();
  }

 private:
  std::mutex mutex_;
  std::vector<std::function<void()>> held_;
  std::vector<std::thread> threads_;
  int spawned_ = 0;
};

const PrintReply kTimeout = reply_failure("timeout", "The printer did not answer in time");

std::string dead_key(int i) {
  return "n:10.9." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1) + ":9100";
}

TEST(PrintLocksProbes, StatusCallsForOnePrinterShareTheProbeThatRuns) {
  PrintLocks locks;
  Replies replies;
  HeldPool pool;
  std::atomic<int> probes_ran{0};
  const std::string key = "n:10.0.0.9:9100";
  constexpr int kCalls = 2000;
  for (int i = 0; i < kCalls; ++i) {
    locks.probe(
        key,
        [&] {
          ++probes_ran;
          return kTimeout;
        },
        replies.add(i), pool.spawner());
  }
  EXPECT_EQ(pool.spawned(), 1) << "one probe, however many callers wait on it";
  EXPECT_EQ(locks.probes(), 1u);
  pool.run_all_on_threads();
  ASSERT_TRUE(replies.wait_for(kCalls));
  EXPECT_EQ(probes_ran, 1);
  EXPECT_EQ(replies.at(0), kTimeout);
  EXPECT_EQ(replies.at(kCalls - 1), kTimeout);
  EXPECT_TRUE(replies.each_once(kCalls));
  pool.join();
  EXPECT_EQ(locks.probes(), 0u);

  // A call after the probe answered asks the printer again.
  locks.probe(key, [] { return reply_ok(); }, replies.add(kCalls), pool.spawner());
  pool.run_all_on_threads();
  ASSERT_TRUE(replies.wait_for(kCalls + 1));
  EXPECT_EQ(replies.at(kCalls), reply_ok());
  EXPECT_EQ(pool.spawned(), 2);
}

TEST(PrintLocksProbes, AProbeThatCannotRunAnswersEveryCallerWithIo) {
  PrintLocks locks;
  Replies replies;
  const BlockingSpawner refusing = [](std::function<void()>) {
    throw std::runtime_error("thread limit reached");
  };
  locks.probe("w:bar", [] { return reply_ok(); }, replies.add(0), refusing);
  ASSERT_TRUE(replies.wait_for(1, 1s));
  EXPECT_EQ(replies.at(0),
            reply_failure("io", "the job could not be started: thread limit reached"));
  EXPECT_EQ(locks.probes(), 0u);
}

// Many printers that never answer: together they hold no more threads than
// the shared seats, and a printer that answered lately is not held up by them.
TEST(PrintLocksSeats, DeadPrintersShareBoundedSeatsAndNeverHoldUpOneThatAnswers) {
  constexpr std::size_t kSeats = 4;
  PrintLocks locks(kSeats);
  Replies replies;
  HeldPool pool;
  const std::string healthy = "n:10.0.0.1:9100";

  // The healthy printer answered once, so it is known to answer.
  locks.submit(healthy, [] { return reply_ok(); }, replies.add(0), pool.spawner());
  pool.run_all_on_threads();
  ASSERT_TRUE(replies.wait_for(1));
  pool.join();
  const int before = pool.spawned();

  Gate dead_wait;
  std::atomic<int> dead_running{0};
  std::atomic<int> dead_peak{0};
  constexpr int kDead = 1000;
  for (int i = 0; i < kDead; ++i) {
    auto work = [&] {
      const int now = ++dead_running;
      for (int seen = dead_peak; now > seen && !dead_peak.compare_exchange_weak(seen, now);) {
      }
      dead_wait.wait();
      --dead_running;
      return kTimeout;
    };
    if (i % 2 == 0) {
      locks.submit(dead_key(i), work, replies.add(1 + i), pool.spawner());
    } else {
      locks.probe(dead_key(i), work, replies.add(1 + i), pool.spawner());
    }
  }
  EXPECT_EQ(pool.spawned() - before, static_cast<int>(kSeats));

  // With every seat taken, the healthy printer's job and probe still get a
  // thread at once.
  locks.submit(healthy, [] { return reply_ok(); }, replies.add(5000), pool.spawner());
  locks.probe(healthy, [] { return reply_ok(); }, replies.add(5001), pool.spawner());
  EXPECT_EQ(pool.spawned() - before, static_cast<int>(kSeats) + 2);
  pool.run_all_on_threads();
  ASSERT_TRUE(replies.wait_for(3));
  EXPECT_EQ(replies.at(5000), reply_ok());
  EXPECT_EQ(replies.at(5001), reply_ok());

  // The dead printers' work goes on through the seats' own threads.
  dead_wait.open();
  ASSERT_TRUE(replies.wait_for(kDead + 3));
  pool.join();
  EXPECT_EQ(pool.spawned() - before, static_cast<int>(kSeats) + 2);
  EXPECT_LE(dead_peak, static_cast<int>(kSeats));
  EXPECT_EQ(replies.at(1), kTimeout);
  EXPECT_EQ(replies.at(kDead), kTimeout);
  EXPECT_TRUE(replies.each_once(kDead + 3));
  EXPECT_EQ(locks.size(), 0u);
  EXPECT_EQ(locks.probes(), 0u);
}

TEST(PrintLocksSeats, APrinterThatStopsAnsweringGoesBackToTheSharedSeats) {
  PrintLocks locks(1);
  Replies replies;
  HeldPool pool;
  const std::string printer = "n:10.0.0.1:9100";
  auto run = [&](int id, PrintReply reply) {
    locks.submit(printer, [reply] { return reply; }, replies.add(id), pool.spawner());
    pool.run_all_on_threads();
    ASSERT_TRUE(replies.wait_for(static_cast<std::size_t>(id) + 1));
    pool.join();
  };
  run(0, reply_ok());
  run(1, kTimeout);  // it goes dead

  // The one seat is taken by another printer that does not answer yet.
  Gate other_wait;
  locks.submit(dead_key(7), [&] { other_wait.wait(); return kTimeout; }, replies.add(2),
               pool.spawner());
  const int spawned = pool.spawned();
  locks.submit(printer, [] { return reply_ok(); }, replies.add(3), pool.spawner());
  EXPECT_EQ(pool.spawned(), spawned) << "a printer that went dead waits for a seat";
  pool.run_all_on_threads();
  other_wait.open();
  ASSERT_TRUE(replies.wait_for(4));
  EXPECT_EQ(replies.at(3), reply_ok());
  pool.join();
  EXPECT_EQ(pool.spawned(), spawned) << "it ran on the seat's thread";
}

TEST(PrintLocksSeats, ASeatWhoseThreadNeverStartsPassesToTheNextPrinter) {
  PrintLocks locks(1);
  Replies replies;
  bool refuse = true;
  std::vector<std::thread> threads;
  std::vector<std::function<void()>> held;
  const BlockingSpawner spawn = [&](std::function<void()> work) {
    if (refuse) {
      held.push_back(std::move(work));
      return;
    }
    threads.emplace_back(std::move(work));
  };
  locks.submit(dead_key(1), [] { return reply_ok(); }, replies.add(0), spawn);
  locks.submit(dead_key(2), [] { return reply_ok(); }, replies.add(1), spawn);
  ASSERT_EQ(held.size(), 1u);
  refuse = false;
  held.clear();  // the pool drops the first seat's work unrun
  ASSERT_TRUE(replies.wait_for(2));
  EXPECT_EQ(replies.at(0), reply_failure("io", "the job was cancelled before it ran"));
  EXPECT_EQ(replies.at(1), reply_ok());
  for (auto& thread : threads) thread.join();
}

TEST(PrintLocksSeats, APoolThatRefusesEverythingFailsEveryWaitingPrinterAndFreesTheSeat) {
  PrintLocks locks(1);
  Replies replies;
  std::vector<std::function<void()>> held;
  const BlockingSpawner holding = [&](std::function<void()> work) { held.push_back(std::move(work)); };
  const BlockingSpawner refusing = [](std::function<void()>) {
    throw std::runtime_error("thread limit reached");
  };
  locks.submit(dead_key(0), [] { return reply_ok(); }, replies.add(0), holding);
  // Far more printers wait for the one seat than a call stack could hold
  // frames for, if each handed the seat on from inside the one before.
  constexpr int kWaiting = 100000;
  for (int i = 1; i <= kWaiting; ++i) {
    locks.submit("w:printer " + std::to_string(i), [] { return reply_ok(); }, replies.add(i),
                 refusing);
  }
  ASSERT_EQ(held.size(), 1u);
  held.clear();  // the first seat's work is dropped unrun; every other start is refused
  ASSERT_TRUE(replies.wait_for(kWaiting + 1, 5s));
  EXPECT_EQ(replies.at(0), reply_failure("io", "the job was cancelled before it ran"));
  EXPECT_EQ(replies.at(kWaiting),
            reply_failure("io", "the job could not be started: thread limit reached"));
  EXPECT_TRUE(replies.each_once(kWaiting + 1));
  EXPECT_EQ(locks.size(), 0u);

  Workers workers;
  locks.submit(dead_key(1), [] { return reply_ok(); }, replies.add(kWaiting + 1),
               workers.spawner());
  ASSERT_TRUE(replies.wait_for(kWaiting + 2));
  EXPECT_EQ(replies.at(kWaiting + 1), reply_ok()) << "the seat is free again";
}

}  // namespace
}  // namespace orv::core
