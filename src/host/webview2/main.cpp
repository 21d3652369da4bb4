// orvane-till.exe: the till on Windows. For now it opens the log, loads the
// WebView2 loader from its own folder, starts the WebView2 environment and
// then makes the window; without a working WebView2 runtime it says so and
// ends with status 101. It reads no command-line options.
#include <windows.h>
#include <objbase.h>

#include <memory>
#include <optional>
#include <string>

#include "core/util/log.hpp"
#include "host/webview2/com_ref.hpp"
#include "host/webview2/main_window.hpp"
#include "host/webview2/program_folder.hpp"
#include "host/webview2/start_failure.hpp"
#include "host/webview2/webview2_loader.hpp"
#include "orv_build_settings.hpp"
#include "platform/windows/util/win_text.hpp"

namespace {

namespace log = orv::core::log;

void open_log() {
  auto folder = orv::host::log_folder();
  if (!folder) {
    log::warn(log::kLib, "the log folder is unknown: " + folder.error());
    return;
  }
  if (auto opened = log::open_log_file(*folder); !opened) {
    log::warn(log::kLib, "could not open the log file: " + opened.error());
  }
}

// What went wrong before the message loop ended, told after it.
struct StartFailure {
  bool runtime = false;  // the WebView2 runtime itself
  std::string error;
};

// Everything that needs COM, ended before COM is. The window comes only once
// the WebView2 environment stands: a PC without the runtime never shows an
// empty full-screen window, only the message saying what is missing.
int run_till() {
  auto loader = orv::host::WebView2Loader::load();
  if (!loader) return orv::host::fail_without_webview_runtime(loader.error());
  auto data_folder = orv::host::webview_data_folder();
  if (!data_folder) {
    return orv::host::fail_start("the web view's data folder is unknown: " + data_folder.error());
  }

  std::optional<StartFailure> failure;
  orv::host::ComRef<ICoreWebView2Environment> environment;
  std::unique_ptr<orv::host::MainWindow> window;
  loader->create_environment(
      orv::platform::to_wide(*data_folder),
      [&](orv::core::Result<orv::host::ComRef<ICoreWebView2Environment>> created) {
        if (!created) {
          failure = StartFailure{true, created.error()};
          PostQuitMessage(orv::host::kFailedStartStatus);
          return;
        }
        environment = std::move(*created);
        log::info(log::kLib, "the WebView2 environment is ready");
        orv::host::MainWindowLook look;
        look.title = std::string(orv::build::kProductName);
        auto made = orv::host::MainWindow::create(look);
        if (!made) {
          failure = StartFailure{false, made.error()};
          PostQuitMessage(orv::host::kFailedStartStatus);
          return;
        }
        window = std::move(*made);
        window->show_full_screen();
      });
  const int code = orv::host::run_message_loop();

  // The window goes before any message box, which then stands alone.
  window.reset();
  environment = {};
  if (!failure) return code;
  return failure->runtime ? orv::host::fail_without_webview_runtime(failure->error)
                          : orv::host::fail_start(failure->error);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  open_log();
  log::info(log::kLib, std::string(orv::build::kProductName) + " " +
                           std::string(orv::build::kVersion) + " starting on the WebView2 host");

  // WebView2 lives in a single-threaded apartment on the UI thread.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(com)) {
    return orv::host::fail_start("COM could not start: " + orv::platform::hresult_text(com));
  }
  const int code = run_till();
  CoUninitialize();
  log::close_log_file();
  return code;
}
