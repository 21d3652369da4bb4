// The per-user folders on Linux, as the XDG base directories name them.
#pragma once

#include <string>

#include "core/util/result.hpp"

namespace orv::host {

// $XDG_CONFIG_HOME/<app id>, or ~/.config/<app id>: the settings file.
orv::core::Result<std::string> app_config_dir(const std::string& app_id);
// $XDG_DATA_HOME/<app id>/logs, or ~/.local/share/<app id>/logs.
orv::core::Result<std::string> app_log_dir(const std::string& app_id);
// $XDG_DATA_HOME/<app id>/webview: the web view's cookies and storage.
orv::core::Result<std::string> app_webview_dir(const std::string& app_id);

}  // namespace orv::host
