/*
 * Builds folder paths from two roots: the running executable's path and the user's local
 * application-data folder. The log and web view folders both lie one step below local_app_folder,
 * so a failed lookup there reaches their callers with its error unchanged.
 */
#include "host/webview2/program_folder.hpp"

#include <windows.h>
#include <knownfolders.h>

#include "orv_build_settings.hpp"
#include "platform/device/os_autostart.hpp"
#include "platform/settings/settings_files.hpp"
#include "platform/windows/util/known_folder.hpp"
#include "platform/windows/util/win_text.hpp"

namespace orv::host {
namespace {

core::Result<std::string> in_local_app_folder(std::string_view name) {
  auto folder = local_app_folder();
  if (!folder) return folder;
  return platform::join_path(*folder, name);
}

}  // namespace

core::Result<std::wstring> program_folder() {
  auto path = platform::current_executable_path();
  if (!path) return core::fail(path.error());
  std::wstring folder = platform::to_wide(*path);
  const auto slash = folder.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return core::fail(std::string("the program's path has no folder"));
  // Cuts the separator off along with the file name: C:\Apps\till.exe becomes C:\Apps, so callers
  // add their own backslash.
  folder.resize(slash);
  return folder;
}

core::Result<std::string> local_app_folder() {
  auto local = platform::known_folder_path(FOLDERID_LocalAppData);
  if (!local) return local;
  return platform::join_path(*local, build::kAppId);
}

core::Result<std::string> log_folder() { return in_local_app_folder("logs"); }

core::Result<std::string> webview_data_folder() { return in_local_app_folder("WebView2"); }

}  // namespace orv::host
