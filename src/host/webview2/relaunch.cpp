#include "host/webview2/relaunch.hpp"

#include <windows.h>

#include "platform/device/os_autostart.hpp"
#include "platform/windows/device/run_key_autostart.hpp"
#include "platform/windows/util/win_handle.hpp"
#include "platform/windows/util/win_text.hpp"

namespace orv::host {

core::Status start_program(const std::wstring& executable) {
  // The same command as start with Windows; CreateProcessW may write into
  // it, so it is a buffer of its own.
  std::wstring command_line = platform::run_command(executable);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // The path is given as the program too: no search of the folders on PATH.
  if (!CreateProcessW(executable.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    return core::fail("could not start " + platform::to_utf8(executable) + ": " +
                      platform::system_error_text(GetLastError()));
  }
  // The program runs on by itself: nothing here waits for it.
  const platform::OwnedHandle thread(process.hThread);
  const platform::OwnedHandle started(process.hProcess);
  return core::success();
}

core::Status start_this_program_again() {
  auto path = platform::current_executable_path();
  if (!path) return core::fail("could not find the program to start it again: " + path.error());
  return start_program(platform::to_wide(*path));
}

}  // namespace orv::host
