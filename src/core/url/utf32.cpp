/*
 * Converts between UTF-8 and code points by way of UTF-16, leaving the UTF-8 work to the text
 * helpers and handling only surrogate pairs here.
 */
#include "core/url/utf32.hpp"

#include "core/util/text.hpp"

namespace orv::core::idna {

std::optional<std::u32string> from_utf8(std::string_view text) {
  // Validating first means the loop below meets surrogates only in proper pairs.
  if (!is_valid_utf8(text)) return std::nullopt;
  const std::u16string units = utf8_to_utf16(text);
  std::u32string out;
  out.reserve(units.size());
  for (std::size_t at = 0; at < units.size(); ++at) {
    const char16_t unit = units[at];
    // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200, which is U+1F600.
    if (unit >= 0xD800 && unit < 0xDC00 && at + 1 < units.size()) {
      out.push_back(0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                    (static_cast<char32_t>(units[++at]) - 0xDC00));
    } else {
      out.push_back(unit);
    }
  }
  return out;
}

std::string to_utf8(std::u32string_view text) {
  std::u16string units;
  units.reserve(text.size());
  for (char32_t code : text) {
    // The reverse split: U+1F600 less 0x10000 is 0xF600, whose upper bits give D83D and lower ten
    // DE00.
    if (code >= 0x10000) {
      units.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(code));
    }
  }
  return utf16_to_utf8(units);
}

}  // namespace orv::core::idna
