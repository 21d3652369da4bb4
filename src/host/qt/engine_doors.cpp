#include "host/qt/engine_doors.hpp"

#include <cstdlib>

#include "orv_build_settings.hpp"

namespace orv::host {

void close_engine_doors() {
  // The engine's switches are the till's own, never extra ones such as
  // --remote-debugging-port: a touch screen's pinch does not zoom the page.
  ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-pinch", 1);
  if (!build::kTestRemoteControl) ::unsetenv("QTWEBENGINE_REMOTE_DEBUGGING");
}

}  // namespace orv::host
