// Keep-awake on a Linux desktop, through the session's D-Bus services: the
// request lives as long as the process and is never withdrawn.
#pragma once

#include "core/util/result.hpp"

namespace orv::host {

// Asks the session's screen saver, then logind; either one is enough. Fails
// with what each said, or that nobody could be asked. Blocks for up to two
// D-Bus round trips.
orv::core::Status keep_awake_through_dbus();

}  // namespace orv::host
