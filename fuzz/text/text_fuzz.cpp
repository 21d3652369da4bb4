// Fuzzes the Unicode text helpers on any bytes: trimming is idempotent,
// UTF-8 survives the trip through UTF-16, truncation never gives more code
// points than asked, and a debug string is one line.
#include "core/util/text.hpp"
#include "support/fuzz_check.hpp"

using orv::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = orv::fuzz::text_of(data, size);
  const std::string trimmed = orv::core::trim_white_space(text);
  check(orv::core::trim_white_space(trimmed) == trimmed);
  check(trimmed.size() <= text.size());

  const std::string lower = orv::core::to_lower_full(text);
  check(orv::core::is_valid_utf8(lower) == orv::core::is_valid_utf8(text));

  const std::string back = orv::core::utf16_to_utf8(orv::core::utf8_to_utf16(text));
  check(orv::core::is_valid_utf8(back));
  if (orv::core::is_valid_utf8(text)) check(back == text);

  const std::size_t count = orv::core::code_point_count(text);
  for (const std::size_t limit : {std::size_t{0}, std::size_t{1}, count / 2, count}) {
    const std::string cut = orv::core::truncate_code_points(text, limit);
    check(orv::core::code_point_count(cut) <= limit);
    check(text.substr(0, cut.size()) == cut);
  }

  const std::string quoted = orv::core::debug_string(text);
  check(quoted.find('\n') == std::string::npos && quoted.find('\r') == std::string::npos);
  return 0;
}
