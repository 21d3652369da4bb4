// The only printer bytes the program builds itself: the ESC/POS test page and
// the cash drawer pulse. Receipt data from the till page is sent unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/printing/print_data.hpp"
#include "core/printing/target.hpp"

namespace orv::core {

inline constexpr int kMinPaperWidth = 24;
inline constexpr int kMaxPaperWidth = 64;
inline constexpr std::size_t kMaxStampCodePoints = 40;

// Width argument clamped to the paper widths a receipt printer can have.
int clamp_paper_width(int width);

// Trimmed text that fits one line of `width` characters: cut to width - 1
// characters and "~" when longer.
std::string fit_to_width(std::string_view text, int width);

// Unicode to one byte per code point: U+0000-U+00FF as that byte, others "?".
std::string to_single_byte(std::string_view utf8);

// Appends the text as single-byte text and a line feed.
void push_line(Bytes& out, std::string_view utf8);

// The stamp with control characters dropped and cut to 40 characters.
std::string clean_stamp(std::string_view stamp);

Bytes build_test_page(const Target& target, int width, std::string_view stamp,
                      std::string_view version);

// ESC p m 25 250 for connector 0 (pin 2) or 1 (pin 5).
Bytes drawer_pulse(std::uint8_t connector);

}  // namespace orv::core
