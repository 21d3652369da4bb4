// Start with the OS: the saved choice lives in the settings file, the
// registration in the OS; the registration follows the choice.
#pragma once

#include <optional>

#include "core/settings/settings_store.hpp"
#include "core/util/json.hpp"
#include "core/util/result.hpp"
#include "platform/device/autostart.hpp"

namespace orv::core {

// Asks the facility to enable or disable the registration. A failure is
// logged as a warning and otherwise ignored; the next start tries again.
void apply_autostart(platform::Autostart& facility, bool enabled);

// orv_autostart. Without `enabled`: the saved choice, and the OS is not asked.
// With it: saves the choice (failing with the settings store's text and
// leaving the OS alone), applies it after the lock is released, and replies
// with the choice as saved.
Result<Json> autostart_command(std::optional<bool> enabled, platform::Autostart& facility,
                               const SettingsFolder& folder);

}  // namespace orv::core
