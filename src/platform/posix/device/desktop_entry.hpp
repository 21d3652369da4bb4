// XDG desktop entry text for the autostart registration.
#pragma once

#include <string>
#include <string_view>

namespace orv::platform {

// The Exec value that runs `executable` with no arguments: the path quoted as
// one argument (", `, $ and \ escaped, % doubled), then escaped as a
// desktop-entry string value (\ doubled, line breaks and tabs as \n \r \t).
std::string desktop_exec_value(std::string_view executable);

// A whole autostart entry for `name` starting `executable`.
std::string autostart_desktop_entry(std::string_view name, std::string_view executable);

// Whether a desktop entry's text has the Exec value `exec` and is not hidden
// or disabled.
bool desktop_entry_runs(std::string_view entry_text, std::string_view exec);

}  // namespace orv::platform
