// Conversions between UTF-8 and code points for the IDNA processing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orv::core::idna {

// Nothing when `text` is not well-formed UTF-8 (overlong forms, surrogates
// and values beyond U+10FFFF included).
std::optional<std::u32string> from_utf8(std::string_view text);

// `text` holds only Unicode scalar values.
std::string to_utf8(std::u32string_view text);

}  // namespace orv::core::idna
