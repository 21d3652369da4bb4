// One running instance per user: the first claim runs, a later one hands
// over to it (its callback runs on its own UI thread) and ends, a holder
// that never answers is reported as such, and once the running instance lets
// go the next claim becomes the running instance. The installer's request to
// end reaches the running instance's own callback.
#include "host/webview2/single_instance.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "support/message_pump_windows.hpp"

namespace orv::host {
namespace {

using namespace std::chrono_literals;
using orv::testing::pump_messages_until;

// Names no other test or run shares.
InstanceNames fresh_names() {
  static std::atomic<int> counter{0};
  auto names = instance_names("test.orvane.till." + std::to_string(GetCurrentProcessId()) + "." +
                              std::to_string(++counter));
  EXPECT_TRUE(names) << names.error();
  return names ? *names : InstanceNames{};
}

// A running instance on a UI thread of its own (the lock belongs to the
// thread that took it). It answers second starts while `answering`.
class RunningInstance {
 public:
  RunningInstance(const InstanceNames& names, bool answering) {
    thread_ = std::thread([this, names, answering] {
      thread_id_ = GetCurrentThreadId();
      SingleInstance instance(names);
      auto claimed = instance.claim(
          [this] {
            second_starts_++;
            callback_thread_ = GetCurrentThreadId();
          },
          [this] {
            end_requests_++;
            callback_thread_ = GetCurrentThreadId();
          });
      {
        std::lock_guard lock(mutex_);
        claim_ =
            claimed ? (*claimed == Claim::Running ? "running" : "not running") : claimed.error();
        ready_.notify_all();
      }
      const auto keep_going = [this] { return stop_.load(); };
      if (answering) {
        pump_messages_until(keep_going, 60s);
      } else {
        while (!stop_.load()) Sleep(10);
      }
      instance.release();
    });
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return !claim_.empty(); });
  }
  ~RunningInstance() { stop(); }
  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::string claim() const { return claim_; }
  int second_starts() const { return second_starts_.load(); }
  int end_requests() const { return end_requests_.load(); }
  DWORD thread_id() const { return thread_id_.load(); }
  DWORD callback_thread() const { return callback_thread_.load(); }

 private:
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::string claim_;
  std::atomic<bool> stop_{false};
  std::atomic<DWORD> thread_id_{0};
  std::atomic<int> second_starts_{0};
  std::atomic<int> end_requests_{0};
  std::atomic<DWORD> callback_thread_{0};
};

TEST(SingleInstanceNames, HoldTheAppIdAndTheUsersSidInTheLocalNamespace) {
  auto names = instance_names("com.orvane.till");
  ASSERT_TRUE(names) << names.error();
  EXPECT_EQ(names->mutex.rfind(L"Local\\com.orvane.till.instance.S-1-", 0), 0u);
  EXPECT_EQ(names->window_class, names->mutex.substr(6));
  EXPECT_EQ(names->message, L"com.orvane.till.second-start");
  EXPECT_EQ(names->end_request, L"com.orvane.till.end-request");
}

// What the installer does: finds the message-only window by its class and
// sends it the registered end request, waiting two seconds at most.
LRESULT send_end_request(const InstanceNames& names, LRESULT* answer) {
  HWND window = FindWindowExW(HWND_MESSAGE, nullptr, names.window_class.c_str(), nullptr);
  if (window == nullptr) return 0;
  const UINT message = RegisterWindowMessageW(names.end_request.c_str());
  DWORD_PTR result = 0;
  const LRESULT sent =
      SendMessageTimeoutW(window, message, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, 2000, &result);
  *answer = static_cast<LRESULT>(result);
  return sent;
}

TEST(SingleInstance, AnEndRequestReachesTheRunningInstanceOnItsUiThread) {
  const InstanceNames names = fresh_names();
  RunningInstance running(names, true);
  ASSERT_EQ(running.claim(), "running");

  LRESULT answer = 0;
  ASSERT_NE(send_end_request(names, &answer), 0) << "the running instance did not answer";
  EXPECT_NE(answer, 0);
  // The answer comes first: the instance then ends on its own thread.
  ASSERT_TRUE(pump_messages_until([&] { return running.end_requests() > 0; }));
  EXPECT_EQ(running.end_requests(), 1);
  EXPECT_EQ(running.second_starts(), 0);
  EXPECT_EQ(running.callback_thread(), running.thread_id());
}

TEST(SingleInstance, AnInstanceWithoutAnEndHandlerLeavesTheRequestUnanswered) {
  const InstanceNames names = fresh_names();
  SingleInstance instance(names);
  ASSERT_TRUE(instance.claim([] { ADD_FAILURE() << "an end request counted as a start"; }));
  LRESULT answer = -1;
  std::atomic<bool> sent{false};
  std::thread installer([&] {
    send_end_request(names, &answer);
    sent = true;
  });
  ASSERT_TRUE(pump_messages_until([&] { return sent.load(); }));
  installer.join();
  EXPECT_EQ(answer, 0);
}

TEST(SingleInstance, TheFirstClaimRuns) {
  SingleInstance instance(fresh_names());
  auto claimed = instance.claim([] {});
  ASSERT_TRUE(claimed) << claimed.error();
  EXPECT_EQ(*claimed, Claim::Running);
}

TEST(SingleInstance, ASecondStartHandsOverAndTheRunningOneIsTold) {
  const InstanceNames names = fresh_names();
  RunningInstance running(names, true);
  ASSERT_EQ(running.claim(), "running");

  SingleInstance second(names, 5s);
  auto claimed = second.claim([] { ADD_FAILURE() << "the second start was told of a start"; });
  ASSERT_TRUE(claimed) << claimed.error();
  EXPECT_EQ(*claimed, Claim::HandedOver);
  // The running instance answers before it acts on the start, so the second
  // one may have its answer a moment before the start is counted.
  EXPECT_TRUE(pump_messages_until([&] { return running.second_starts() > 0; }));
  EXPECT_EQ(running.second_starts(), 1);
  // On the running instance's own UI thread, where its window lives.
  EXPECT_EQ(running.callback_thread(), running.thread_id());
}

TEST(SingleInstance, AHolderThatNeverAnswersIsReportedAfterTheLimit) {
  const InstanceNames names = fresh_names();
  RunningInstance silent(names, false);
  ASSERT_EQ(silent.claim(), "running");

  SingleInstance second(names, 400ms);
  auto claimed = second.claim([] {});
  ASSERT_TRUE(claimed) << claimed.error();
  EXPECT_EQ(*claimed, Claim::HeldWithoutAnswer);
  EXPECT_EQ(silent.second_starts(), 0);
}

TEST(SingleInstance, OnceTheRunningOneLetsGoTheNextClaimRuns) {
  const InstanceNames names = fresh_names();
  {
    RunningInstance first(names, true);
    ASSERT_EQ(first.claim(), "running");
    first.stop();  // releases on its own thread
  }
  SingleInstance next(names, 2s);
  int told = 0;
  auto claimed = next.claim([&] { ++told; });
  ASSERT_TRUE(claimed) << claimed.error();
  EXPECT_EQ(*claimed, Claim::Running);

  // And it answers the start after it.
  std::atomic<bool> finished{false};
  core::Result<Claim> third_claim = core::fail(std::string("not claimed"));
  std::thread third([&] {
    SingleInstance instance(names, 5s);
    third_claim = instance.claim([] {});
    finished = true;
  });
  ASSERT_TRUE(pump_messages_until([&] { return finished.load(); }));
  third.join();
  ASSERT_TRUE(third_claim) << third_claim.error();
  EXPECT_EQ(*third_claim, Claim::HandedOver);
  EXPECT_EQ(told, 1);
}

TEST(SingleInstance, AReleasedInstanceNoLongerAnswers) {
  const InstanceNames names = fresh_names();
  SingleInstance first(names);
  ASSERT_TRUE(first.claim([] {}));
  first.release();
  first.release();  // again: nothing happens
  core::Result<Claim> claimed = core::fail(std::string("not claimed"));
  std::thread other([&] {
    SingleInstance instance(names, 2s);
    claimed = instance.claim([] {});
  });
  other.join();
  ASSERT_TRUE(claimed) << claimed.error();
  EXPECT_EQ(*claimed, Claim::Running);
}

}  // namespace
}  // namespace orv::host
