// Domain to ASCII: UTS #46 processing with the options browsers use for URL
// hosts (CheckBidi, CheckJoiners, nontransitional, no STD3 rules, no DNS
// length checks). An all-ASCII domain is only lower-cased, as browsers do.
// The host parser applies the forbidden-code-point checks to the result.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orv::core {

// `domain` is UTF-8 (already percent-decoded). Nothing on failure.
std::optional<std::string> domain_to_ascii(std::string_view domain);

bool is_forbidden_host_code_point(unsigned char c);
bool is_forbidden_domain_code_point(unsigned char c);

}  // namespace orv::core
