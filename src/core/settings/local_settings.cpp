/*
 * Turns the settings record into JSON text and back. Reading goes from parse_settings_file_text
 * through local_settings_from_json to receipt_printer_from_json, and the first step that fails
 * ends it with that step's error, so a caller gets a whole record or none. Writing goes the other
 * way from settings_file_text and has no failure result. The functions share no state; the values
 * for absent optional members come from the structs' own initialisers.
 */
#include "core/settings/local_settings.hpp"

#include <utility>

namespace orv::core {
std::string_view drawer_pin_name(DrawerPin pin) {
  switch (pin) {
    case DrawerPin::Pin2:
      return "pin2";
    case DrawerPin::Pin5:
      return "pin5";
    case DrawerPin::None:
      break;
  }
  return "none";
}

// Matches the exact spelling that drawer_pin_name writes, so "Pin2" with a capital fails instead
// of falling back to none.
Result<DrawerPin> drawer_pin_from_name(std::string_view name) {
  if (name == "none") return DrawerPin::None;
  if (name == "pin2") return DrawerPin::Pin2;
  if (name == "pin5") return DrawerPin::Pin5;
  return fail("unknown variant `" + std::string(name) +
              "`, expected one of `none`, `pin2`, `pin5`");
}

Result<ReceiptPrinter> receipt_printer_from_json(const Json& value) {
  if (auto is_object = expect_object(value, "struct ReceiptPrinter"); !is_object) {
    return fail(std::move(is_object).error());
  }
  ReceiptPrinter printer;

  auto target_member = require_member(value, "target");
  if (!target_member) return fail(std::move(target_member).error());
  auto target = target_from_json(**target_member);
  if (!target) return fail(std::move(target).error());
  printer.target = std::move(*target);

  if (auto label = value.find("label"); label != value.end()) {
    auto text = decode_string(*label, "label", kMaxShortTextBytes);
    if (!text) return fail(std::move(text).error());
    printer.label = std::move(*text);
  }

  auto width_member = require_member(value, "width");
  if (!width_member) return fail(std::move(width_member).error());
  // Only the range of an 8-bit integer is enforced here: 300 fails, while 40 decodes and is left
  // for tidy_receipt_printer to change to 48.
  auto width = decode_u8(**width_member, "width");
  if (!width) return fail(std::move(width).error());
  printer.width = *width;

  if (auto drawer = value.find("drawer"); drawer != value.end()) {
    auto name = decode_string(*drawer, "drawer");
    if (!name) return fail(std::move(name).error());
    auto pin = drawer_pin_from_name(*name);
    if (!pin) return fail(std::move(pin).error());
    printer.drawer = *pin;
  }
  return printer;
}

Result<LocalSettings> local_settings_from_json(const Json& value) {
  if (auto is_object = expect_object(value, "struct LocalSettings"); !is_object) {
    return fail(std::move(is_object).error());
  }
  LocalSettings settings;

  auto version_member = require_member(value, "version");
  if (!version_member) return fail(std::move(version_member).error());
  auto version = decode_u32(**version_member, "version");
  if (!version) return fail(std::move(version).error());
  // Kept as read, even if it differs from kSettingsVersion; load_settings overwrites it
  // afterwards.
  settings.version = *version;

  // Null has to be caught before receipt_printer_from_json, which accepts only an object. A
  // printer that is present but malformed fails the whole record, not just this member.
  if (auto receipt = value.find("receipt"); receipt != value.end() && !receipt->is_null()) {
    auto printer = receipt_printer_from_json(*receipt);
    if (!printer) return fail(std::move(printer).error());
    settings.receipt = std::move(*printer);
  }

  if (auto autostart = value.find("autostart"); autostart != value.end()) {
    auto flag = decode_bool(*autostart, "autostart");
    if (!flag) return fail(std::move(flag).error());
    settings.autostart = *flag;
  }
  return settings;
}

Json receipt_printer_to_json(const ReceiptPrinter& printer) {
  Json object = Json::object();
  object["target"] = target_to_json(printer.target);
  object["label"] = printer.label;
  object["width"] = printer.width;
  object["drawer"] = std::string(drawer_pin_name(printer.drawer));
  return object;
}

Json local_settings_to_json(const LocalSettings& settings) {
  Json object = Json::object();
  object["version"] = settings.version;
  // No printer is written as an explicit null, which local_settings_from_json reads back as an
  // empty optional.
  object["receipt"] = settings.receipt ? receipt_printer_to_json(*settings.receipt) : Json(nullptr);
  object["autostart"] = settings.autostart;
  return object;
}

std::string settings_file_text(const LocalSettings& settings) {
  return to_json_pretty(local_settings_to_json(settings));
}

Result<LocalSettings> parse_settings_file_text(std::string_view text) {
  auto parsed = parse_json_strict(text);
  if (!parsed) return fail(std::move(parsed).error());
  return local_settings_from_json(*parsed);
}

}  // namespace orv::core
