/*
 * Builds the per-user folder paths from the environment as plain text; no folder is created or
 * checked here. Each function takes its root from base() and hands on its error unchanged.
 */
#include "host/qt/user_folders.hpp"

#include <cstdlib>

namespace orv::host {

namespace {

// An XDG variable counts only when it holds an absolute path.
orv::core::Result<std::string> base(const char* variable, const char* fallback_under_home) {
  if (const char* value = std::getenv(variable); value && value[0] == '/') return std::string(value);
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') {
    return orv::core::fail(std::string("neither ") + variable + " nor HOME names a folder");
  }
  return std::string(home) + "/" + fallback_under_home;
}

}  // namespace

orv::core::Result<std::string> app_config_dir(const std::string& app_id) {
  auto root = base("XDG_CONFIG_HOME", ".config");
  if (!root) return root;
  return *root + "/" + app_id;
}

// With XDG_DATA_HOME=/srv/d and app id till this gives /srv/d/till/logs; a relative value such as
// data is ignored, and HOME=/home/a then gives /home/a/.local/share/till/logs.
orv::core::Result<std::string> app_log_dir(const std::string& app_id) {
  auto root = base("XDG_DATA_HOME", ".local/share");
  if (!root) return root;
  return *root + "/" + app_id + "/logs";
}

orv::core::Result<std::string> app_webview_dir(const std::string& app_id) {
  auto root = base("XDG_DATA_HOME", ".local/share");
  if (!root) return root;
  return *root + "/" + app_id + "/webview";
}

}  // namespace orv::host
