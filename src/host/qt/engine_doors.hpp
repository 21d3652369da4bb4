// The web engine reads switches from the command line and the environment
// that would open the till page to developer tools (a debugging port, any
// Chromium switch). The program takes no options, so none of them may reach
// the engine; its only switch is the till's own (no pinch zoom).
#pragma once

namespace orv::host {

// Sets the engine's switch variables of this process's environment to the
// till's own; call it before anything of Qt is made. A build for the end-to-end tests
// keeps QTWEBENGINE_REMOTE_DEBUGGING, through which the tests drive the page.
void close_engine_doors();

}  // namespace orv::host
