// Keeping and starting a downloaded installer. The installer is only ever
// written into a fresh folder that this process creates and only its user can
// reach, and is started only after its signature has been verified (the
// updater's job).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/util/result.hpp"

namespace orv::platform {

// The installer this OS's program updates itself with, by the names the
// release manifest files it under.
struct InstallerTarget {
  std::string system;       // "windows"
  std::string arch;         // "x86_64"
  std::string bundle_type;  // "nsis"
};

// None where the program is installed and updated by the system's package
// manager (the Linux package): then it never fetches or runs an installer.
std::optional<InstallerTarget> self_update_target();

// Creates a new, uniquely named folder in the user's temporary folder,
// readable and writable by this user only, and gives its full path.
core::Result<std::string> create_private_download_dir();

// The file name the installer is stored under inside that folder.
std::string installer_file_name();

// Starts the installer at `path` detached from this program and returns as
// soon as it runs, never waiting for it to end: the installer replaces this
// program's files, which it can only do once the program has ended, and then
// brings the new version up itself. `install_mode` is the configured mode
// ("passive": progress shown, no questions; "quiet": no window; "basicUi":
// the installer's own pages). Fails when it cannot be started.
core::Status start_installer(const std::string& path, std::string_view install_mode);

}  // namespace orv::platform
