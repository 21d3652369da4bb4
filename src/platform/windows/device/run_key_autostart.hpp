// Start with Windows: a value named after the product in the current user's
// Run key, holding the quoted executable path with no arguments.
#pragma once

#include <memory>
#include <string>

#include "platform/device/autostart.hpp"

namespace orv::platform {

inline constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The Run value's data for `executable`: the path between quotation marks.
std::wstring run_command(const std::wstring& executable);

// The facility writing value `value_name` under HKEY_CURRENT_USER\`key`.
std::unique_ptr<Autostart> make_run_key_autostart(std::wstring key, std::wstring value_name,
                                                  std::wstring executable);

}  // namespace orv::platform
