// The idle time the update service reads on a desktop that may report how
// long its session has gone without input. A till started a minute ago can
// already be idle: the session knows, the program's own window does not.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/system/idle_source.hpp"

namespace orv::core {

// One way of asking the desktop session for its idle time in milliseconds;
// nullopt when it cannot tell (no such service, no display).
struct SessionIdleReader {
  std::string name;  // for the log: "the X11 screen saver extension"
  std::function<std::optional<std::uint64_t>()> idle_ms;
};

// The session's idle time from the first reader that answers, in the order
// given; when none answers, the program's own record (`own_input`: the last
// input its window received, which starts out as the program's start). Real
// input in the program's own record that is more recent than the session's
// counts too, so input the session does not see still keeps the till busy;
// the program's start does not count as input then. Says in the log which
// idle time it uses whenever that changes.
class SessionIdleSource : public platform::IdleSource {
 public:
  // Make it before `own_input` has seen any input (at the program's start).
  SessionIdleSource(std::vector<SessionIdleReader> readers, platform::IdleSource& own_input);

  std::uint32_t last_input_tick() override;
  std::uint32_t tick_count() override { return own_input_.tick_count(); }

  // The name of the reader that answered last; empty when the program's own
  // input was used.
  std::string source() const;

 private:
  std::vector<SessionIdleReader> readers_;
  platform::IdleSource& own_input_;
  const std::uint32_t start_tick_;  // own_input_'s record before any input
  mutable std::mutex mutex_;
  std::optional<std::string> source_;  // none until the first reading
};

}  // namespace orv::core
