/*
 * Passes addresses on to the wrapped opener while a sliding window of recent opening times has
 * room, and refuses them otherwise; mutex_ guards the window and the burst flag.
 */
#include "core/shell/opener_pace.hpp"

#include <utility>

#include "core/util/log.hpp"

namespace orv::core {

PacedOpener::PacedOpener(platform::Opener& opener, OpenerPaceLimits limits, Clock clock)
    : opener_(opener),
      limits_(limits),
      clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })) {}

Status PacedOpener::open_url(const std::string& url) {
  {
    std::lock_guard lock(mutex_);
    const auto now = clock_();
    while (!opened_.empty() && now - opened_.front() >= limits_.per) opened_.pop_front();
    if (opened_.size() >= limits_.opens) {
      if (!dropping_) {
        dropping_ = true;
        log::warn(log::kShell, "not opening " + url + " in the default browser: more than " +
                                   std::to_string(limits_.opens) + " addresses in " +
                                   std::to_string(limits_.per.count()) +
                                   " seconds; more are dropped until the pace falls");
      }
      return fail(std::string("too many addresses opened in a short time"));
    }
    // Recorded before the opener runs, so an attempt that fails there still uses a place. Refused
    // addresses take none: with 5 opened at second 0, one at 30 is dropped and one at 60 opens.
    opened_.push_back(now);
    dropping_ = false;
  }
  // Outside the lock: the opener may take a while to start a program.
  return opener_.open_url(url);
}

}  // namespace orv::core
