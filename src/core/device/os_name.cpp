/*
 * Builds a readable OS name, from registry values when the facts hold them and otherwise from the
 * system's own name. Values that are missing or blank are left out of the text.
 */
#include "core/device/os_name.hpp"

#include "core/util/text.hpp"

namespace orv::core {

std::optional<std::uint32_t> parse_build_number(std::string_view text) {
  const std::string trimmed = trim_white_space(text);
  std::string_view digits = trimmed;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint64_t number = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after each digit, so the 64-bit sum cannot overflow: 4294967295 passes and
    // 4294967296 is refused.
    if (number > UINT32_MAX) return std::nullopt;
  }
  return static_cast<std::uint32_t>(number);
}

std::string os_name(const platform::WindowsVersionValues& values) {
  std::optional<std::uint32_t> build;
  if (values.current_build) build = parse_build_number(*values.current_build);

  // Build 22631 gives "Windows 11"; 19045 gives "Windows 10", as does a build that is missing or
  // does not parse.
  std::string name = build && *build >= 22000 ? "Windows 11" : "Windows 10";
  for (const auto* part : {&values.edition_id, &values.display_version}) {
    if (!*part) continue;
    const std::string text = trim_white_space(**part);
    if (text.empty()) continue;
    name += ' ';
    name += text;
  }
  if (build && *build != 0) name += " (build " + std::to_string(*build) + ")";
  return name;
}

std::string os_display_name(const platform::OsFacts& facts) {
  return facts.windows ? os_name(*facts.windows) : facts.name;
}

std::string os_display_name() { return os_display_name(platform::os_facts()); }

}  // namespace orv::core
