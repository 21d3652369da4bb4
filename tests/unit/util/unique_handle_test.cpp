// The owner of an outside handle gives it back exactly once, on whichever
// path it goes: early by hand, at the end of its scope, or through a move.
#include "core/util/unique_handle.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace orv::core {
namespace {

// Records which handles were given back, in order; answers with `outcome`.
struct Closer {
  std::vector<int>* closed;
  bool outcome = true;
  bool operator()(int handle) const {
    closed->push_back(handle);
    return outcome;
  }
};

using Owned = UniqueHandle<int, Closer>;

TEST(UniqueHandle, GivesTheHandleBackWhenItsScopeEnds) {
  std::vector<int> closed;
  {
    Owned owned(7, Closer{&closed});
    EXPECT_EQ(owned.get(), 7);
    EXPECT_TRUE(owned.owns());
    EXPECT_TRUE(closed.empty());
  }
  EXPECT_EQ(closed, std::vector<int>{7});
}

TEST(UniqueHandle, EarlyCloseHandsOnTheOutcomeAndIsNotRepeated) {
  std::vector<int> closed;
  {
    Owned owned(3, Closer{&closed, false});
    EXPECT_FALSE(owned.close());
    EXPECT_FALSE(owned.owns());
  }
  EXPECT_EQ(closed, std::vector<int>{3});
}

// A function that leaves early on a failure, the way the printer code does.
int use(Owned owned, bool fail_early, std::vector<int>& steps) {
  if (fail_early) return -1;
  steps.push_back(owned.get());
  return 0;
}

TEST(UniqueHandle, EveryPathOfAFunctionGivesItBackOnce) {
  for (const bool fail_early : {false, true}) {
    std::vector<int> closed;
    std::vector<int> steps;
    use(Owned(5, Closer{&closed}), fail_early, steps);
    EXPECT_EQ(closed, std::vector<int>{5}) << fail_early;
    EXPECT_EQ(steps.empty(), fail_early);
  }
}

TEST(UniqueHandle, MoveHandsOverOwnership) {
  std::vector<int> closed;
  std::optional<Owned> moved_to;
  {
    Owned first(1, Closer{&closed});
    moved_to.emplace(std::move(first));
    EXPECT_FALSE(first.owns());  // NOLINT(bugprone-use-after-move): the point of the test
  }
  EXPECT_TRUE(closed.empty());
  moved_to.reset();
  EXPECT_EQ(closed, std::vector<int>{1});
}

TEST(UniqueHandle, MoveAssignmentGivesBackWhatWasOwnedBefore) {
  std::vector<int> closed;
  {
    Owned kept(1, Closer{&closed});
    Owned replaced(2, Closer{&closed});
    replaced = std::move(kept);
    EXPECT_EQ(closed, std::vector<int>{2});
    EXPECT_EQ(replaced.get(), 1);
  }
  EXPECT_EQ(closed, (std::vector<int>{2, 1}));
}

// What an opening call returns when it opened nothing is never given back;
// anything else is, once.
TEST(UniqueHandle, OwnsWhatWasOpenedAndNothingWhenOpeningFailed) {
  struct Case {
    int handle;
    bool owned;
  };
  for (const Case& c : {Case{-1, false}, Case{0, true}, Case{4, true}}) {
    std::vector<int> closed;
    {
      Owned owned = Owned::unless(-1, c.handle, Closer{&closed});
      EXPECT_EQ(static_cast<bool>(owned), c.owned) << c.handle;
      EXPECT_EQ(owned.owns(), c.owned) << c.handle;
    }
    EXPECT_EQ(closed, c.owned ? std::vector<int>{c.handle} : std::vector<int>{}) << c.handle;
  }
}

// A member that is opened later starts out owning nothing; what is moved in
// is given back with it.
TEST(UniqueHandle, ADefaultMadeOwnerOwnsNothingUntilOneIsMovedIn) {
  std::vector<int> closed;
  {
    Owned later;
    EXPECT_FALSE(later);
    later = Owned(9, Closer{&closed});
    EXPECT_TRUE(closed.empty());
    EXPECT_TRUE(later);
  }
  EXPECT_EQ(closed, std::vector<int>{9});
}

}  // namespace
}  // namespace orv::core
