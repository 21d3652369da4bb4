/*
 * Joins the navigation policy, the supervisor, the command table and the update service into one
 * object that the host drives. The constructor gives navigation and supervision the same last
 * location and the same reference URLs, then makes the bridge from the finished command table. A
 * page call goes from dispatch to the bridge, which holds the functions bound here; those pass it
 * on with whatever part of the host, the supervisor or the update service it needs. start_up lends
 * the same members to the free function that opens the window.
 */
#include "core/app/application.hpp"

#include <utility>

#include "core/device/autostart.hpp"
#include "core/device/device_info.hpp"
#include "core/settings/settings_commands.hpp"
#include "core/settings/settings_store.hpp"
#include "core/shell/control_commands.hpp"
#include "core/util/log.hpp"

namespace orv::core {

// Members are initialised in the order the class declares them, so last_location_, though absent
// from this list, exists before navigation_ and supervisor_ receive it. Keep that order when
// moving declarations.
Application::Application(Host& host, ReferenceUrls urls, ApplicationParts parts)
    : host_(host),
      urls_(std::move(urls)),
      parts_(std::move(parts)),
      opener_(host.opener()),
      navigation_(opener_, last_location_, urls_),
      supervisor_(host, last_location_, urls_, parts_.supervision) {
  // bind_commands reads parts_ and its functions capture this, so the bridge is made after the
  // other members.
  bridge_ = std::make_unique<Bridge>(
      Bridge{host_, bind_commands(), print_locks_, urls_, parts_.printers});
}

Status Application::start_up() {
  StartUpContext context{host_, urls_, navigation_, supervisor_};
  context.os_name = parts_.os_name;
  context.device_name = parts_.device_name;
  context.platform = parts_.platform;
  context.shell_script = parts_.shell_script;
  context.keep_awake = parts_.keep_awake;
  // The settings are read when the start-up step calls this, not while the context is being
  // filled.
  context.apply_saved_autostart = [this] {
    LocalSettings settings = read_settings(host_.app_data_dir());
    apply_autostart(host_.autostart(), settings.autostart);
  };
  if (parts_.updates) {
    // The function holds its own shared pointer to the service. Without a service it stays empty,
    // and start_up skips it.
    context.start_update_service = [updates = parts_.updates] { updates->start_background_loop(); };
  }
  return core::start_up(context);
}

bool Application::dispatch(PageCall call) { return dispatch_command(*bridge_, std::move(call)); }

void Application::second_start() {
  if (!host_.has_window(kMainWindow)) return;
  // Each is asked even when the one before failed.
  (void)host_.unminimize(kMainWindow);
  (void)host_.show(kMainWindow);
  (void)host_.set_focus(kMainWindow);
}

void Application::shut_down() { supervisor_.shut_down(); }

CommandBindings Application::bind_commands() {
  CommandBindings commands;
  bind_print_commands(commands);
  using Args = const CommandArguments&;
  using Context = const CommandContext&;

  // A command with nothing to report answers with JSON null.
  commands.bind(Command::Alive, returning([this](Args, Context) -> CommandResult {
    supervisor_.alive();
    return Json(nullptr);
  }));
  commands.bind(Command::Reload, returning([this](Args, Context) -> CommandResult {
    reload_command(supervisor_);
    return Json(nullptr);
  }));
  commands.bind(Command::Repair, returning([this](Args, Context) -> CommandResult {
    repair_command(supervisor_);
    return Json(nullptr);
  }));
  commands.bind(Command::Exit, returning([this](Args, Context) -> CommandResult {
    exit_command(host_);
    return Json(nullptr);
  }));

  commands.bind(Command::Info, returning([this](Args, Context) -> CommandResult {
    return info_command(host_.version());
  }));
  commands.bind(Command::Autostart, returning([this](Args args, Context) {
    return autostart_command(args.enabled, host_.autostart(), host_.app_data_dir());
  }));
  commands.bind(Command::GetSettings, returning([this](Args, Context) {
    return get_settings_command(host_.app_data_dir());
  }));
  commands.bind(Command::SaveReceiptPrinter, returning([this](Args args, Context) {
    return save_receipt_printer_command(args.receipt, host_.app_data_dir());
  }));

  // Without an update service both commands stay unbound. Otherwise each function keeps a shared
  // pointer, so the service lives at least as long as the table.
  if (auto updates = parts_.updates) {
    // Both run on the blocking pool (their table entries say so): a check or
    // a download can take minutes and must never hold one of the few task
    // threads.
    commands.bind(Command::UpdateCheck,
                  returning([updates](Args, Context) { return update_check_command(*updates); }));
    commands.bind(Command::UpdateInstall,
                  returning([updates](Args, Context) { return update_install_command(*updates); }));
  }
  return commands;
}

}  // namespace orv::core
