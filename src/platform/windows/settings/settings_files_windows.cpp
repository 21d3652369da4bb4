// Settings files on Windows: the roaming known folder, wide-character file
// calls, FlushFileBuffers before the rename and MoveFileExW with
// MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH, so the settings file
// is replaced whole in one step. The settings file is only read once the
// opened handle shows a regular file on a disk of a sane size; the temporary
// file is always created new (CREATE_NEW), never through a reparse point.
#include <cstdint>
#include <string>

#include <windows.h>
#include <knownfolders.h>

#include "orv_build_settings.hpp"
#include "platform/settings/settings_files.hpp"
#include "platform/windows/util/known_folder.hpp"
#include "platform/windows/util/win_handle.hpp"
#include "platform/windows/util/win_text.hpp"

namespace orv::platform {
namespace {

core::Status fail_with_last_error() { return core::fail(system_error_text(GetLastError())); }

bool is_separator(char c) { return c == '\\' || c == '/'; }

core::Failure<ReadFailure> read_failure(ReadFailureKind kind, std::string text) {
  return core::fail(ReadFailure{kind, std::move(text)});
}

std::string too_large_text(std::uint64_t max_bytes) {
  return "larger than " + std::to_string(max_bytes) + " bytes";
}

// Removes the entry at `path` itself: DeleteFileW deletes a symbolic link,
// not its target, and never a folder.
core::Status remove_entry(const std::string& path) {
  if (DeleteFileW(to_wide(path).c_str())) return core::success();
  const DWORD code = GetLastError();
  if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return core::success();
  return core::fail(system_error_text(code));
}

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
  const auto file = OwnedHandle::unless(
      INVALID_HANDLE_VALUE,
      CreateFileW(to_wide(path).c_str(), GENERIC_READ,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return core::fail(system_error_text(GetLastError()));
  std::string content;
  char buffer[8192];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) {
      return core::fail(system_error_text(GetLastError()));
    }
    if (got == 0) break;
    content.append(buffer, got);
  }
  return content;
}

core::Result<std::string, ReadFailure> read_regular_file(const std::string& path,
                                                         std::uint64_t max_bytes) {
  // FILE_FLAG_BACKUP_SEMANTICS opens a folder too, so that it is recognised
  // on the handle like anything else that is not a file.
  HANDLE raw = CreateFileW(to_wide(path).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (raw == INVALID_HANDLE_VALUE) {
    return read_failure(ReadFailureKind::CannotRead, system_error_text(GetLastError()));
  }
  const OwnedHandle file(raw);
  if (GetFileType(raw) != FILE_TYPE_DISK) {
    return read_failure(ReadFailureKind::NotAFile, "a device or a pipe, not a regular file");
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(raw, &info)) {
    return read_failure(ReadFailureKind::CannotRead, system_error_text(GetLastError()));
  }
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    return read_failure(ReadFailureKind::NotAFile, "a folder, not a regular file");
  }
  const std::uint64_t size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  if (size > max_bytes) return read_failure(ReadFailureKind::TooLarge, too_large_text(max_bytes));
  // The file may grow while it is read: one byte past the limit is enough to
  // know it is too large.
  std::string content;
  char buffer[8192];
  for (;;) {
    const std::uint64_t room = max_bytes + 1 - content.size();
    const DWORD want = room < sizeof buffer ? static_cast<DWORD>(room) : DWORD{sizeof buffer};
    DWORD got = 0;
    if (!ReadFile(raw, buffer, want, &got, nullptr)) {
      return read_failure(ReadFailureKind::CannotRead, system_error_text(GetLastError()));
    }
    if (got == 0) break;
    content.append(buffer, got);
    if (content.size() > max_bytes) return read_failure(ReadFailureKind::TooLarge, too_large_text(max_bytes));
  }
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
  if (auto removed = remove_entry(path); !removed) return removed;
  // CREATE_NEW fails on any name that exists, and FILE_FLAG_OPEN_REPARSE_POINT
  // keeps the handle on the name itself: nothing there is written through.
  auto file = OwnedHandle::unless(
      INVALID_HANDLE_VALUE,
      CreateFileW(to_wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file) return fail_with_last_error();
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD wrote = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
    if (!WriteFile(file.get(), bytes.data() + done, chunk, &wrote, nullptr)) {
      return fail_with_last_error();
    }
    done += wrote;
  }
  if (!FlushFileBuffers(file.get())) return fail_with_last_error();
  if (!file.close()) return fail_with_last_error();
  return core::success();
}

core::Status replace_file(const std::string& from, const std::string& to) {
  if (!MoveFileExW(to_wide(from).c_str(), to_wide(to).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return fail_with_last_error();
  }
  return core::success();
}

core::Status move_aside(const std::string& from, const std::string& to) {
  const std::wstring source = to_wide(from);
  const std::wstring target = to_wide(to);
  // MoveFileExW moves a link itself, not its target. MOVEFILE_REPLACE_EXISTING
  // cannot move a folder: for one, a file in the way is deleted first.
  if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return core::success();
  }
  const DWORD code = GetLastError();
  const DWORD attributes = GetFileAttributesW(source.c_str());
  const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
                      !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
  if (!folder) return core::fail(system_error_text(code));
  if (auto removed = remove_entry(to); !removed) return removed;
  if (!MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) return fail_with_last_error();
  return core::success();
}

}  // namespace orv::platform
