// UTS #46 ToASCII with the options browsers use for URL hosts: CheckBidi and
// CheckJoiners on, nontransitional processing, UseSTD3ASCIIRules off, and
// neither CheckHyphens nor VerifyDnsLength (so empty labels, long labels and
// hyphens anywhere are fine).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orv::core::idna {

// `domain` is UTF-8. Nothing when processing records an error or the result
// is empty; text that is not UTF-8 fails like a disallowed character.
std::optional<std::string> uts46_to_ascii(std::string_view domain);

}  // namespace orv::core::idna
