// UTF-8 and UTF-16 handling, White_Space trimming, lower-casing and the debug
// quoting of log lines. Invalid UTF-8 is read as the Unicode Standard
// recommends (one replacement per maximal subpart of a well-formed sequence),
// the same rule browsers follow, so a text converts the same way everywhere.
#include "core/util/text.hpp"

#include <array>
#include <cstdint>

#include "core/util/unicode_tables.hpp"

namespace orv::core {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// One unit read from a UTF-8 text: a well-formed code point, or the bytes of
// a maximal subpart that is not one (at least one byte).
struct Utf8Unit {
  char32_t code_point;  // kReplacement when not valid
  std::size_t length;
  bool valid;
};

// The range the second byte of a sequence must fall in, by lead byte; the
// later continuation bytes are always 0x80..0xBF.
bool second_byte_ok(unsigned char lead, unsigned char byte) {
  switch (lead) {
    case 0xE0: return byte >= 0xA0 && byte <= 0xBF;  // no overlong forms
    case 0xED: return byte >= 0x80 && byte <= 0x9F;  // no surrogates
    case 0xF0: return byte >= 0x90 && byte <= 0xBF;  // no overlong forms
    case 0xF4: return byte >= 0x80 && byte <= 0x8F;  // nothing above U+10FFFF
    default: return byte >= 0x80 && byte <= 0xBF;
  }
}

Utf8Unit read_utf8(std::string_view text, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) {
    return {lead, 1, true};
  }
  std::size_t needed = 0;
  char32_t value = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    value = lead & 0x07;
  } else {
    return {kReplacement, 1, false};  // 0x80..0xC1, 0xF5..0xFF never start one
  }
  std::size_t length = 1;
  while (length <= needed) {
    if (pos + length >= text.size()) {
      return {kReplacement, length, false};
    }
    const auto byte = static_cast<unsigned char>(text[pos + length]);
    const bool ok = length == 1 ? second_byte_ok(lead, byte) : (byte >= 0x80 && byte <= 0xBF);
    if (!ok) {
      return {kReplacement, length, false};
    }
    value = (value << 6) | (byte & 0x3F);
    ++length;
  }
  return {value, length, true};
}

void append_utf8(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

bool is_surrogate(char32_t code_point) { return code_point >= 0xD800 && code_point <= 0xDFFF; }

void append_hex(std::string& out, std::uint32_t value, bool pad_to_two) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::array<char, 8> digits{};
  std::size_t count = 0;
  do {
    digits[count++] = kDigits[value & 0xF];
    value >>= 4;
  } while (value != 0);
  if (pad_to_two && count < 2) {
    digits[count++] = '0';
  }
  while (count > 0) {
    out.push_back(digits[--count]);
  }
}

// Characters a log line must not hold as they are: C0 and C1 controls, DEL,
// and the two Unicode line and paragraph separators.
bool needs_unicode_escape(char32_t code_point) {
  return code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F) || code_point == 0x2028 ||
         code_point == 0x2029;
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string trim_white_space(std::string_view utf8) {
  // Only the ends are read, so a long text (print data) costs no more than
  // its surrounding white space.
  std::size_t begin = 0;
  while (begin < utf8.size()) {
    const Utf8Unit unit = read_utf8(utf8, begin);
    if (!unit.valid || !unicode::is_white_space(unit.code_point)) {
      break;
    }
    begin += unit.length;
  }
  std::size_t end = utf8.size();
  while (end > begin) {
    // A byte that is not a continuation byte (0x80..0xBF) always starts a
    // unit when the text is read forwards, so the last unit starts at the
    // nearest such byte, at most three bytes back.
    std::size_t start = end - 1;
    while (start > begin && end - start < 4 &&
           (static_cast<unsigned char>(utf8[start]) & 0xC0) == 0x80) {
      --start;
    }
    const Utf8Unit unit = read_utf8(utf8, start);
    if (!unit.valid || start + unit.length != end || !unicode::is_white_space(unit.code_point)) {
      break;
    }
    end = start;
  }
  return std::string(utf8.substr(begin, end - begin));
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         equals_ignoring_ascii_case(text.substr(0, prefix.size()), prefix);
}

std::string to_lower_full(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    const auto byte = static_cast<unsigned char>(utf8[pos]);
    if (byte < 0x80) {
      out.push_back(ascii_lower(static_cast<char>(byte)));
      ++pos;
      continue;
    }
    const Utf8Unit unit = read_utf8(utf8, pos);
    if (!unit.valid) {
      // Bytes that are not UTF-8 stay as they are, so two different texts
      // never become one.
      out.append(utf8.substr(pos, unit.length));
    } else {
      const unicode::LowerMapping lower = unicode::lower_mapping(unit.code_point);
      for (std::size_t i = 0; i < lower.length; ++i) {
        append_utf8(out, lower.code_points[i]);
      }
    }
    pos += unit.length;
  }
  return out;
}

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t pos = 0; pos < bytes.size();) {
    const Utf8Unit unit = read_utf8(bytes, pos);
    if (!unit.valid) {
      return false;
    }
    pos += unit.length;
  }
  return true;
}

std::u16string utf8_to_utf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    const Utf8Unit unit = read_utf8(utf8, pos);
    const char32_t code_point = unit.code_point;  // kReplacement when invalid
    if (code_point >= 0x10000) {
      const char32_t offset = code_point - 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (offset >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (offset & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(code_point));
    }
    pos += unit.length;
  }
  return out;
}

std::string utf16_to_utf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t pos = 0; pos < utf16.size(); ++pos) {
    const char32_t unit = utf16[pos];
    if (unit >= 0xD800 && unit <= 0xDBFF && pos + 1 < utf16.size()) {
      const char32_t next = utf16[pos + 1];
      if (next >= 0xDC00 && next <= 0xDFFF) {
        append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
        ++pos;
        continue;
      }
    }
    append_utf8(out, is_surrogate(unit) ? kReplacement : unit);
  }
  return out;
}

std::optional<std::string> strict_utf16_to_utf8(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) {
        return std::nullopt;
      }
      ++i;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      return std::nullopt;
    }
  }
  return utf16_to_utf8(text);
}

std::size_t code_point_count(std::string_view utf8) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const Utf8Unit unit = read_utf8(utf8, pos);
    // A byte that is not part of a well-formed sequence counts on its own.
    const std::size_t step = unit.valid ? unit.length : 1;
    pos += step;
    ++count;
  }
  return count;
}

std::string truncate_code_points(std::string_view utf8, std::size_t max_code_points) {
  std::size_t pos = 0;
  for (std::size_t taken = 0; taken < max_code_points && pos < utf8.size(); ++taken) {
    const Utf8Unit unit = read_utf8(utf8, pos);
    pos += unit.valid ? unit.length : 1;
  }
  return std::string(utf8.substr(0, pos));
}

std::string debug_string(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Unit unit = read_utf8(text, pos);
    if (!unit.valid) {
      for (std::size_t i = 0; i < unit.length; ++i) {
        out += "\\x";
        append_hex(out, static_cast<unsigned char>(text[pos + i]), true);
      }
      pos += unit.length;
      continue;
    }
    const char32_t code_point = unit.code_point;
    switch (code_point) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (needs_unicode_escape(code_point)) {
          out += "\\u{";
          append_hex(out, static_cast<std::uint32_t>(code_point), false);
          out.push_back('}');
        } else {
          out.append(text.substr(pos, unit.length));
        }
    }
    pos += unit.length;
  }
  out.push_back('"');
  return out;
}

std::string debug_quote(std::optional<std::string_view> text) {
  if (!text) {
    return "None";
  }
  return "Some(" + debug_string(*text) + ")";
}

std::string registry_text(const char16_t* units, std::size_t length) {
  std::u16string_view text(units, length);
  if (const auto nul = text.find(u'\0'); nul != std::u16string_view::npos) text = text.substr(0, nul);
  return trim_white_space(utf16_to_utf8(text));
}

}  // namespace orv::core
