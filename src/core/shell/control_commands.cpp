#include "core/shell/control_commands.hpp"

#include "core/util/log.hpp"

namespace orv::core {

void reload_command(Supervisor& supervisor) { supervisor.restart_till_page("reload"); }

void repair_command(Supervisor& supervisor) {
  // Always the pairing page, whichever page asked.
  supervisor.show_start_page("/device?repair=1", "repair");
}

void exit_command(Host& host) {
  log::info(log::kBridge, "exit to Windows from the admin menu");
  host.exit(0);
}

}  // namespace orv::core
