// Code point properties that the text helpers need, looked up in tables that
// scripts/gen_unicode_tables.py generates at build time from the Unicode data
// files (PropList.txt, UnicodeData.txt, SpecialCasing.txt). Every OS build
// uses the same tables, so no Unicode library is needed at run time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orv::core::unicode {

// Code points first..last, both included.
struct CodePointRange {
  char32_t first;
  char32_t last;
};

// Simple lower-case mappings grouped into runs: every code point
// first + k * stride up to last maps to itself plus delta; the code points
// between them map to themselves.
struct LowerRun {
  char32_t first;
  char32_t last;
  std::uint8_t stride;
  std::int32_t delta;
};

// A full lower-case mapping that is not one code point to one code point
// (U+0130 becomes "i" and a combining dot above).
struct SpecialLower {
  char32_t code_point;
  std::uint8_t length;
  char32_t lower[3];
};

// The generated tables, each sorted by code point.
extern const char kTablesUnicodeVersion[];
extern const CodePointRange kWhiteSpaceRanges[];
extern const std::size_t kWhiteSpaceRangeCount;
extern const LowerRun kLowerRuns[];
extern const std::size_t kLowerRunCount;
extern const SpecialLower kSpecialLower[];
extern const std::size_t kSpecialLowerCount;

// Up to three code points: the full lower-case mapping of one code point.
struct LowerMapping {
  std::uint8_t length;
  char32_t code_points[3];
};

// True for code points with the White_Space property.
bool is_white_space(char32_t code_point);

// The context-free full lower-case mapping (the code point itself when it
// has none).
LowerMapping lower_mapping(char32_t code_point);

// The Unicode version the tables were generated from, such as "15.0.0".
const char* tables_unicode_version();

}  // namespace orv::core::unicode
