// Reading string values from the Windows registry the way the device facts
// need them.
#pragma once

#include <optional>
#include <string>

#include <windows.h>

#include "platform/device/device_facts.hpp"

namespace orv::platform {

// The bytes RegGetValueW is given for one value: 127 characters and a NUL.
inline constexpr DWORD kRegistryBufferBytes = 256;

// A string value (REG_SZ only) read with RegGetValueW into a 256-byte buffer,
// converted to UTF-8 and trimmed. Nothing when the value is missing, is not a
// string or does not fit.
std::optional<std::string> read_registry_string(HKEY root, const wchar_t* key, const wchar_t* value);

// The key that holds the Windows version values, under HKEY_LOCAL_MACHINE.
inline constexpr const wchar_t* kCurrentVersionKey = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

// The Windows version values under `root`\`key`.
WindowsVersionValues windows_version_values(HKEY root, const wchar_t* key);

}  // namespace orv::platform
