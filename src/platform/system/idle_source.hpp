// Idle time of the user session, for the update service: where the OS keeps
// it (idle.hpp), the host's own input record, or a fake in tests.
#pragma once

#include <cstdint>

namespace orv::platform {

class IdleSource {
 public:
  virtual ~IdleSource() = default;
  // Tick count (milliseconds, wraps at 2^32) of the last keyboard or pointer input.
  virtual std::uint32_t last_input_tick() = 0;
  // Current tick count in milliseconds, same clock and wrap as above.
  virtual std::uint32_t tick_count() = 0;
};

}  // namespace orv::platform
