// The per-user folders on Linux, decided in one place (the XDG base
// directories, and the single-instance folder). Everything that keeps a file for the user (the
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

// The folder of the single-instance lock and socket: <parent>/<app id>-<uid>,
// of this user's alone (made when missing, mode 0700; refused when it is
// another user's or not a folder). It is found from the user's id only, never
// from the environment, so every start of the same user finds the same one,
// from a desktop session, ssh, cron or a service alike. `parent` is the
// system's temporary folder; tests name another.
core::Result<std::string> instance_folder(std::string_view app_id,
                                          std::string_view parent = "/tmp");

}  // namespace orv::platform
