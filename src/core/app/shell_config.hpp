// ShellConfig: what the page shell script is told about the program, written
// into the script as compact JSON in place of __ORV_CONFIG__.
#pragma once

#include <string>
#include <string_view>

#include "core/url/reference_urls.hpp"
#include "core/url/url.hpp"

namespace orv::core {

struct ShellConfig {
  std::string local_origin;  // scheme "://" host, ":" port only when written
  std::string origin;        // the site origin
  std::string platform;      // "windows" or "linux", as the OS layer says
  std::string version;       // the application version
};

// The local origin URL as the page script compares it: scheme, "://", the
// host, and ":" with the port only when the URL writes one; no trailing slash.
std::string local_origin_text(const Url& local_origin);

ShellConfig make_shell_config(const ReferenceUrls& urls, std::string platform,
                              std::string version);

// {"localOrigin":…,"origin":…,"platform":…,"version":…}: members in this
// order, no white space, strings escaped as JSON requires.
std::string shell_config_to_json(const ShellConfig& config);
std::string shell_config_json(const ReferenceUrls& urls, std::string platform,
                              std::string version);

// Replaces every __ORV_CONFIG__ in the script with the JSON text.
std::string fill_shell_script(std::string_view script, std::string_view config_json);

inline constexpr std::string_view kShellConfigPlaceholder = "__ORV_CONFIG__";

}  // namespace orv::core
