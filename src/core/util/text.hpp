// Unicode text helpers shared by every OS build. White_Space and lower-case
// tables are generated at build time from the Unicode data files, so the
// Windows build needs no ICU.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orv::core {

// Removes Unicode White_Space characters from both ends of a UTF-8 text.
// Bytes that are not UTF-8 are kept (they are not white space).
std::string trim_white_space(std::string_view utf8);

// Full Unicode lower-case mapping (SpecialCasing included, context-free:
// capital sigma always becomes U+03C3, U+0130 becomes "i" + U+0307).
// Bytes that are not UTF-8 are copied unchanged.
std::string to_lower_full(std::string_view utf8);

// Equal when only the case of ASCII letters differs: for protocol names and
// the like (header names, schemes, percent-escapes), never for user text.
// Other bytes, those of UTF-8 sequences included, must match exactly.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);
bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view prefix);

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates
// or code points above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// Conversions; invalid input becomes U+FFFD: one for each maximal subpart of
// an ill-formed UTF-8 sequence (as the Unicode Standard and browsers do it),
// one for each unpaired UTF-16 surrogate.
std::u16string utf8_to_utf16(std::string_view utf8);
std::string utf16_to_utf8(std::u16string_view utf16);

// UTF-16 that holds no unpaired surrogate, converted; nullopt otherwise, for
// names that must be shown and used exactly as the system holds them.
std::optional<std::string> strict_utf16_to_utf8(std::u16string_view utf16);

// Number of code points in a UTF-8 text (invalid bytes count one each).
std::size_t code_point_count(std::string_view utf8);

// The first `max_code_points` code points of a UTF-8 text, counted as
// code_point_count counts them; never splits a well-formed sequence.
std::string truncate_code_points(std::string_view utf8, std::size_t max_code_points);

// A text between quotation marks as log lines show it: a quotation mark or
// backslash escaped with a backslash; line break, carriage return and tab as
// \n, \r and \t; other control characters (and U+2028, U+2029) as \u{hex};
// bytes that are not UTF-8 as \xhh.
std::string debug_string(std::string_view text);

// The quoted debug form used in log lines: Some("...") with debug_string's
// escapes, or None.
std::string debug_quote(std::optional<std::string_view> text);

// A registry string as read into a buffer: the UTF-16 text up to its first
// NUL (or all `length` units when there is none), converted to UTF-8 with an
// unpaired surrogate becoming U+FFFD, surrounding white space removed.
std::string registry_text(const char16_t* units, std::size_t length);

}  // namespace orv::core
