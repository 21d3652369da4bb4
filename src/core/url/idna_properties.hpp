// Look-ups of the Unicode properties the IDNA processing needs, in the tables
// generated at build time (idna_tables.hpp).
#pragma once

#include <cstdint>
#include <string>

#include "core/url/idna_tables.hpp"

namespace orv::core::idna {

using idna_tables::BidiClass;
using idna_tables::JoiningType;

// Appends the UTS #46 mapping of `code` (U+FFFD when it is disallowed).
void append_uts46_mapping(char32_t code, std::u32string& out);

std::uint8_t combining_class(char32_t code);
// The canonical decomposition of `code` (one level), or false when it has none.
bool canonical_decomposition(char32_t code, char32_t& first, char32_t& second);
// The primary composite of `first` and `second`, or 0 when they do not compose.
char32_t primary_composite(char32_t first, char32_t second);
BidiClass bidi_class(char32_t code);
JoiningType joining_type(char32_t code);
bool is_combining_mark(char32_t code);

}  // namespace orv::core::idna
