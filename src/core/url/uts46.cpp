#include "core/url/uts46.hpp"

#include "core/url/idna_label_rules.hpp"
#include "core/url/idna_properties.hpp"
#include "core/url/punycode.hpp"
#include "core/url/unicode_nfc.hpp"
#include "core/url/utf32.hpp"

namespace orv::core::idna {
namespace {

constexpr char32_t kReplacement = U'\uFFFD';
constexpr std::u32string_view kAcePrefix = U"xn--";

bool is_ascii(const std::u32string& text) {
  for (char32_t code : text) {
    if (code >= 0x80) return false;
  }
  return true;
}

// Maps every code point and normalizes the result to NFC.
std::u32string map_and_normalize(const std::u32string& text) {
  std::u32string mapped;
  mapped.reserve(text.size());
  for (char32_t code : text) append_uts46_mapping(code, mapped);
  return to_nfc(mapped);
}

// Validates one label of the mapped domain and gives its ASCII form, or
// nothing on an error that fails the domain.
std::optional<std::string> label_to_ascii(const std::u32string& label, BidiState& bidi) {
  std::u32string text = label;
  const bool was_punycode = label.compare(0, kAcePrefix.size(), kAcePrefix) == 0;
  if (was_punycode) {
    auto decoded = punycode_decode(std::u32string_view(label).substr(kAcePrefix.size()));
    // A decoded label must hold something beyond ASCII (or it would not
    // need Punycode) and be what mapping would leave unchanged.
    if (!decoded || is_ascii(*decoded) || map_and_normalize(*decoded) != *decoded) {
      return std::nullopt;
    }
    text = std::move(*decoded);
  }
  if (text.empty()) return std::string();  // an empty label is no error here
  for (char32_t code : text) {
    // U+FFFD marks a disallowed character; a dot can only come from Punycode.
    if (code == kReplacement || code == U'.') return std::nullopt;
  }
  if (is_combining_mark(text.front())) return std::nullopt;
  check_label_bidi(text, bidi);
  if (!joiners_allowed(text)) return std::nullopt;

  if (was_punycode) return to_utf8(label);  // already ASCII
  if (is_ascii(text)) return to_utf8(text);
  auto encoded = punycode_encode(text);
  if (!encoded) return std::nullopt;
  return "xn--" + *encoded;
}

}  // namespace

std::optional<std::string> uts46_to_ascii(std::string_view domain) {
  const auto decoded = from_utf8(domain);
  if (!decoded) return std::nullopt;
  const std::u32string mapped = map_and_normalize(*decoded);

  std::string out;
  BidiState bidi;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = mapped.find(U'.', start);
    const std::size_t end = dot == std::u32string::npos ? mapped.size() : dot;
    auto label = label_to_ascii(mapped.substr(start, end - start), bidi);
    if (!label) return std::nullopt;
    out += *label;
    if (dot == std::u32string::npos) break;
    out.push_back('.');
    start = dot + 1;
  }
  if (bidi.has_rtl_label && !bidi.all_labels_pass) return std::nullopt;
  if (out.empty()) return std::nullopt;
  return out;
}

}  // namespace orv::core::idna
