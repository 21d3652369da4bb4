// Punycode (RFC 3492), the encoding of a Unicode label in "xn--" labels.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orv::core::idna {

// Encodes `label`. Nothing for a label of more than 1000 UTF-16 units.
std::optional<std::string> punycode_encode(const std::u32string& label);

// Decodes the label text after "xn--". Nothing for input that is not Punycode,
// longer than 2000 characters, or that decodes to a surrogate or a value
// beyond U+10FFFF.
std::optional<std::u32string> punycode_decode(std::u32string_view encoded);

}  // namespace orv::core::idna
