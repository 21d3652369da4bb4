// Reading the name of a Linux system from its os-release file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orv::platform {

// The value of PRETTY_NAME (or, without it, NAME followed by VERSION when
// present) in the text of an os-release file, unquoted as the file's shell-like
// syntax says; nothing when neither is there or the value is empty.
std::optional<std::string> name_from_os_release(std::string_view text);

}  // namespace orv::platform
