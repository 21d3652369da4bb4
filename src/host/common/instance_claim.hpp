// One running instance per user, as both hosts do it: how a start
// claims the instance lock or hands itself over to the running instance, and
// what the start does with the outcome. How the lock is held and how the
// running instance is reached is each host's own.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "core/util/log.hpp"
#include "core/util/result.hpp"

namespace orv::host {

enum class Claim {
  Running,            // this process is the running instance
  HandedOver,         // another instance runs and took this start over
  HeldWithoutAnswer,  // another instance holds the lock and never answered
};

// How long a start keeps asking the running instance, or waiting for its lock.
inline constexpr std::chrono::milliseconds kClaimLimit{10000};
inline constexpr std::chrono::milliseconds kClaimRetryPause{100};

using ClaimDeadline = std::chrono::steady_clock::time_point;

// A running instance that does not answer is starting (not listening yet) or
// ending (it stopped listening and is about to let go of the lock): ask
// again, and try the lock again, until one of the two works or `limit` has
// passed. `try_lock` gives true when this process now holds the lock, or the
// reason it cannot be made; `hand_over` asks the running instance to take
// this start over and gives true once it has answered.
inline core::Result<Claim> claim_or_hand_over(const std::function<core::Result<bool>()>& try_lock,
                                              const std::function<bool(ClaimDeadline)>& hand_over,
                                              std::chrono::milliseconds limit = kClaimLimit) {
  const ClaimDeadline deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    auto locked = try_lock();
    if (!locked) return core::fail(locked.error());
    if (*locked) return Claim::Running;
    if (hand_over(deadline)) return Claim::HandedOver;
    if (std::chrono::steady_clock::now() >= deadline) return Claim::HeldWithoutAnswer;
    std::this_thread::sleep_for(kClaimRetryPause);
  }
}

// What a start does after its claim: nothing (it is the running instance, or
// it could not guard against a second copy, which is logged: a till that
// cannot do that still runs), or end with the given outcome: 0 when handed
// over, a failure when the running instance never answered.
inline std::optional<core::Result<int>> end_after_claim(const core::Result<Claim>& claimed) {
  if (!claimed) {
    core::log::warn(core::log::kLib, claimed.error());
    return std::nullopt;
  }
  switch (*claimed) {
    case Claim::Running:
      return std::nullopt;
    case Claim::HandedOver:
      core::log::info(core::log::kLib,
                      "another copy of the program is running: this start is handed over to it");
      return core::Result<int>(0);
    case Claim::HeldWithoutAnswer:
      break;
  }
  return core::Result<int>(
      core::fail(std::string("another copy of the program is running and does not answer")));
}

}  // namespace orv::host
