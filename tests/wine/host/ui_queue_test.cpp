// The UI thread's queue: work from any thread runs on the UI thread in the
// order each thread posted it, a call from another thread gets the UI
// thread's result (bounded), and nothing runs once the queue is closed.
#include "host/webview2/ui_queue.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/message_pump_windows.hpp"

namespace orv::host {
namespace {

using orv::testing::pump_messages_until;

class UiQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = UiQueue::create();
    ASSERT_TRUE(made) << made.error();
    queue_ = std::move(*made);
  }
  std::unique_ptr<UiQueue> queue_;
};

TEST_F(UiQueueTest, WorkFromManyThreadsRunsOnTheUiThreadInEachThreadsOrder) {
  constexpr int kThreads = 4;
  constexpr int kEach = 200;
  const DWORD ui_thread = GetCurrentThreadId();
  std::mutex mutex;
  std::map<int, std::vector<int>> seen;  // thread -> its items in the order they ran
  std::atomic<int> ran{0};
  std::atomic<int> off_ui_thread{0};
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        EXPECT_TRUE(queue_->post([&, t, i] {
          if (GetCurrentThreadId() != ui_thread) ++off_ui_thread;
          std::lock_guard lock(mutex);
          seen[t].push_back(i);
          ++ran;
        }));
      }
    });
  }
  ASSERT_TRUE(pump_messages_until([&] { return ran.load() == kThreads * kEach; }));
  for (auto& poster : posters) poster.join();
  EXPECT_EQ(off_ui_thread.load(), 0);
  for (int t = 0; t < kThreads; ++t) {
    std::vector<int> expected(kEach);
    for (int i = 0; i < kEach; ++i) expected[i] = i;
    EXPECT_EQ(seen[t], expected) << "thread " << t;
  }
}

TEST_F(UiQueueTest, WorkPostedByRunningWorkRunsAfterIt) {
  std::vector<std::string> order;
  ASSERT_TRUE(queue_->post([&] {
    order.push_back("first");
    queue_->post([&] { order.push_back("third"); });
    order.push_back("second");
  }));
  ASSERT_TRUE(pump_messages_until([&] { return order.size() == 3; }));
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "third"}));
}

TEST_F(UiQueueTest, CallFromAnotherThreadGivesTheUiThreadsResult) {
  const DWORD ui_thread = GetCurrentThreadId();
  std::atomic<bool> finished{false};
  core::Result<DWORD> answer = core::fail(std::string("not called"));
  std::thread caller([&] {
    answer = queue_->call<DWORD>([]() -> core::Result<DWORD> { return GetCurrentThreadId(); });
    finished = true;
  });
  ASSERT_TRUE(pump_messages_until([&] { return finished.load(); }));
  caller.join();
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(*answer, ui_thread);
}

TEST_F(UiQueueTest, CallPassesTheUiThreadsFailureOn) {
  std::atomic<bool> finished{false};
  core::Result<int> answer = 0;
  std::thread caller([&] {
    answer = queue_->call<int>(
        []() -> core::Result<int> { return core::fail(std::string("no window labelled side")); });
    finished = true;
  });
  ASSERT_TRUE(pump_messages_until([&] { return finished.load(); }));
  caller.join();
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "no window labelled side");
}

TEST_F(UiQueueTest, CallOnTheUiThreadRunsAtOnceWithoutTheLoop) {
  auto answer = queue_->call<int>([]() -> core::Result<int> { return 42; });
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(*answer, 42);
}

TEST_F(UiQueueTest, CallGivesUpWhenTheUiThreadDoesNotAnswer) {
  // The UI thread (this one) never runs its loop during the call.
  core::Result<int> answer = 0;
  std::thread caller([&] {
    answer =
        queue_->call<int>([]() -> core::Result<int> { return 1; }, std::chrono::milliseconds(300));
  });
  caller.join();
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "the window did not answer in time");
}

TEST_F(UiQueueTest, NothingRunsOnceClosed) {
  std::atomic<int> ran{0};
  ASSERT_TRUE(queue_->post([&] { ++ran; }));  // waiting when the loop ends
  queue_->close();
  EXPECT_FALSE(queue_->post([&] { ++ran; }));
  core::Result<int> answer = 0;
  std::thread caller([&] {
    answer = queue_->call<int>([&]() -> core::Result<int> {
      ++ran;
      return 1;
    });
  });
  caller.join();
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "the program is ending");
  // The drain message is still in the thread's queue: it must find nothing.
  pump_messages_until([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ(ran.load(), 0);
}

TEST_F(UiQueueTest, AWaitingCallEndsWhenTheQueueCloses) {
  std::atomic<bool> finished{false};
  core::Result<int> answer = 0;
  std::thread caller([&] {
    answer = queue_->call<int>([]() -> core::Result<int> { return 1; });
    finished = true;
  });
  // The call is placed, the loop never runs it, the program ends.
  Sleep(100);
  queue_->close();
  caller.join();
  EXPECT_TRUE(finished.load());
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "the program is ending");
}

}  // namespace
}  // namespace orv::host
