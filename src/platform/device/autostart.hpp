// The start-with-the-OS facility as the program uses it; each OS registers
// the executable its own way (os_autostart.hpp), and tests use fakes.
#pragma once

#include "core/util/result.hpp"

namespace orv::platform {

// Registers the executable to start with the OS, with no arguments.
class Autostart {
 public:
  virtual ~Autostart() = default;
  virtual core::Status enable() = 0;
  virtual core::Status disable() = 0;
  virtual core::Result<bool> is_enabled() = 0;
};

}  // namespace orv::platform
