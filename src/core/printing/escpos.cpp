/*
 * Builds ESC/POS byte sequences in memory and leaves sending them to the caller. Text comes in as
 * UTF-8 and goes through one decoder, next_code_point, which both the stamp cleaning and the
 * single-byte conversion use. The test page clamps its width first, because fitting, ruler and
 * padding depend on it, then appends commands and lines in print order, since each command changes
 * how the text after it prints.
 */
#include "core/printing/escpos.hpp"

#include <initializer_list>

#include "core/util/text.hpp"
#include "orv_build_settings.hpp"

namespace orv::core {
namespace {

constexpr std::uint8_t ESC = 0x1B;
constexpr std::uint8_t GS = 0x1D;
constexpr std::uint8_t LF = 0x0A;

void push(Bytes& out, std::initializer_list<std::uint8_t> bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// Decodes one code point from UTF-8 at `pos`, advancing it. Invalid bytes
// come back as U+FFFD, one byte each, matching code_point_count.
char32_t next_code_point(std::string_view s, std::size_t& pos) {
  // The caller must make sure that pos is inside the text; both loops here test that before each
  // call.
  const auto lead = static_cast<unsigned char>(s[pos]);
  std::size_t length = 0;
  char32_t cp = 0;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    cp = lead & 0x07;
  } else {
    ++pos;
    return 0xFFFD;
  }
  if (pos + length > s.size()) {
    ++pos;
    return 0xFFFD;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const auto c = static_cast<unsigned char>(s[pos + i]);
    if ((c & 0xC0) != 0x80) {
      // Skips the lead byte only, so the byte that broke the sequence is decoded afresh: C3 41
      // gives U+FFFD, then "A".
      ++pos;
      return 0xFFFD;
    }
    // Each continuation byte adds six bits: C2 A3 starts as 0x02, and (0x02 << 6) | 0x23 is
    // U+00A3.
    cp = (cp << 6) | (c & 0x3F);
  }
  pos += length;
  return cp;
}

std::string encode_utf8(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

}  // namespace

int clamp_paper_width(int width) {
  if (width < kMinPaperWidth) return kMinPaperWidth;
  if (width > kMaxPaperWidth) return kMaxPaperWidth;
  return width;
}

std::string fit_to_width(std::string_view text, int width) {
  const std::string trimmed = trim_white_space(text);
  // At least 1, so that limit - 1 below cannot wrap around. With width 24, a 30-character text
  // becomes 23 characters and "~".
  const auto limit = static_cast<std::size_t>(width < 1 ? 1 : width);
  if (code_point_count(trimmed) <= limit) return trimmed;
  return truncate_code_points(trimmed, limit - 1) + "~";
}

std::string to_single_byte(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const char32_t cp = next_code_point(utf8, pos);
    // U+00A3 becomes the byte A3, while U+20AC is above 0xFF and prints as "?".
    out += cp <= 0xFF ? static_cast<char>(cp) : '?';
  }
  return out;
}

void push_line(Bytes& out, std::string_view utf8) {
  const std::string bytes = to_single_byte(utf8);
  out.insert(out.end(), bytes.begin(), bytes.end());
  out.push_back(LF);
}

std::string clean_stamp(std::string_view stamp) {
  std::string kept;
  std::size_t pos = 0;
  std::size_t count = 0;
  while (pos < stamp.size() && count < kMaxStampCodePoints) {
    const char32_t cp = next_code_point(stamp, pos);
    // Dropping ESC, GS and line feeds keeps the stamp from being read as printer commands or
    // breaking its line. Dropped characters do not count towards the limit.
    if (cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F)) continue;
    kept += encode_utf8(cp);
    ++count;
  }
  return kept;
}

Bytes build_test_page(const Target& target, int width_argument, std::string_view stamp,
                      std::string_view version) {
  const int width = clamp_paper_width(width_argument);
  const std::string label = target_label(target);
  const std::string cleaned_stamp = clean_stamp(stamp);

  Bytes out;
  // Clears modes that an earlier job may have left on, so it has to come before the other
  // settings.
  push(out, {ESC, 0x40});        // initialise
  push(out, {ESC, 0x74, 0x10});  // code table 16 (Windows-1252)
  push(out, {ESC, 0x61, 0x01});  // centre
  push(out, {ESC, 0x45, 0x01});  // bold on
  push(out, {GS, 0x21, 0x11});   // double width and height
  // At double width these 10 characters take 20 columns, which fits even the narrowest paper of
  // 24.
  push_line(out, "Test print");
  push(out, {GS, 0x21, 0x00});  // normal size
  push(out, {ESC, 0x45, 0x00});  // bold off
  push_line(out, orv::build::kProductName);
  push(out, {LF});
  push_line(out, fit_to_width(label, width));
  push_line(out, fit_to_width(cleaned_stamp, width));
  push_line(out, "App " + std::string(version));
  push(out, {LF});
  push(out, {ESC, 0x61, 0x00});  // left-align
  push_line(out, "Paper width: " + std::to_string(width) + " characters");
  push_line(out, "The ruler below should fit on");
  push_line(out, "one line without wrapping:");
  std::string ruler;
  // Prints the last digit of each column number, so a ruler for width 24 ends in 4 and a wrapped
  // one shows where the paper ends.
  for (int k = 1; k <= width; ++k) ruler += static_cast<char>('0' + k % 10);
  push_line(out, ruler);
  push_line(out, std::string(static_cast<std::size_t>(width), '-'));
  // The label takes 10 columns and the price 5, so width 24 leaves 9 spaces and the price ends at
  // the right edge.
  const int spaces = width - 15 < 1 ? 1 : width - 15;
  push_line(out, "Pound sign" + std::string(static_cast<std::size_t>(spaces), ' ') +
                     "\u00A3" "1.23");
  push(out, {LF, LF, LF});
  push(out, {GS, 0x56, 0x42, 0x00});  // feed to the cutter and cut partially
  return out;
}

Bytes drawer_pulse(std::uint8_t connector) {
  // Any connector other than 0 selects the second one. The pulse times count in units of 2 ms: 25
  // is 50 ms on, 250 is 500 ms off.
  return Bytes{ESC, 0x70, static_cast<std::uint8_t>(connector == 0 ? 0x00 : 0x01), 0x19, 0xFA};
}

}  // namespace orv::core
