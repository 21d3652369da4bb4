// The computer's name as the till shows it and logs it at start.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orv::core {

inline constexpr std::string_view kUnknownDeviceName = "This computer";

// Reads one environment variable: its UTF-8 text, or nothing when it is not
// set or not valid Unicode.
using EnvironmentReader = std::function<std::optional<std::string>(std::string_view name)>;

// The system's own host name, where the OS keeps one apart from the
// environment; nothing when it has none or cannot say.
using HostNameReader = std::function<std::optional<std::string>()>;

// COMPUTERNAME, else HOSTNAME, else the system's host name (each used exactly
// as read, provided it is valid UTF-8 and not empty or white space only), else
// "This computer". Linux shells rarely export HOSTNAME, so there the system's
// host name is what names the till.
std::string device_name(const EnvironmentReader& read_environment,
                        const HostNameReader& read_host_name = {});

}  // namespace orv::core
