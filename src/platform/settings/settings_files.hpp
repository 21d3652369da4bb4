// The file operations the settings store needs, one implementation per OS.
// Paths are UTF-8 text in the OS's own form (backslashes on Windows).
#pragma once

#include <cstdint>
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

// Why read_regular_file read nothing.
enum class ReadFailureKind {
  CannotRead,  // missing, not to be opened, or a read failed
  NotAFile,    // a folder, a named pipe, a device: anything but a regular file
  TooLarge,    // a regular file longer than the limit
};

struct ReadFailure {
  ReadFailureKind kind;
  std::string text;  // the OS's error text, or what was found instead
};

// The whole content of the regular file at `path` (a link is followed), when
// it holds at most `max_bytes`. What the file is gets checked on the opened
// handle before anything is read, and opening never waits: a named pipe
// without a writer or a link to an endless device is refused, not read.
core::Result<std::string, ReadFailure> read_regular_file(const std::string& path,
                                                         std::uint64_t max_bytes);

// Creates `folder` and any missing parent.
core::Status create_folders(const std::string& folder);

// Creates `path` as a new file, writes `bytes`, flushes them to the disk and
// closes the file. Whatever is at `path` already (a file left by an
// interrupted write, or a link) is removed first, the link itself and never
// what it points to, and the file is only ever created, never opened: a link
// planted there meanwhile fails the write instead of being written through.
// Every failure is the OS's error text.
core::Status write_file_flushed(const std::string& path, std::string_view bytes);

// Renames `from` onto `to` in one step, replacing `to` when it exists, and
// makes the rename itself durable before returning.
core::Status replace_file(const std::string& from, const std::string& to);

// Moves the entry `from` itself (a link, never what it points to; a folder
// whole) to `to`, replacing anything at `to` but a folder.
core::Status move_aside(const std::string& from, const std::string& to);

}  // namespace orv::platform
