// The file operations the settings store needs, one implementation per OS.
// Paths are UTF-8 text in the OS's own form (backslashes on Windows).
#pragma once

#include <string>
#include <string_view>

#include "core/util/result.hpp"

namespace orv::platform {

// The user's roaming application-data folder followed by the application's
// own subfolder (named after the application identifier). Nothing is created.
// Fails with a text saying why the folder cannot be known.
core::Result<std::string> app_settings_dir();

// `name` appended to `folder` with the OS's separator.
std::string join_path(std::string_view folder, std::string_view name);

// The folder that holds `path` (empty when there is none).
std::string parent_folder(std::string_view path);

// The whole content of a file, or the OS's error text.
core::Result<std::string> read_file(const std::string& path);

// Creates `folder` and any missing parent.
core::Status create_folders(const std::string& folder);

// Creates or empties `path`, writes `bytes`, flushes them to the disk and
// closes the file. Every failure is the OS's error text.
core::Status write_file_flushed(const std::string& path, std::string_view bytes);

// Renames `from` onto `to` in one step, replacing `to` when it exists, and
// makes the rename itself durable before returning.
core::Status replace_file(const std::string& from, const std::string& to);

}  // namespace orv::platform
