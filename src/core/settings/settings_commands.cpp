#include "core/settings/settings_commands.hpp"

#include <type_traits>
#include <utility>
#include <variant>

#include "core/settings/receipt_tidy.hpp"
#include "core/util/log.hpp"

namespace orv::core {
namespace {

// A text value in the log's quoted form: a quotation mark or backslash gets a
// backslash before it and a line break is written as \n, so one record stays
// on one line.
std::string log_quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

}  // namespace

Result<std::optional<ReceiptPrinter>> receipt_argument_from_json(const std::optional<Json>& value) {
  if (!value || value->is_null()) return std::optional<ReceiptPrinter>{};
  auto printer = receipt_printer_from_json(*value);
  if (!printer) return fail(std::move(printer).error());
  return std::optional<ReceiptPrinter>(std::move(*printer));
}

std::string receipt_target_log_text(const std::optional<ReceiptPrinter>& printer) {
  if (!printer) return "None";
  return std::visit(
      [](const auto& target) -> std::string {
        using Kind = std::decay_t<decltype(target)>;
        if constexpr (std::is_same_v<Kind, InstalledTarget>) {
          return "Some(Windows { name: " + log_quoted(target.name) + " })";
        } else {
          return "Some(Network { host: " + log_quoted(target.host) +
                 ", port: " + std::to_string(target.port) + " })";
        }
      },
      printer->target);
}

Result<Json> get_settings_command(const SettingsFolder& folder) {
  return local_settings_to_json(read_settings(folder));
}

Result<Json> save_receipt_printer_command(const std::optional<ReceiptPrinter>& receipt,
                                          const SettingsFolder& folder) {
  std::optional<ReceiptPrinter> cleaned;
  if (receipt) {
    auto tidy = tidy_receipt_printer(*receipt);
    if (!tidy) return fail(std::move(tidy).error());
    cleaned = std::move(*tidy);
  }
  auto written = update_settings(folder, [&cleaned](LocalSettings& settings) {
    settings.receipt = cleaned;
  });
  // The log says what the till will print to only once it is stored.
  const std::string target = receipt_target_log_text(cleaned);
  if (!written) {
    log::warn(log::kBridge, "receipt printer not set to " + target + ": " + written.error());
    return fail(std::move(written).error());
  }
  log::info(log::kBridge, "receipt printer set to " + target);
  return local_settings_to_json(*written);
}

}  // namespace orv::core
