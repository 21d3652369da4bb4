// The till's own settings record and its file form: which receipt printer it
// uses (paper width, cash drawer pin) and whether it starts with the OS.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/printing/target.hpp"
#include "core/util/json.hpp"
#include "core/util/result.hpp"

namespace orv::core {

enum class DrawerPin { None, Pin2, Pin5 };

struct ReceiptPrinter {
  Target target;
  std::string label;              // missing: empty
  std::uint8_t width = 48;        // characters per line
  DrawerPin drawer = DrawerPin::None;  // missing: none
  bool operator==(const ReceiptPrinter&) const = default;
};

// The only record version this program writes.
inline constexpr std::uint32_t kSettingsVersion = 1;

struct LocalSettings {
  std::uint32_t version = kSettingsVersion;
  std::optional<ReceiptPrinter> receipt;  // missing or null: none chosen
  bool autostart = true;                  // missing: true
  bool operator==(const LocalSettings&) const = default;
};

// "none", "pin2", "pin5".
std::string_view drawer_pin_name(DrawerPin pin);
Result<DrawerPin> drawer_pin_from_name(std::string_view name);

// Strict record decoders: a wrong type, an integer out of range, an unknown
// drawer name or a missing required member fails with the decoder's
// description; members the records do not name are ignored.
Result<ReceiptPrinter> receipt_printer_from_json(const Json& value);
Result<LocalSettings> local_settings_from_json(const Json& value);

// Members in the fixed order: version, receipt, autostart; target, label,
// width, drawer.
Json receipt_printer_to_json(const ReceiptPrinter& printer);
Json local_settings_to_json(const LocalSettings& settings);

// The file form: UTF-8, two-space indentation, no final newline.
std::string settings_file_text(const LocalSettings& settings);
// Reads the file form: one object, white space around it allowed, a
// duplicated key or any other text after it fails.
Result<LocalSettings> parse_settings_file_text(std::string_view text);

}  // namespace orv::core
