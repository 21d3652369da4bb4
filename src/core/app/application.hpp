// The program put together: the till window's navigation policy and
// supervision, the command bridge with every command's behaviour wired in,
// the printer locks, the settings folder and the update service. The host
// makes one Application, calls its start-up step once on the UI thread and
// hands it every page call and every second start.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/app/start_up.hpp"
#include "core/bridge/command_bridge.hpp"
#include "core/host/host.hpp"
#include "core/printing/print_locks.hpp"
#include "core/shell/navigation_policy.hpp"
#include "core/shell/opener_pace.hpp"
#include "core/shell/supervision.hpp"
#include "core/updates/update_service.hpp"
#include "core/url/reference_urls.hpp"

namespace orv::core {

struct ApplicationParts {
  // "windows" or "linux": what the page shell script and orv_info report.
  std::string platform;
  // The page shell script, holding __ORV_CONFIG__ once.
  std::string shell_script;
  // Facts for the start line.
  std::string os_name;
  std::string device_name;
  // Keeps the PC awake; called once from the UI thread at start-up.
  std::function<void()> keep_awake;
  // Threads, sleeps and clock of the recovery paths.
  SupervisionRuntime supervision = SupervisionRuntime::real();
  // The update service; may be null where updates are not built.
  std::shared_ptr<UpdateService> updates;
  // The installed printers the host made; they outlive the application.
  InstalledPrinters* printers = nullptr;
};

class Application {
 public:
  // `urls` are the program's reference URLs, made once at start-up: every
  // comparison of a page with the start page or the site uses them.
  Application(Host& host, ReferenceUrls urls, ApplicationParts parts);

  // The start-up step (see start_up).
  Status start_up();
  // The command handler: true when the call was one of the program's commands.
  bool dispatch(PageCall call);
  // A second start of the program: bring the window to the front.
  void second_start();
  // The program is ending: stops the recoveries before the host goes away.
  void shut_down();

  Supervisor& supervisor() { return supervisor_; }

 private:
  CommandBindings bind_commands();

  Host& host_;
  const ReferenceUrls urls_;
  ApplicationParts parts_;
  LastTillLocation last_location_;
  // Every address the window sends to the default browser passes here.
  PacedOpener opener_;
  NavigationPolicy navigation_;
  Supervisor supervisor_;
  PrintLocks print_locks_;
  std::unique_ptr<Bridge> bridge_;
};

}  // namespace orv::core
