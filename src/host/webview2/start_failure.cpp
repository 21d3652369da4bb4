/*
 * Builds the text for a start that failed and shows it in a modal error box, which holds the
 * calling thread until it is answered. Both tellers go through one gate that reads the environment
 * and a process-wide flag. Ending sets that flag for good, then clicks OK on an open box.
 */
#include "host/webview2/start_failure.hpp"

#include <windows.h>

#include <atomic>

#include "core/util/log.hpp"
#include "orv_build_settings.hpp"
#include "platform/device/device_facts.hpp"
#include "platform/windows/util/win_text.hpp"

namespace orv::host {
namespace {

std::atomic<bool> boxes_ended{false};

bool dialogs_allowed() {
  const auto value = platform::environment_variable(kNoDialogsVariable);
  // Unset, empty and "0" allow boxes; anything else, even "false", turns them off.
  return !value || value->empty() || *value == "0";
}

// Message boxes are dialogs, of the system's dialog class.
BOOL CALLBACK close_if_dialog(HWND window, LPARAM) {
  // Longer class names are cut to 15 characters, so they still cannot equal the six of "#32770".
  wchar_t name[16] = {};
  if (GetClassNameW(window, name, 16) > 0 && lstrcmpW(name, L"#32770") == 0) {
    // The box's OK button: the box ends as when it is answered.
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  }
  // TRUE keeps the enumeration going to the thread's remaining windows.
  return TRUE;
}

void tell_the_person(const std::string& text) {
  if (!dialogs_allowed() || boxes_ended.load()) return;
  const std::string title(build::kProductName);
  MessageBoxW(nullptr, platform::to_wide(text).c_str(), platform::to_wide(title).c_str(),
              MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST);
}

}  // namespace

void tell_runtime_missing(const std::string& error) {
  core::log::warn(core::log::kLib, "the WebView2 runtime is not available: " + error);
  const std::string product(build::kProductName);
  tell_the_person(product + " cannot start: it needs the Microsoft Edge WebView2 Runtime, "
                  "which is missing or not working on this PC.\n\n"
                  "Please install the WebView2 Runtime from Microsoft (or ask whoever looks "
                  "after this PC to do it), then start " + product + " again.\n\n"
                  "Details: " + error);
}

void tell_start_failed(const std::string& error) {
  tell_the_person(std::string(build::kProductName) + " could not start.\n\nDetails: " + error);
}

void end_start_failure_boxes() {
  boxes_ended.store(true);
  // The click is only queued: the box closes once its own message loop, on this thread, runs
  // again.
  EnumThreadWindows(GetCurrentThreadId(), close_if_dialog, 0);
}

}  // namespace orv::host
