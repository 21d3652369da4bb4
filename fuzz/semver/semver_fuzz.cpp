// Fuzzes version parsing and precedence. The input is one or two versions
// (split at the first line break); precedence must be reflexive and
// antisymmetric.
#include "core/updates/semver.hpp"
#include "support/fuzz_check.hpp"

using orv::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = orv::fuzz::text_of(data, size);
  const std::size_t split = text.find('\n');
  const auto a = orv::core::parse_semver(text.substr(0, split));
  if (!a) return 0;
  check(orv::core::compare_precedence(*a, *a) == 0);
  if (split == std::string_view::npos) return 0;
  const auto b = orv::core::parse_semver(text.substr(split + 1));
  if (!b) return 0;
  const int ab = orv::core::compare_precedence(*a, *b);
  const int ba = orv::core::compare_precedence(*b, *a);
  check((ab < 0) == (ba > 0) && (ab == 0) == (ba == 0));
  return 0;
}
