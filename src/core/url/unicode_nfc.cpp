/*
 * Brings text into Unicode normalization form C in three passes over one buffer: full
 * decomposition, sorting of combining marks, then recomposition in place. The order matters,
 * because compose decides what is blocked by comparing neighbouring classes and so relies on
 * sorted marks. Hangul is computed, while other characters go through lookups by code point.
 */
#include "core/url/unicode_nfc.hpp"

#include <algorithm>

#include "core/url/idna_properties.hpp"

namespace orv::core::idna {
namespace {

// Hangul syllables decompose and compose by arithmetic, not by table.
constexpr char32_t kSBase = 0xAC00, kLBase = 0x1100, kVBase = 0x1161, kTBase = 0x11A7;
constexpr char32_t kLCount = 19, kVCount = 21, kTCount = 28;
constexpr char32_t kNCount = kVCount * kTCount, kSCount = kLCount * kNCount;

// For U+D55C the index is 10588, which gives U+1112, U+1161 and U+11AB. A remainder of 0 modulo
// kTCount means there is no trailing consonant.
void decompose(char32_t code, std::u32string& out) {
  if (code >= kSBase && code < kSBase + kSCount) {
    const char32_t index = code - kSBase;
    out.push_back(kLBase + index / kNCount);
    out.push_back(kVBase + (index % kNCount) / kTCount);
    if (index % kTCount != 0) out.push_back(kTBase + index % kTCount);
    return;
  }
  char32_t first = 0;
  char32_t second = 0;
  if (!canonical_decomposition(code, first, second)) {
    out.push_back(code);
    return;
  }
  // The parts may decompose further: U+1EA5 gives U+00E2 and U+0301, and U+00E2 in turn gives "a"
  // and U+0302. A zero second marks a mapping to a single character.
  decompose(first, out);
  if (second != 0) decompose(second, out);
}

// Sorts each run of non-starters by combining class, keeping the order of
// equal classes.
void order_canonically(std::u32string& text) {
  std::size_t at = 0;
  while (at < text.size()) {
    if (combining_class(text[at]) == 0) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && combining_class(text[end]) != 0) ++end;
    // The sort must be stable, since the order of marks with equal classes is significant.
    std::stable_sort(text.begin() + static_cast<std::ptrdiff_t>(at),
                     text.begin() + static_cast<std::ptrdiff_t>(end),
                     [](char32_t a, char32_t b) { return combining_class(a) < combining_class(b); });
    at = end;
  }
}

char32_t compose_pair(char32_t first, char32_t second) {
  if (first >= kLBase && first < kLBase + kLCount && second >= kVBase && second < kVBase + kVCount) {
    return kSBase + ((first - kLBase) * kVCount + (second - kVBase)) * kTCount;
  }
  // Only a syllable without a trailing consonant can take one. kTBase itself is excluded because
  // it stands for no trailing consonant.
  if (first >= kSBase && first < kSBase + kSCount && (first - kSBase) % kTCount == 0 &&
      second > kTBase && second < kTBase + kTCount) {
    return first + (second - kTBase);
  }
  return primary_composite(first, second);
}

void compose(std::u32string& text) {
  if (text.empty()) return;
  std::size_t starter = 0;
  bool have_starter = combining_class(text[0]) == 0;
  std::size_t write = 1;
  // 256 is above every combining class, so leading marks count as blocked until a starter appears.
  int last_class = have_starter ? 0 : 256;
  for (std::size_t read = 1; read < text.size(); ++read) {
    const char32_t code = text[read];
    const int cls = combining_class(code);
    // A character joins the last starter unless a character between them
    // blocks it (one of the same or a higher class, or a starter).
    const bool blocked = last_class != 0 ? last_class >= cls : write != starter + 1;
    if (have_starter && !blocked) {
      const char32_t composite = compose_pair(text[starter], code);
      if (composite != 0) {
        // last_class stays as it was, because an absorbed character no longer stands in the way of
        // later ones. With "a", U+0327, U+0301, the cedilla is kept and the acute, of higher
        // class, still joins the "a".
        text[starter] = composite;
        continue;
      }
    }
    if (cls == 0) {
      starter = write;
      have_starter = true;
    }
    last_class = cls;
    // write never passes read, so no unread character is overwritten.
    text[write++] = code;
  }
  text.resize(write);
}

}  // namespace

std::u32string to_nfc(const std::u32string& text) {
  std::u32string out;
  out.reserve(text.size());
  for (char32_t code : text) decompose(code, out);
  order_canonically(out);
  compose(out);
  return out;
}

}  // namespace orv::core::idna
