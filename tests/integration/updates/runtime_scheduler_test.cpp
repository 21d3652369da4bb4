// The loop's timers on the real runtime: the task runs off the caller's
// thread, and a long cycle does not hold up the task pool.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "core/updates/update_wiring.hpp"

namespace orv::core {
namespace {

using namespace std::chrono_literals;

TEST(RuntimeScheduler, RunsTheTaskAfterItsDelayOnABlockingThread) {
  Runtime runtime(1, 8);
  RuntimeScheduler scheduler(runtime);
  std::promise<std::thread::id> ran;
  scheduler.run_after(30ms, [&ran] { ran.set_value(std::this_thread::get_id()); });
  auto future = ran.get_future();
  ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
  EXPECT_NE(future.get(), std::this_thread::get_id());

  // A cycle that blocks (a long download) leaves the one task thread free.
  std::promise<void> release;
  auto released = release.get_future().share();
  scheduler.run_after(0ms, [released] { released.wait_for(10s); });
  std::promise<void> task_ran;
  runtime.spawn([&task_ran] { task_ran.set_value(); });
  EXPECT_EQ(task_ran.get_future().wait_for(10s), std::future_status::ready);
  release.set_value();
  runtime.shutdown();
}

}  // namespace
}  // namespace orv::core
