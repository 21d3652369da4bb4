// The readable Windows name, built from three values of the registry key
// SOFTWARE\Microsoft\Windows NT\CurrentVersion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orv::core {

// The three registry values as read; nothing for a value that is absent.
struct WindowsVersionValues {
  std::optional<std::string> current_build;
  std::optional<std::string> edition_id;
  std::optional<std::string> display_version;
};

// The build number: the trimmed text as an unsigned 32-bit decimal number,
// with an optional leading "+" and nothing else.
std::optional<std::uint32_t> parse_build_number(std::string_view text);

// "Windows 11" from build 22000 on, else "Windows 10"; then the edition, the
// display version and " (build {build})" for a build other than 0.
std::string os_name(const WindowsVersionValues& values);

// A registry string as read into a buffer: the UTF-16 text up to its first
// NUL (or all `length` units when there is none), converted to UTF-8 with an
// unpaired surrogate becoming U+FFFD, surrounding white space removed.
std::string registry_text(const char16_t* units, std::size_t length);

}  // namespace orv::core
