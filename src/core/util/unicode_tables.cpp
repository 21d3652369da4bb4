// Lookups in the generated Unicode tables (binary search over sorted ranges).
#include "core/util/unicode_tables.hpp"

#include <algorithm>

namespace orv::core::unicode {

bool is_white_space(char32_t code_point) {
  const CodePointRange* begin = kWhiteSpaceRanges;
  const CodePointRange* end = kWhiteSpaceRanges + kWhiteSpaceRangeCount;
  // The first range that ends at or after the code point.
  const CodePointRange* range = std::lower_bound(
      begin, end, code_point,
      [](const CodePointRange& candidate, char32_t value) { return candidate.last < value; });
  // The search proves only that the range ends at or after the code point, so a code point in the
  // gap before that range is turned down here. The end check comes first because a code point past
  // the last range finds no entry to read.
  return range != end && range->first <= code_point;
}

LowerMapping lower_mapping(char32_t code_point) {
  const SpecialLower* special_begin = kSpecialLower;
  const SpecialLower* special_end = kSpecialLower + kSpecialLowerCount;
  // Special mappings are tried before the runs, since a run can give just one code point: U+0130
  // has to come back with length 2.
  const SpecialLower* special = std::lower_bound(
      special_begin, special_end, code_point,
      [](const SpecialLower& candidate, char32_t value) { return candidate.code_point < value; });
  if (special != special_end && special->code_point == code_point) {
    return {special->length, {special->lower[0], special->lower[1], special->lower[2]}};
  }

  const LowerRun* begin = kLowerRuns;
  const LowerRun* end = kLowerRuns + kLowerRunCount;
  const LowerRun* run = std::lower_bound(
      begin, end, code_point,
      [](const LowerRun& candidate, char32_t value) { return candidate.last < value; });
  // Being inside a run is not enough. With first U+0100 and stride 2, U+0102 is at offset 2 and
  // maps, while U+0101 at offset 1 falls through and maps to itself.
  if (run != end && run->first <= code_point && (code_point - run->first) % run->stride == 0) {
    // The delta may be negative, so the sum is made in a signed type that holds both operands.
    const auto lower = static_cast<char32_t>(static_cast<std::int64_t>(code_point) + run->delta);
    return {1, {lower, 0, 0}};
  }
  return {1, {code_point, 0, 0}};
}

const char* tables_unicode_version() { return kTablesUnicodeVersion; }

}  // namespace orv::core::unicode
