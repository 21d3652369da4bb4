// orvane-till.exe: the till on Windows. Starts COM on the UI thread, puts
// the program together on the WebView2 host and runs it; the log is opened
// once this start is the running instance. It reads no command-line options.
#include <windows.h>
// After windows.h, whose types it uses.
#include <objbase.h>

#include <memory>
#include <string>
#include <utility>

#include "core/app/program.hpp"
#include "core/updates/update_wiring.hpp"
#include "core/util/log.hpp"
#include "host/common/keep_awake_or_warn.hpp"
#include "host/common/program_wiring.hpp"
#include "host/webview2/program_folder.hpp"
#include "host/webview2/start_failure.hpp"
#include "host/webview2/webview2_host.hpp"
#include "orv_build_settings.hpp"
#include "platform/device/device_facts.hpp"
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

void open_log_and_say_start() {
  open_log();
  log::info(log::kLib, std::string(orv::build::kProductName) + " " +
                           std::string(orv::build::kVersion) + " starting on the WebView2 host");
}

// A start that fails before the host runs (so before any instance was
// claimed): it is logged, the person is told, then the failure ends the
// program like any other.
int fail_before_host(const std::string& error) {
  open_log_and_say_start();
  orv::host::tell_start_failed(error);
  return orv::core::fail_start(error);
}

// Everything that needs COM, ended before COM is.
int run_till() {
  orv::core::Program program;
  orv::host::WebView2HostConfig config = orv::host::default_webview2_host_config();
  orv::host::connect_program(config, program);
  config.on_running_instance = open_log_and_say_start;
  auto host = orv::host::WebView2Host::create(std::move(config));
  if (!host) return fail_before_host(host.error());

  orv::core::ProgramFacts facts;
  facts.platform = std::string(orv::platform::platform_name());
  facts.shell_script = orv::host::page_shell_script();
  facts.keep_awake = [&host] { orv::host::keep_awake_or_warn((*host)->keep_awake()); };
  // A build without an update key runs without updates and says so once.
  facts.updates =
      orv::core::make_update_service(**host, (*host)->runtime(), &(*host)->idle_source());
  facts.printers = &(*host)->installed_printers();
  program.make_application(**host, std::move(facts));

  auto ran = (*host)->run([&program] { return program.start_up(); });
  program.shut_down();
  return orv::core::finish_program(std::move(ran), (*host)->background_work_left());
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // WebView2 lives in a single-threaded apartment on the UI thread.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(com))
    return fail_before_host("COM could not start: " + orv::platform::hresult_text(com));
  const int code = run_till();
  CoUninitialize();
  log::close_log_file();
  return code;
}
