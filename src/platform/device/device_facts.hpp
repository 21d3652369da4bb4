// What the OS says about this PC, one implementation per OS.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orv::platform {

// An environment variable of this process as UTF-8 text; nothing when it is
// not set or its value is not valid Unicode.
std::optional<std::string> environment_variable(std::string_view name);

// The system's host name as UTF-8 text, read afresh; nothing when the OS
// keeps none apart from the environment or it is not valid Unicode.
std::optional<std::string> system_host_name();

// The readable name of the running OS, read afresh.
std::string os_display_name();

// "windows" or "linux".
std::string_view platform_name();

}  // namespace orv::platform
