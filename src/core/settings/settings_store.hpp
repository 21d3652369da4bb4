// The settings file: reading it (defaults on any problem, a damaged file moved
// aside), writing it whole through a temporary file and a replacing rename,
// and the one process-wide lock around every read and read-modify-write.
//
// There is no copy in memory: every read goes to the file. The folder comes
// from the caller (the application's roaming data folder, or the reason it is
// not known), so tests and the application pass what they have.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "core/settings/local_settings.hpp"
#include "core/util/result.hpp"

namespace orv::core {

inline constexpr std::string_view kSettingsFileName = "till-settings.json";
inline constexpr std::string_view kSettingsTempSuffix = ".tmp";
inline constexpr std::string_view kSettingsBadSuffix = ".bad";

// The file is a few hundred bytes; anything past this is not a settings file.
inline constexpr std::uint64_t kMaxSettingsFileBytes = 1024 * 1024;

// Where the settings folder is, or why it is not known.
using SettingsFolder = Result<std::string>;

// The lock held for the whole of every read and read-modify-write.
std::mutex& settings_lock();

// The full path of till-settings.json, or "No settings folder: {error}".
Result<std::string> settings_path(const SettingsFolder& folder);

// Never fails: a missing file or one that cannot be opened or read gives the
// defaults silently. Anything else that is not a settings record (not a
// regular file, larger than kMaxSettingsFileBytes, not UTF-8, not parsable)
// is logged once, moved to till-settings.json.bad and gives the defaults. A
// stored printer that fails its check reads as none. The version always
// reads as 1.
LocalSettings load_settings(const std::string& path);

// Creates the folder, creates till-settings.json.tmp new (removing one left
// behind, never writing through a link), flushes it and renames it onto the
// settings file. Fails with the OS's error; the old file then stays.
Status save_settings(const std::string& path, const LocalSettings& settings);

// load_settings under the lock; defaults when the folder is not known.
LocalSettings read_settings(const SettingsFolder& folder);

using SettingsChange = std::function<void(LocalSettings&)>;

// Loads, applies `change` and saves, all under the lock. Returns the record as
// written, or "No settings folder: {error}" / "Couldn't save the settings: {error}".
Result<LocalSettings> update_settings(const SettingsFolder& folder, const SettingsChange& change);

}  // namespace orv::core
