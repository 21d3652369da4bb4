#include "host/qt/engine_doors.hpp"

#include <cstdlib>

#include "orv_build_settings.hpp"

namespace orv::host {

void close_engine_doors() {
  // Extra Chromium switches, --remote-debugging-port among them.
  ::unsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  if (!build::kTestRemoteControl) ::unsetenv("QTWEBENGINE_REMOTE_DEBUGGING");
}

}  // namespace orv::host
