/*
 * Turns a session's idle duration into a last-input tick, the form the interface returns. Each
 * reading asks the readers in order until one answers, then weighs that answer against the
 * program's own record. The mutex guards only the remembered source name, so a slow reader does
 * not hold up source().
 */
#include "core/device/session_idle.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "core/util/log.hpp"

namespace orv::core {

SessionIdleSource::SessionIdleSource(std::vector<SessionIdleReader> readers,
                                     platform::IdleSource& own_input)
    : readers_(std::move(readers)),
      own_input_(own_input),
      start_tick_(own_input.last_input_tick()) {}

std::uint32_t SessionIdleSource::last_input_tick() {
  const std::uint32_t now = own_input_.tick_count();
  const std::uint32_t own_last = own_input_.last_input_tick();
  // Tick counts wrap at 2^32: the difference is the time since, all the same.
  std::uint32_t idle = now - own_last;
  const bool own_input_seen = own_last != start_tick_;
  std::string used;
  for (const auto& reader : readers_) {
    if (!reader.idle_ms) continue;
    if (const auto session = reader.idle_ms()) {
      const std::uint64_t session_idle = std::min<std::uint64_t>(*session, UINT32_MAX);
      idle = static_cast<std::uint32_t>(own_input_seen ? std::min<std::uint64_t>(idle, session_idle)
                                                       : session_idle);
      used = reader.name;
      break;
    }
  }
  {
    std::lock_guard lock(mutex_);
    // source_ starts without a value, so even an empty name differs on the first reading and is
    // logged.
    if (source_ != used) {
      source_ = used;
      log::info(log::kLib, used.empty()
                               ? "idle time: the desktop reports none, counting the input the "
                                 "till window received since the program started"
                               : "idle time: from " + used);
    }
  }
  // This may wrap: with now 50,000 and idle 600,000, subtracting the result from 50,000 in 32 bits
  // still gives 600,000.
  return now - idle;
}

std::string SessionIdleSource::source() const {
  std::lock_guard lock(mutex_);
  return source_.value_or("");
}

}  // namespace orv::core
