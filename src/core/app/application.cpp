#include "core/app/application.hpp"

#include <utility>

#include "core/device/autostart.hpp"
#include "core/device/device_info.hpp"
#include "core/settings/settings_commands.hpp"
#include "core/settings/settings_store.hpp"
#include "core/shell/control_commands.hpp"
#include "core/util/log.hpp"

namespace orv::core {

Application::Application(Host& host, ReferenceUrls urls, ApplicationParts parts)
    : host_(host),
      urls_(std::move(urls)),
      parts_(std::move(parts)),
      navigation_(host.opener(), last_location_, urls_),
      supervisor_(host, last_location_, urls_, parts_.supervision) {
  bridge_ = std::make_unique<Bridge>(Bridge{host_, make_handlers(), print_locks_, urls_});
}

Status Application::start_up() {
  StartUpContext context{host_, urls_, navigation_, supervisor_};
  context.os_name = parts_.os_name;
  context.device_name = parts_.device_name;
  context.platform = parts_.platform;
  context.shell_script = parts_.shell_script;
  context.keep_awake = parts_.keep_awake;
  context.apply_saved_autostart = [this] {
    LocalSettings settings = read_settings(host_.app_data_dir());
    apply_autostart(host_.autostart(), settings.autostart);
  };
  if (parts_.updates) {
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

CommandHandlers Application::make_handlers() {
  CommandHandlers handlers;
  add_print_handlers(handlers);

  handlers.alive = [this](const CommandContext&) -> CommandResult {
    supervisor_.alive();
    return Json(nullptr);
  };
  handlers.reload = [this](const CommandContext&) -> CommandResult {
    reload_command(supervisor_);
    return Json(nullptr);
  };
  handlers.repair = [this](const CommandContext&) -> CommandResult {
    repair_command(supervisor_);
    return Json(nullptr);
  };
  handlers.exit = [this](const CommandContext&) -> CommandResult {
    exit_command(host_);
    return Json(nullptr);
  };

  handlers.info = [this](const CommandContext&) -> CommandResult {
    return info_command(host_.version());
  };
  handlers.autostart = [this](std::optional<bool> enabled, const CommandContext&) {
    return autostart_command(enabled, host_.autostart(), host_.app_data_dir());
  };
  handlers.get_settings = [this](const CommandContext&) {
    return get_settings_command(host_.app_data_dir());
  };
  handlers.decode_receipt_printer = [](const Json& receipt) -> Status {
    if (auto decoded = receipt_argument_from_json(receipt); !decoded) return fail(decoded.error());
    return success();
  };
  handlers.save_receipt_printer = [this](std::optional<Json> receipt,
                                         const CommandContext&) -> CommandResult {
    auto decoded = receipt_argument_from_json(receipt);
    if (!decoded) return fail(decoded.error());
    return save_receipt_printer_command(*decoded, host_.app_data_dir());
  };

  if (auto updates = parts_.updates) {
    // A check or a download can take minutes: it goes to the blocking pool so
    // that it never holds one of the few task threads.
    handlers.update_check = [this, updates](const CommandContext&, CommandReply reply) {
      host_.spawn_blocking([updates, reply = std::move(reply)] {
        reply(update_check_command(*updates));
      });
    };
    handlers.update_install = [this, updates](const CommandContext&, CommandReply reply) {
      host_.spawn_blocking([updates, reply = std::move(reply)] {
        reply(update_install_command(*updates));
      });
    };
  }
  return handlers;
}

}  // namespace orv::core
