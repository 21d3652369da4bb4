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

// COMPUTERNAME, else HOSTNAME (each used exactly as read, provided it is valid
// UTF-8 and not empty or white space only), else "This computer".
std::string device_name(const EnvironmentReader& read_environment);

}  // namespace orv::core
