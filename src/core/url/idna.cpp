#include "core/url/idna.hpp"

#include "core/url/uts46.hpp"

namespace orv::core {
namespace {

bool is_ascii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Entries of newer UTS #46 mapping tables (Unicode 15.1 and 16.0) that the
// generated table (from ICU 72 data, Unicode 15.0) still rejects. Browsers
// follow the newer table, so these are applied before the UTS #46 processing.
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

std::optional<std::string> domain_to_ascii(std::string_view domain) {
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
  return idna::uts46_to_ascii(apply_newer_mappings(domain));
}

}  // namespace orv::core
