// A start that finds the single-instance lock taken: it hands over to a
// running instance that answers; it becomes the running instance when the
// holder was ending and lets go of the lock; it gives up, with an error and
// not as a hand-over, when the holder keeps the lock and never answers.
#include <QCoreApplication>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

#include "host/qt/single_instance.hpp"

namespace orv::host {
namespace {

using namespace std::chrono_literals;

// Claims on a thread of its own while this thread keeps serving events (the
// running instance answers from here).
orv::core::Result<Claim> claim_elsewhere(const QString& base) {
  std::optional<orv::core::Result<Claim>> outcome;
  std::atomic<bool> done{false};
  std::thread claimant([&] {
    SingleInstance instance(base);
    outcome.emplace(instance.claim({}));
    instance.release();
    done = true;
  });
  (void)QTest::qWaitFor([&] { return done.load(); }, 30000);
  claimant.join();
  return std::move(*outcome);
}

TEST(SingleInstance, AStartHandsOverOnlyWhenTheRunningInstanceAnswers) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString base = folder.path() + "/till";

  {
    SCOPED_TRACE("an instance that runs and answers");
    SingleInstance running(base);
    int shown = 0;
    auto claimed = running.claim([&] { ++shown; });
    ASSERT_TRUE(claimed.ok());
    ASSERT_EQ(*claimed, Claim::Running);
    auto second = claim_elsewhere(base);
    ASSERT_TRUE(second.ok()) << second.error();
    EXPECT_EQ(*second, Claim::HandedOver);
    EXPECT_EQ(shown, 1);
  }
  {
    SCOPED_TRACE("an ending instance: no socket any more, the lock goes a moment later");
    QLockFile held(base + ".lock");
    ASSERT_TRUE(held.tryLock(0));
    std::thread ending([&] {
      std::this_thread::sleep_for(700ms);
      held.unlock();
    });
    auto claimed = claim_elsewhere(base);
    ending.join();
    ASSERT_TRUE(claimed.ok()) << claimed.error();
    EXPECT_EQ(*claimed, Claim::Running);
  }
  {
    SCOPED_TRACE("a holder that keeps the lock and never answers");
    QLockFile held(base + ".lock");
    ASSERT_TRUE(held.tryLock(0));
    auto claimed = claim_elsewhere(base);
    ASSERT_TRUE(claimed.ok()) << claimed.error();
    EXPECT_EQ(*claimed, Claim::HeldWithoutAnswer);
  }
}

}  // namespace
}  // namespace orv::host
