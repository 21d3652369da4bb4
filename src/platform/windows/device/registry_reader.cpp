/*
 * Collects the three registry strings that identify a Windows release. Each is read on its own, so
 * one that cannot be read comes back empty without stopping the others.
 */
#include "platform/windows/device/registry_reader.hpp"

#include "core/util/text.hpp"

namespace orv::platform {

std::optional<std::string> read_registry_string(HKEY root, const wchar_t* key, const wchar_t* value) {
  char16_t buffer[kRegistryBufferBytes / sizeof(char16_t)] = {};
  DWORD size = kRegistryBufferBytes;
  const LSTATUS status = RegGetValueW(root, key, value, RRF_RT_REG_SZ, nullptr, buffer, &size);
  if (status != ERROR_SUCCESS) return std::nullopt;
  // RegGetValueW returns the size in bytes with the NUL counted: "19045" gives 12, so 6 units are
  // passed on.
  return core::registry_text(buffer, size / sizeof(char16_t));
}

WindowsVersionValues windows_version_values(HKEY root, const wchar_t* key) {
  WindowsVersionValues values;
  values.current_build = read_registry_string(root, key, L"CurrentBuild");
  values.edition_id = read_registry_string(root, key, L"EditionID");
  values.display_version = read_registry_string(root, key, L"DisplayVersion");
  return values;
}

}  // namespace orv::platform
