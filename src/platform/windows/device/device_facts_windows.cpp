// Device facts on Windows: the process environment (UTF-16, checked for
// unpaired surrogates) and the Windows name from the registry.
#include <string>

#include <windows.h>

#include "core/util/text.hpp"
#include "platform/device/device_facts.hpp"
#include "platform/windows/device/registry_reader.hpp"

namespace orv::platform {
namespace {

bool is_valid_utf16(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<std::string> environment_variable(std::string_view name) {
  const std::u16string wide_name = core::utf8_to_utf16(name);
  const auto* name_units = reinterpret_cast<const wchar_t*>(wide_name.c_str());
  std::u16string value(64, u'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD length = GetEnvironmentVariableW(name_units, reinterpret_cast<wchar_t*>(value.data()),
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
  if (!is_valid_utf16(value)) return std::nullopt;
  return core::utf16_to_utf8(value);
}

// Windows always sets COMPUTERNAME for a signed-in user, so the environment
// already names the PC there.
std::optional<std::string> system_host_name() { return std::nullopt; }

std::string os_display_name() { return os_name_from_registry(HKEY_LOCAL_MACHINE, kCurrentVersionKey); }

std::string_view platform_name() { return "windows"; }

}  // namespace orv::platform
