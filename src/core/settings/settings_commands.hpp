// What the two settings commands do once the bridge has decoded their
// arguments and checked the caller.
#pragma once

#include <optional>
#include <string>

#include "core/settings/settings_store.hpp"
#include "core/util/json.hpp"
#include "core/util/result.hpp"

namespace orv::core {

// Decodes the `receipt` argument: null or missing is "remove the printer";
// an object must decode as a ReceiptPrinter (the error is the decoder's
// description, for the bridge's "invalid args" rejection).
Result<std::optional<ReceiptPrinter>> receipt_argument_from_json(const std::optional<Json>& value);

// The {target} of "receipt printer set to {target}": None, or for example
// Some(Network { host: "192.168.1.50", port: 9100 }).
std::string receipt_target_log_text(const std::optional<ReceiptPrinter>& printer);

// orv_get_settings: the settings as read now. Never fails.
Result<Json> get_settings_command(const SettingsFolder& folder);

// orv_save_receipt_printer: tidies and stores the printer (or removes it for
// none) and replies with the settings as written. "receipt printer set to
// {target}" is logged once the save succeeded; a failed save is logged as a
// warning with its error instead.
Result<Json> save_receipt_printer_command(const std::optional<ReceiptPrinter>& receipt,
                                          const SettingsFolder& folder);

}  // namespace orv::core
