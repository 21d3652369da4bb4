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

// The three values of the registry key
// SOFTWARE\Microsoft\Windows NT\CurrentVersion the Windows name is made of;
// nothing for a value that is absent.
struct WindowsVersionValues {
  std::optional<std::string> current_build;
  std::optional<std::string> edition_id;
  std::optional<std::string> display_version;
};

// What the running OS says about itself, read afresh: on Windows the version
// values of the registry, elsewhere the name the system gives itself.
struct OsFacts {
  std::optional<WindowsVersionValues> windows;
  std::string name;
};
OsFacts os_facts();

// "windows" or "linux".
std::string_view platform_name();

}  // namespace orv::platform
