// How long the user session has gone without keyboard or pointer input, as
// Windows records it for every program (IdleSource: tick counts in
// milliseconds that wrap at 2^32, the Windows tick count). On Linux the
// host reads the desktop session's idle time itself (src/host/qt/).
#pragma once

#include <memory>

#include "platform/system/idle_source.hpp"

namespace orv::platform {

// The session's last input as GetLastInputInfo and GetTickCount give it;
// when GetLastInputInfo fails, the last input reads as "now", so the till
// counts as busy.
std::unique_ptr<IdleSource> make_session_idle_source();

}  // namespace orv::platform
