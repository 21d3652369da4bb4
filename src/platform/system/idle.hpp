// How long the user session has gone without keyboard or pointer input, as
// the update service reads it (IdleSource: tick counts in milliseconds
// that wrap at 2^32, like the Windows tick count).
#pragma once

#include <memory>

#include "platform/system/idle_source.hpp"

namespace orv::platform {

// The operating system's own record of the session's last input, where it
// keeps one (Windows: GetLastInputInfo and GetTickCount; when GetLastInputInfo
// fails, the last input reads as "now", so the till counts as busy).
// Gives null where the host must track input itself (Linux: the Qt host
// notes the last key or pointer event its window received).
std::unique_ptr<IdleSource> make_session_idle_source();

}  // namespace orv::platform
