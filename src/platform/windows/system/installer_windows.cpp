// clang-format off
#include <windows.h>
#include <objbase.h>   // needs the types of windows.h
#include <shellapi.h>  // needs the types of windows.h
// clang-format on

#include <random>
#include <string>

#include "platform/system/installer.hpp"
#include "platform/windows/util/win_text.hpp"

namespace orv::platform {
namespace {

// The system's text for the code without its closing full stop, since the
// callers' texts go on after it.
std::string error_text(DWORD code) {
  std::string message = system_message(code);
  while (!message.empty() && (message.back() == '.' || message.back() == ' ')) message.pop_back();
  if (message.empty()) message = "error " + std::to_string(code);
  return message + " (os error " + std::to_string(code) + ")";
}

// The installer's own switch for each install mode.
std::wstring mode_arguments(std::string_view mode) {
  if (mode == "passive") return L"/P";
  if (mode == "quiet") return L"/S";
  return L"";
}

}  // namespace

std::optional<InstallerTarget> self_update_target() {
  return InstallerTarget{"windows", "x86_64", "nsis"};
}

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
    if (CreateDirectoryW(path.c_str(), nullptr)) return to_utf8(path);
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
  const std::wstring file = to_wide(path);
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
  // The shell's handlers may be COM objects: ShellExecuteEx wants COM
  // started on the calling thread, which here is a worker of the update
  // service. A thread that has COM already keeps it as it is.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const BOOL started = ShellExecuteExW(&info);
  const DWORD error = GetLastError();
  if (SUCCEEDED(com)) CoUninitialize();
  if (!started) return core::fail("could not start the installer: " + error_text(error));
  // Not waited for (no process handle is asked for): the installer cannot
  // replace the files of a program that is still running, so it is this
  // program that must end now.
  return core::success();
}

}  // namespace orv::platform
