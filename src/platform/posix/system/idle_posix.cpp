#include "platform/system/idle.hpp"

namespace orv::platform {

// Linux keeps no session-wide input time that a program can read without a
// display server of its own; the host tracks the input its window receives.
std::unique_ptr<IdleSource> make_session_idle_source() {
  return nullptr;
}

}  // namespace orv::platform
