#include "core/settings/settings_store.hpp"

#include <utility>

#include "core/settings/receipt_tidy.hpp"
#include "core/util/log.hpp"
#include "core/util/text.hpp"
#include "platform/settings/settings_files.hpp"

namespace orv::core {

std::mutex& settings_lock() {
  static std::mutex lock;
  return lock;
}

Result<std::string> settings_path(const SettingsFolder& folder) {
  if (!folder) return fail("No settings folder: " + folder.error());
  return platform::join_path(*folder, kSettingsFileName);
}

namespace {

// A damaged settings file: said once, kept as till-settings.json.bad for a
// person to look at (the entry itself, so a link moves and what it points to
// stays untouched), and the defaults used; the next save starts afresh.
LocalSettings set_aside(const std::string& path, const std::string& why) {
  log::warn(log::kSettings, "settings file unreadable (" + why + "); starting from defaults");
  (void)platform::move_aside(path, path + std::string(kSettingsBadSuffix));
  return LocalSettings{};
}

}  // namespace

LocalSettings load_settings(const std::string& path) {
  auto bytes = platform::read_regular_file(path, kMaxSettingsFileBytes);
  if (!bytes) {
    // A missing file, or one the OS will not let us open or read, is not ours
    // to judge: start from the defaults and leave it where it is.
    if (bytes.error().kind == platform::ReadFailureKind::CannotRead) return LocalSettings{};
    return set_aside(path, bytes.error().text);
  }
  if (!is_valid_utf8(*bytes)) return set_aside(path, "not UTF-8 text");

  auto parsed = parse_settings_file_text(*bytes);
  if (!parsed) return set_aside(path, parsed.error());

  LocalSettings settings = std::move(*parsed);
  if (settings.receipt) {
    auto tidy = tidy_receipt_printer(*settings.receipt);
    if (tidy) {
      settings.receipt = std::move(*tidy);
    } else {
      settings.receipt.reset();
    }
  }
  settings.version = kSettingsVersion;
  return settings;
}

Status save_settings(const std::string& path, const LocalSettings& settings) {
  if (auto made = platform::create_folders(platform::parent_folder(path)); !made) return made;
  const std::string temp = path + std::string(kSettingsTempSuffix);
  if (auto written = platform::write_file_flushed(temp, settings_file_text(settings)); !written) {
    return written;
  }
  return platform::replace_file(temp, path);
}

LocalSettings read_settings(const SettingsFolder& folder) {
  std::lock_guard guard(settings_lock());
  auto path = settings_path(folder);
  if (!path) return LocalSettings{};
  return load_settings(*path);
}

Result<LocalSettings> update_settings(const SettingsFolder& folder, const SettingsChange& change) {
  std::lock_guard guard(settings_lock());
  auto path = settings_path(folder);
  if (!path) return fail(std::move(path).error());
  LocalSettings settings = load_settings(*path);
  change(settings);
  settings.version = kSettingsVersion;
  if (auto saved = save_settings(*path, settings); !saved) {
    return fail("Couldn't save the settings: " + saved.error());
  }
  return settings;
}

}  // namespace orv::core
