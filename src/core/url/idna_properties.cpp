/*
 * Answers questions about a code point by binary search in the generated tables. Properties stored
 * as ranges go through find_range, and each look-up supplies its own default for a code point that
 * no range holds. Decompositions and compositions are exact matches and use lower_bound with a
 * check of the entry found. The functions keep no state, and their answers depend on the tables
 * being sorted by the keys searched here.
 */
#include "core/url/idna_properties.hpp"

#include <algorithm>

namespace orv::core::idna {
namespace {

namespace tables = idna_tables;

// The range of a first/last table that holds `code`, or nullptr.
template <typename Range>
const Range* find_range(const Range* begin, std::size_t size, char32_t code) {
  const Range* end = begin + size;
  // Finds the first range that starts after `code`; the one before it is the only one that can
  // hold it. With ranges 10..20 and 30..40, code 25 finds 30..40, steps back to 10..20 and fails
  // the `last` test.
  const Range* it = std::upper_bound(begin, end, code,
                                     [](char32_t c, const Range& r) { return c < r.first; });
  // `code` lies before the first range, or the table is empty; stepping back would leave the
  // array.
  if (it == begin) return nullptr;
  --it;
  return code <= it->last ? it : nullptr;
}

}  // namespace

void append_uts46_mapping(char32_t code, std::u32string& out) {
  const auto* range = find_range(tables::kMappings, tables::kMappings_size, code);
  if (range == nullptr) {  // the tables cover every code point; stay safe anyway
    out.push_back(U'\uFFFD');
  } else if (range->identity) {
    out.push_back(code);
  } else {
    // A length of 0 appends nothing, which is how a code point can be dropped by its mapping.
    out.append(tables::kMappingPool + range->offset, range->length);
  }
}

std::uint8_t combining_class(char32_t code) {
  const auto* range = find_range(tables::kCombiningClasses, tables::kCombiningClasses_size, code);
  // A code point outside the table has class 0.
  return range != nullptr ? range->combining_class : 0;
}

bool canonical_decomposition(char32_t code, char32_t& first, char32_t& second) {
  const auto* end = tables::kDecompositions + tables::kDecompositions_size;
  const auto* it = std::lower_bound(tables::kDecompositions, end, code,
                                    [](const tables::Decomposition& d, char32_t c) { return d.code < c; });
  // lower_bound gives the first entry not below `code`, so it may be a different one. On false,
  // `first` and `second` are left as they were.
  if (it == end || it->code != code) return false;
  first = it->first;
  second = it->second;
  return true;
}

// The pair is the key: the table must be sorted by `first`, then by `second`, to match this
// comparison. U+0000 is not a result of composition, so 0 can stand for "none".
char32_t primary_composite(char32_t first, char32_t second) {
  const auto* end = tables::kCompositions + tables::kCompositions_size;
  const auto* it = std::lower_bound(
      tables::kCompositions, end, std::pair{first, second},
      [](const tables::Composition& c, const std::pair<char32_t, char32_t>& key) {
        return c.first != key.first ? c.first < key.first : c.second < key.second;
      });
  if (it == end || it->first != first || it->second != second) return 0;
  return it->composite;
}

BidiClass bidi_class(char32_t code) {
  const auto* range = find_range(tables::kBidiClasses, tables::kBidiClasses_size, code);
  return range != nullptr ? range->bidi_class : BidiClass::L;
}

JoiningType joining_type(char32_t code) {
  const auto* range = find_range(tables::kJoiningTypes, tables::kJoiningTypes_size, code);
  return range != nullptr ? range->joining_type : JoiningType::U;
}

bool is_combining_mark(char32_t code) {
  return find_range(tables::kCombiningMarks, tables::kCombiningMarks_size, code) != nullptr;
}

}  // namespace orv::core::idna
