#include "core/url/idna.hpp"

#include <unicode/uidna.h>

#include <vector>

namespace orv::core {
namespace {

// UTS #46 errors that the URL parser does not treat as failures: hyphen
// placement (CheckHyphens is off) and lengths (VerifyDnsLength is off).
constexpr std::uint32_t kIgnoredErrors =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

const UIDNA* uts46() {
  // Opened once; ICU allows concurrent use of one UIDNA object.
  static const UIDNA* const instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* idna = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                                      UIDNA_NONTRANSITIONAL_TO_ASCII |
                                      UIDNA_NONTRANSITIONAL_TO_UNICODE,
                                  &status);
    return U_SUCCESS(status) ? idna : nullptr;
  }();
  return instance;
}

bool is_ascii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Entries of newer UTS #46 mapping tables (Unicode 15.1 and 16.0) that older
// ICU data, such as Debian's ICU 72 with Unicode 15.0, still rejects. Browsers
// follow the newer table, so these are applied before ICU sees the text.
struct NewerMapping {
  std::string_view from;  // one character, UTF-8
  std::string_view to;    // its mapping, UTF-8; empty when it is ignored
};
constexpr NewerMapping kNewerMappings[] = {
    {"\u180E", ""},        // MONGOLIAN VOWEL SEPARATOR: ignored
    {"\u206A", ""},        // the deprecated format characters: ignored
    {"\u206B", ""},
    {"\u206C", ""},
    {"\u206D", ""},
    {"\u206E", ""},
    {"\u206F", ""},
    // Capital letters whose small letters came later: now mapped to them.
    {"\u04C0", "\u04CF"},  // CYRILLIC LETTER PALOCHKA
    {"\u10C7", "\u2D27"},  // GEORGIAN CAPITAL LETTER YN
    {"\u10CD", "\u2D2D"},  // GEORGIAN CAPITAL LETTER AEN
    {"\u2183", "\u2184"},  // ROMAN NUMERAL REVERSED ONE HUNDRED
    // LATIN CAPITAL LETTER SHARP S: its small letter rather than "ss".
    {"\u1E9E", "\u00DF"},
    {"\U0002F868", "\u36FC"},  // CJK COMPATIBILITY IDEOGRAPH-2F868: its unified form
};

std::string apply_newer_mappings(std::string_view domain) {
  std::string out;
  out.reserve(domain.size());
  for (std::size_t at = 0; at < domain.size();) {
    bool mapped = false;
    for (const auto& entry : kNewerMappings) {
      if (domain.substr(at, entry.from.size()) == entry.from) {
        out += entry.to;
        at += entry.from.size();
        mapped = true;
        break;
      }
    }
    if (!mapped) out.push_back(domain[at++]);
  }
  return out;
}

}  // namespace

bool is_forbidden_host_code_point(unsigned char c) {
  switch (c) {
    case 0x00: case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':':
    case '<': case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

bool is_forbidden_domain_code_point(unsigned char c) {
  return is_forbidden_host_code_point(c) || c < 0x20 || c == '%' || c == 0x7F;
}

std::optional<std::string> domain_to_ascii(std::string_view domain_text) {
  std::string_view domain = domain_text;
  // For ASCII input UTS #46 processing with these options amounts to
  // lower-casing; browsers take this shortcut too, so ASCII labels (even
  // "xn--" ones) are not decoded and checked.
  if (is_ascii(domain)) {
    std::string lower(domain);
    for (char& c : lower) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (lower.empty()) return std::nullopt;
    return lower;
  }
  const UIDNA* idna = uts46();
  if (idna == nullptr) return std::nullopt;
  const std::string mapped = apply_newer_mappings(domain);
  domain = mapped;
  std::vector<char> out(domain.size() * 4 + 64);
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    int32_t length = uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()),
                                            out.data(), static_cast<int32_t>(out.size()), &info,
                                            &status);
    if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
      out.resize(static_cast<std::size_t>(length) + 1);
      continue;
    }
    if (U_FAILURE(status)) return std::nullopt;
    if ((info.errors & ~kIgnoredErrors) != 0) return std::nullopt;
    if (length == 0) return std::nullopt;
    return std::string(out.data(), static_cast<std::size_t>(length));
  }
  return std::nullopt;
}

}  // namespace orv::core
