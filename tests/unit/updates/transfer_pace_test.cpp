// The limits a client that waits on the server itself keeps a transfer in:
// each wait bounded by the stall time and the deadline, a stall found from
// the bytes of each window, and which limit a wait that ran out hit.
#include "platform/updates/transfer_pace.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace orv::core {
namespace {

using namespace std::chrono_literals;
using Clock = TransferPace::Clock;

// Connect within 3 s, at least 100 bytes a second over 2 s, 10 s in all.
const HttpLimits kLimits{3s, 2s, 100, 10s, 60s};
const Clock::time_point kStart{};

TEST(TransferPace, EachWaitStopsAtTheStallTimeAndTheDeadline) {
  struct Case {
    const char* name;
    Clock::duration at;
    std::chrono::milliseconds connect, next;
  };
  const std::vector<Case> cases = {
      {"at the start", 0s, 3s, 2s},
      {"close to the deadline", 9500ms, 500ms, 500ms},
      {"past the deadline: the shortest wait, never an endless one", 11s, 1ms, 1ms},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TransferPace pace(kLimits, 10s, kStart);
    EXPECT_EQ(pace.connect_wait(kStart + c.at), c.connect);
    EXPECT_EQ(pace.next_wait(kStart + c.at), c.next);
  }
}

TEST(TransferPace, ReceivedBytesAreCheckedPerStallWindowAndAgainstTheDeadline) {
  struct Piece {
    Clock::duration at;
    std::uint64_t bytes;
  };
  struct Case {
    const char* name;
    std::vector<Piece> pieces;
    std::optional<std::string> error;  // after the last piece; none: still going
  };
  const std::string stalled =
      "the transfer stalled: the server sent less than 100 byte(s) per second for 2 s";
  const std::string too_long = "the transfer took longer than its limit of 10 s";
  const std::vector<Case> cases = {
      {"fast", {{500ms, 5000}, {2500ms, 5000}, {4500ms, 5000}}, std::nullopt},
      {"slow within the first window", {{500ms, 1}, {1500ms, 1}}, std::nullopt},
      {"a window of 199 bytes", {{1s, 199}, {2s, 0}}, stalled},
      {"a window of exactly 200 bytes", {{1s, 199}, {2s, 1}}, std::nullopt},
      {"a good window, then a poor one", {{1s, 300}, {2s, 0}, {3s, 100}, {4s, 50}}, stalled},
      {"a poor window counts its own bytes only",
       {{1s, 5000}, {2100ms, 0}, {3s, 10}, {4200ms, 10}},
       stalled},
      {"steady but past the deadline", {{4s, 1000}, {8s, 1000}, {10s, 1000}}, too_long},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TransferPace pace(kLimits, 10s, kStart);
    Status last;
    for (const auto& piece : c.pieces) {
      ASSERT_TRUE(last.ok()) << "failed before the last piece: " << last.error();
      last = pace.received(piece.bytes, kStart + piece.at);
    }
    if (c.error) {
      ASSERT_FALSE(last.ok());
      EXPECT_EQ(last.error(), *c.error);
    } else {
      EXPECT_TRUE(last.ok()) << last.error();
    }
  }
}

TEST(TransferPace, AWaitThatRanOutNamesTheLimitItHit) {
  TransferPace pace(kLimits, 10s, kStart);
  EXPECT_EQ(pace.wait_ran_out(kStart + 2s),
            "the transfer stalled: the server sent less than 100 byte(s) per second for 2 s");
  EXPECT_EQ(pace.wait_ran_out(kStart + 10s), "the transfer took longer than its limit of 10 s");
  // A connect wait is the connect limit's, unless the deadline came first.
  EXPECT_EQ(pace.connect_ran_out(kStart), "could not connect to the server within 3 s");
  EXPECT_EQ(pace.connect_ran_out(kStart + 7s), "could not connect to the server within 3 s");
  EXPECT_EQ(pace.connect_ran_out(kStart + 8s), "the transfer took longer than its limit of 10 s");
}

TEST(TransferTexts, SizeCapsReadAsPeopleWriteThem) {
  EXPECT_EQ(too_large_text(2 * 1024 * 1024),
            "the server sent more than 2 MB, the most this download may be");
  EXPECT_EQ(size_text(512ull * 1024 * 1024), "512 MB");
  EXPECT_EQ(size_text(64 * 1024), "64 KB");
  EXPECT_EQ(size_text(1536), "1536 bytes");
  EXPECT_EQ(size_text(1000), "1000 bytes");
}

}  // namespace
}  // namespace orv::core
