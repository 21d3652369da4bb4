#include "platform/windows/util/known_folder.hpp"

#include "platform/windows/util/win_text.hpp"

namespace orv::platform {

core::Result<std::string> known_folder_path(REFKNOWNFOLDERID folder_id) {
  PWSTR folder = nullptr;
  const HRESULT result = SHGetKnownFolderPath(folder_id, 0, nullptr, &folder);
  if (FAILED(result) || folder == nullptr) {
    // The shell may hand out a buffer even when it fails.
    if (folder != nullptr) CoTaskMemFree(folder);
    return core::fail(system_error_text(static_cast<DWORD>(result)));
  }
  std::string path = to_utf8(folder);
  CoTaskMemFree(folder);
  return path;
}

}  // namespace orv::platform
