// Device facts on Windows: the process environment (UTF-16, checked for
// unpaired surrogates) and the Windows name from the registry.
#include <string>

#include <windows.h>

#include "core/util/text.hpp"
#include "platform/device/device_facts.hpp"
#include "platform/windows/device/registry_reader.hpp"
#include "platform/windows/util/win_text.hpp"

namespace orv::platform {

std::optional<std::string> environment_variable(std::string_view name) {
  const std::wstring wide_name = to_wide(name);
  std::u16string value(64, u'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD length =
        GetEnvironmentVariableW(wide_name.c_str(), reinterpret_cast<wchar_t*>(value.data()),
                                static_cast<DWORD>(value.size()));
    if (length == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      value.clear();
      break;
    }
    if (length < value.size()) {
      value.resize(length);
      break;
    }
    value.assign(length, u'\0');  // too small: length is the size needed, NUL included
  }
  return core::strict_utf16_to_utf8(value);
}

// Windows always sets COMPUTERNAME for a signed-in user, so the environment
// already names the PC there.
std::optional<std::string> system_host_name() { return std::nullopt; }

OsFacts os_facts() { return OsFacts{windows_version_values(HKEY_LOCAL_MACHINE, kCurrentVersionKey), {}}; }

std::string_view platform_name() { return "windows"; }

}  // namespace orv::platform
