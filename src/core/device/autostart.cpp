/*
 * Reads or changes the saved autostart choice and makes the OS registration follow it. The
 * settings are written first, and the registration is touched only once that write has succeeded.
 */
#include "core/device/autostart.hpp"

#include <utility>

#include "core/util/log.hpp"

namespace orv::core {

void apply_autostart(platform::Autostart& facility, bool enabled) {
  const Status applied = enabled ? facility.enable() : facility.disable();
  if (!applied) {
    log::warn(log::kBridge, std::string("could not set start-with-Windows to ") +
                                (enabled ? "true" : "false") + ": " + applied.error());
  }
}

Result<Json> autostart_command(std::optional<bool> enabled, platform::Autostart& facility,
                               const SettingsFolder& folder) {
  if (!enabled) return Json(read_settings(folder).autostart);

  auto written = update_settings(folder, [choice = *enabled](LocalSettings& settings) {
    settings.autostart = choice;
  });
  if (!written) return fail(std::move(written).error());
  // A failure here is only logged, so the page still gets the choice that was saved.
  apply_autostart(facility, written->autostart);
  return Json(written->autostart);
}

}  // namespace orv::core
