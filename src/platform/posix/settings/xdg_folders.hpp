// The per-user folders on Linux, decided in one place as the XDG base
// directories name them. Everything that keeps a file for the user (the
// settings, the log, the web view's storage, the single-instance lock) asks
// here, so they never disagree on where a folder is.
#pragma once

#include <string>
#include <string_view>

#include "core/util/result.hpp"

namespace orv::platform {

// $XDG_CONFIG_HOME/<app id>, or <home>/.config/<app id>: the settings file.
core::Result<std::string> xdg_config_dir(std::string_view app_id);

// $XDG_DATA_HOME/<app id>, or <home>/.local/share/<app id>: the log and the
// web view's storage.
core::Result<std::string> xdg_data_dir(std::string_view app_id);

// $XDG_RUNTIME_DIR when it names a folder. Otherwise a folder of this user's
// own under the temporary folder (runtime-<user name>, as Qt names it), made
// when missing and used only when nobody else can reach into it.
core::Result<std::string> xdg_runtime_dir();

}  // namespace orv::platform
