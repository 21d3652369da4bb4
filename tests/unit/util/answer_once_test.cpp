#include "core/util/answer_once.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace orv::core {
namespace {

// Collects what an AnswerOnce delivers, from any thread.
struct Delivered {
  std::mutex mutex;
  std::vector<std::string> answers;

  AnswerOnce<std::string>::Deliver sink() {
    return [this](std::string answer) {
      std::lock_guard<std::mutex> lock(mutex);
      answers.push_back(std::move(answer));
    };
  }
};

TEST(AnswerOnce, DeliversTheFirstAnswerAndIgnoresTheRest) {
  Delivered delivered;
  {
    AnswerOnce<std::string> once(delivered.sink(), "unanswered");
    EXPECT_TRUE(once.answer("first"));
    EXPECT_FALSE(once.answer("second"));
    EXPECT_FALSE(once.claim());
    EXPECT_TRUE(once.settled());
  }
  EXPECT_EQ(delivered.answers, std::vector<std::string>{"first"});
}

TEST(AnswerOnce, AClaimSettlesWithoutDeliveringAnything) {
  Delivered delivered;
  {
    AnswerOnce<std::string> once(delivered.sink(), "unanswered");
    EXPECT_TRUE(once.claim());
    EXPECT_FALSE(once.claim());
    EXPECT_FALSE(once.answer("late"));
  }
  EXPECT_TRUE(delivered.answers.empty());
}

TEST(AnswerOnce, TheLastOwnerDeliversTheFallbackWhenNobodyAnswered) {
  Delivered delivered;
  auto once = std::make_shared<AnswerOnce<std::string>>(delivered.sink(), "unanswered");
  auto copy = once;
  once.reset();
  EXPECT_TRUE(delivered.answers.empty()) << "a copy still holds it";
  copy.reset();
  EXPECT_EQ(delivered.answers, std::vector<std::string>{"unanswered"});
}

TEST(AnswerOnce, AThrowingReceiverIsContained) {
  int calls = 0;
  auto throwing = [&calls](std::string) {
    ++calls;
    throw std::runtime_error("the page is gone");
  };
  {
    AnswerOnce<std::string> once(throwing, "unanswered");
    EXPECT_TRUE(once.answer("first"));
    EXPECT_FALSE(once.answer("second"));
  }
  {
    // Unanswered: the fallback throws inside the destructor and must not
    // end the program.
    AnswerOnce<std::string> once(throwing, "unanswered");
  }
  EXPECT_EQ(calls, 2);
}

TEST(AnswerOnce, WithoutAReceiverAnsweringStillSettles) {
  AnswerOnce<std::string> once(nullptr, "unanswered");
  EXPECT_TRUE(once.answer("first"));
  EXPECT_FALSE(once.answer("second"));
}

TEST(AnswerOnce, RacingAnswersDeliverExactlyOne) {
  for (int round = 0; round < 50; ++round) {
    Delivered delivered;
    {
      auto once = std::make_shared<AnswerOnce<std::string>>(delivered.sink(), "unanswered");
      std::vector<std::thread> threads;
      for (int i = 0; i < 4; ++i) {
        threads.emplace_back([once, i] { once->answer("answer " + std::to_string(i)); });
      }
      for (auto& thread : threads) thread.join();
    }
    ASSERT_EQ(delivered.answers.size(), 1u) << "round " << round;
    EXPECT_NE(delivered.answers.front(), "unanswered");
  }
}

}  // namespace
}  // namespace orv::core
