#include <windows.h>

#include <string>

#include "platform/windows/system/keep_awake.hpp"

namespace orv::platform {

core::Status keep_awake() {
  // ES_CONTINUOUS keeps the request in force until the thread ends or changes
  // it; the till never changes it.
  const EXECUTION_STATE flags = ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED;
  if (SetThreadExecutionState(flags) == 0) {
    return core::fail("SetThreadExecutionState refused (error " + std::to_string(GetLastError()) + ")");
  }
  return core::success();
}

}  // namespace orv::platform
