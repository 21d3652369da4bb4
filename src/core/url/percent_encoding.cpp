/*
 * Escapes the bytes that a given part of a URL may not hold, undoes such escapes, and repairs
 * malformed UTF-8. The query, path, userinfo and component predicates are nested, each adding
 * characters to the one before, and in_encode_set picks among them. percent_encode passes each
 * byte to append_percent_encoded, which asks in_encode_set. Decoding takes no set and does not
 * check its result, so the decoded bytes may be invalid UTF-8 until to_valid_utf8 has run over
 * them.
 */
#include "core/url/percent_encoding.hpp"

namespace orv::core {
namespace {

bool in_query_set(unsigned char c) {
  return c < 0x20 || c > 0x7E || c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
}

bool in_path_set(unsigned char c) {
  return in_query_set(c) || c == '?' || c == '^' || c == '`' || c == '{' || c == '}';
}

bool in_userinfo_set(unsigned char c) {
  return in_path_set(c) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' ||
         (c >= '[' && c <= '^') || c == '|';
}

// The range '$' to '&' brings in '%', which the narrower sets leave alone. So "%41" passes through
// path encoding unchanged, while component encoding turns it into "%2541".
bool in_component_set(unsigned char c) {
  return in_userinfo_set(c) || (c >= '$' && c <= '&') || c == '+' || c == ',';
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool in_encode_set(unsigned char c, EncodeSet set) {
  switch (set) {
    case EncodeSet::c0_control:
      return c < 0x20 || c > 0x7E;
    // Not a superset of the query set: it adds '`' but lets '#' through.
    case EncodeSet::fragment:
      return c < 0x20 || c > 0x7E || c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case EncodeSet::query:
      return in_query_set(c);
    case EncodeSet::special_query:
      return in_query_set(c) || c == '\'';
    case EncodeSet::path:
      return in_path_set(c);
    case EncodeSet::userinfo:
      return in_userinfo_set(c);
    case EncodeSet::component:
      return in_component_set(c);
    case EncodeSet::form_urlencoded:
      return in_component_set(c) || c == '!' || (c >= '\'' && c <= ')') || c == '~';
  }
  // Reached only for a value outside the enumerators; the byte is then escaped.
  return true;
}

void append_percent_encoded(std::string& out, unsigned char c, EncodeSet set) {
  if (!in_encode_set(c, set)) {
    out.push_back(static_cast<char>(c));
    return;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  out.push_back('%');
  out.push_back(kHex[c >> 4]);
  out.push_back(kHex[c & 0xF]);
}

std::string percent_encode(std::string_view bytes, EncodeSet set) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) append_percent_encoded(out, static_cast<unsigned char>(c), set);
  return out;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Two characters must follow the '%', so a trailing "%4" is copied as it stands. Decoded bytes
    // are not scanned again: "%2541" gives "%41", not "A".
    if (text[i] == '%' && i + 2 < text.size()) {
      int high = hex_value(text[i + 1]);
      int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// The decoder of the Encoding Standard: each maximal invalid subpart becomes
// one U+FFFD.
std::string to_valid_utf8(std::string_view bytes) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    int needed = 0;
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    // C0 and C1 are not accepted as lead bytes, since they could only begin overlong forms. The
    // narrowed bounds below shut out overlong forms after E0 and F0, surrogates after ED, and
    // values above U+10FFFF after F4.
    if (b >= 0xC2 && b <= 0xDF) {
      needed = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      needed = 2;
      if (b == 0xE0) lower = 0xA0;
      if (b == 0xED) upper = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      needed = 3;
      if (b == 0xF0) lower = 0x90;
      if (b == 0xF4) upper = 0x8F;
    } else {
      out += kReplacement;
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    int seen = 0;
    bool valid = true;
    while (seen < needed) {
      if (j >= bytes.size()) {
        valid = false;
        break;
      }
      auto next = static_cast<unsigned char>(bytes[j]);
      if (next < lower || next > upper) {
        valid = false;
        break;
      }
      // The narrowed range holds only for the first continuation byte.
      lower = 0x80;
      upper = 0xBF;
      ++j;
      ++seen;
    }
    if (valid) {
      out.append(bytes.substr(i, j - i));
    } else {
      out += kReplacement;
    }
    // j rests on the byte that did not fit, which is then read as a new start: E2 82 41 gives one
    // U+FFFD and then "A".
    i = j;
  }
  return out;
}

}  // namespace orv::core
