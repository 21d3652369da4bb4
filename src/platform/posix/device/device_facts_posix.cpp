// Device facts on Linux: the process environment, and the system's name from
// os-release (falling back to the kernel's name and release).
#include <cstdlib>
#include <string>

#include <sys/utsname.h>
#include <unistd.h>

#include "core/util/text.hpp"
#include "platform/device/device_facts.hpp"
#include "platform/posix/device/os_release.hpp"
#include "platform/settings/settings_files.hpp"

namespace orv::platform {

std::optional<std::string> environment_variable(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  std::string text(value);
  if (!core::is_valid_utf8(text)) return std::nullopt;
  return text;
}

std::optional<std::string> system_host_name() {
  // POSIX allows 255 bytes; one more keeps room for the NUL that gethostname
  // may leave out when it truncates.
  char buffer[257] = {};
  if (::gethostname(buffer, sizeof buffer - 1) != 0) return std::nullopt;
  std::string text(buffer);
  if (!core::is_valid_utf8(text)) return std::nullopt;
  return text;
}

OsFacts os_facts() {
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    auto text = read_file(path);
    if (!text || !core::is_valid_utf8(*text)) continue;
    if (auto name = name_from_os_release(*text)) return OsFacts{std::nullopt, *name};
  }
  utsname system{};
  if (::uname(&system) == 0) return OsFacts{std::nullopt, std::string(system.sysname) + " " + system.release};
  return OsFacts{std::nullopt, "Linux"};
}

std::string_view platform_name() { return "linux"; }

}  // namespace orv::platform
