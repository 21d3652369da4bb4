// The start-with-the-OS facility of each OS: Windows, a value in the user's
// Run key; Linux, an XDG autostart entry. Both start the executable with no
// arguments.
#pragma once

#include <memory>
#include <string>

#include "core/util/result.hpp"
#include "platform/device/autostart.hpp"

namespace orv::platform {

// The full path of the running executable.
core::Result<std::string> current_executable_path();

// The facility for this OS, registering `executable_path`.
std::unique_ptr<Autostart> make_os_autostart(std::string executable_path);

}  // namespace orv::platform
