// What the manager's reload, pair-again and exit entries do once the bridge
// has decoded the call and checked the caller. Each replies null.
#pragma once

#include "core/host/host.hpp"
#include "core/shell/supervision.hpp"

namespace orv::core {

// Back to the start page, which reopens the page the till showed.
void reload_command(Supervisor& supervisor);
// Back to the start page, which then opens the site's pairing page.
void repair_command(Supervisor& supervisor);
// Ends the program with exit code 0.
void exit_command(Host& host);

}  // namespace orv::core
