// Settings files on Windows: the roaming known folder, wide-character file
// calls, FlushFileBuffers before the rename and MoveFileExW with
// MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH, so the settings file
// is replaced whole in one step.
#include <string>

#include <windows.h>
#include <knownfolders.h>

#include "orv_build_settings.hpp"
#include "platform/settings/settings_files.hpp"
#include "platform/windows/util/known_folder.hpp"
#include "platform/windows/util/win_text.hpp"

namespace orv::platform {
namespace {

core::Status fail_with_last_error() { return core::fail(system_error_text(GetLastError())); }

bool is_separator(char c) { return c == '\\' || c == '/'; }

}  // namespace

core::Result<std::string> app_settings_dir() {
  auto roaming = known_folder_path(FOLDERID_RoamingAppData);
  if (!roaming) return roaming;
  return join_path(*roaming, build::kAppId);
}

std::string join_path(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.empty() && !is_separator(path.back())) path += '\\';
  path += name;
  return path;
}

std::string parent_folder(std::string_view path) {
  const auto slash = path.find_last_of("\\/");
  if (slash == std::string_view::npos) return {};
  // Keep the root of a drive ("C:\") whole.
  if (slash == 2 && path[1] == ':') return std::string(path.substr(0, 3));
  return std::string(path.substr(0, slash));
}

core::Result<std::string> read_file(const std::string& path) {
  HANDLE file = CreateFileW(to_wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return core::fail(system_error_text(GetLastError()));
  std::string content;
  char buffer[8192];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
      const DWORD code = GetLastError();
      CloseHandle(file);
      return core::fail(system_error_text(code));
    }
    if (got == 0) break;
    content.append(buffer, got);
  }
  CloseHandle(file);
  return content;
}

core::Status create_folders(const std::string& folder) {
  if (folder.empty()) return core::success();
  const std::wstring name = to_wide(folder);
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return core::success();
    return core::fail(system_error_text(ERROR_DIRECTORY));
  }
  const std::string parent = parent_folder(folder);
  if (!parent.empty() && parent != folder) {
    if (auto made = create_folders(parent); !made) return made;
  }
  if (!CreateDirectoryW(name.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    return fail_with_last_error();
  }
  return core::success();
}

core::Status write_file_flushed(const std::string& path, std::string_view bytes) {
  HANDLE file = CreateFileW(to_wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return fail_with_last_error();
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD wrote = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
    if (!WriteFile(file, bytes.data() + done, chunk, &wrote, nullptr)) {
      const DWORD code = GetLastError();
      CloseHandle(file);
      return core::fail(system_error_text(code));
    }
    done += wrote;
  }
  if (!FlushFileBuffers(file)) {
    const DWORD code = GetLastError();
    CloseHandle(file);
    return core::fail(system_error_text(code));
  }
  if (!CloseHandle(file)) return fail_with_last_error();
  return core::success();
}

core::Status replace_file(const std::string& from, const std::string& to) {
  if (!MoveFileExW(to_wide(from).c_str(), to_wide(to).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return fail_with_last_error();
  }
  return core::success();
}

}  // namespace orv::platform
