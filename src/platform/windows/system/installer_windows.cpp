// clang-format off
#include <windows.h>
#include <shellapi.h>  // needs the types of windows.h
// clang-format on

#include <random>
#include <string>

#include "platform/system/installer.hpp"

namespace orv::platform {
namespace {

std::string narrow(const std::wstring& wide) {
  if (wide.empty()) return {};
  int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                 nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), size,
                        nullptr, nullptr);
  }
  return out;
}

std::wstring widen(const std::string& utf8) {
  if (utf8.empty()) return {};
  int size =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) {
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), size);
  }
  return out;
}

std::string error_text(DWORD code) {
  wchar_t* buffer = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = length && buffer ? std::wstring(buffer, length) : std::wstring();
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' ||
                           text.back() == L'.')) {
    text.pop_back();
  }
  std::string out = narrow(text);
  if (out.empty()) out = "error " + std::to_string(code);
  return out + " (os error " + std::to_string(code) + ")";
}

// The installer's own switch for each install mode.
std::wstring mode_arguments(std::string_view mode) {
  if (mode == "passive") return L"/P";
  if (mode == "quiet") return L"/S";
  return L"";
}

}  // namespace

core::Result<std::string> create_private_download_dir() {
  // The user's temporary folder is already private to the user; the random
  // name keeps each download in a folder of its own that nobody prepared.
  wchar_t base[MAX_PATH + 1];
  DWORD length = GetTempPathW(MAX_PATH + 1, base);
  if (length == 0 || length > MAX_PATH) {
    return core::fail("could not find the temporary folder: " + error_text(GetLastError()));
  }
  std::random_device random;
  for (int attempt = 0; attempt < 16; ++attempt) {
    wchar_t name[32];
    swprintf(name, 32, L"orvane-till-update.%08x%08x", random(), random());
    std::wstring path = std::wstring(base, length) + name;
    if (CreateDirectoryW(path.c_str(), nullptr)) return narrow(path);
    DWORD error = GetLastError();
    if (error != ERROR_ALREADY_EXISTS) {
      return core::fail("could not create a folder for the download: " + error_text(error));
    }
  }
  return core::fail(std::string("could not create a folder for the download: no free name"));
}

std::string installer_file_name() {
  return "installer.exe";
}

core::Status start_installer(const std::string& path, std::string_view install_mode) {
  std::wstring file = widen(path);
  std::wstring arguments = mode_arguments(install_mode);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // ShellExecuteEx, unlike CreateProcess, asks for elevation when the
  // installer's manifest requires it. NOASYNC: the start is complete when
  // the call returns, since this program ends right after it.
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"open";
  info.lpFile = file.c_str();
  info.lpParameters = arguments.empty() ? nullptr : arguments.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info)) {
    return core::fail("could not start the installer: " + error_text(GetLastError()));
  }
  // Not waited for (no process handle is asked for): the installer cannot
  // replace the files of a program that is still running, so it is this
  // program that must end now.
  return core::success();
}

}  // namespace orv::platform
