// The readable name of the running OS: on Windows built from three values of
// the registry key SOFTWARE\Microsoft\Windows NT\CurrentVersion, elsewhere the
// name the system gives itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/device/device_facts.hpp"

namespace orv::core {

// The build number: the trimmed text as an unsigned 32-bit decimal number,
// with an optional leading "+" and nothing else.
std::optional<std::uint32_t> parse_build_number(std::string_view text);

// "Windows 11" from build 22000 on, else "Windows 10"; then the edition, the
// display version and " (build {build})" for a build other than 0.
std::string os_name(const platform::WindowsVersionValues& values);

// The readable name from what the OS says about itself.
std::string os_display_name(const platform::OsFacts& facts);
// The same, for the running OS.
std::string os_display_name();

}  // namespace orv::core
