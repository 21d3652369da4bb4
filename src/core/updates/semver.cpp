/*
 * Parses semantic versions and ranks them. The parser walks one position through the three
 * numbers, then an optional pre-release part opened by '-' and an optional build part opened by
 * '+', and refuses whatever is left over. Comparison relies on what parsing has enforced, above
 * all that numeric pre-release identifiers carry no leading zeros, so a SemVer filled in by other
 * means must keep to the same rules.
 */
#include "core/updates/semver.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace orv::core {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}
bool is_numeric(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), is_digit);
}

// Reads one version number at `pos`; leaves `pos` after it.
Result<std::uint64_t> read_number(std::string_view text, std::size_t& pos, std::string_view what) {
  std::size_t start = pos;
  while (pos < text.size() && is_digit(text[pos])) ++pos;
  if (pos == start) {
    if (start >= text.size()) {
      return fail("unexpected end of input while parsing " + std::string(what));
    }
    return fail("unexpected character '" + std::string(1, text[start]) + "' while parsing " +
                std::string(what));
  }
  // A lone "0" passes, while "01" fails.
  if (pos - start > 1 && text[start] == '0') {
    return fail("invalid leading zero in " + std::string(what));
  }
  std::uint64_t value = 0;
  for (std::size_t i = start; i < pos; ++i) {
    auto digit = static_cast<std::uint64_t>(text[i] - '0');
    // Tests before multiplying, since unsigned overflow would wrap silently. With value
    // 1844674407370955161, a next digit of 5 just fits the 64-bit maximum and a 6 is refused.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
      return fail("value of " + std::string(what) + " exceeds the largest number allowed");
    }
    value = value * 10 + digit;
  }
  return value;
}

// Splits a pre-release or build part into identifiers and checks each.
Result<std::vector<std::string>> read_identifiers(std::string_view part, bool pre_release) {
  std::vector<std::string> out;
  std::string_view what = pre_release ? "pre-release identifier" : "build metadata";
  std::size_t start = 0;
  while (true) {
    std::size_t dot = part.find('.', start);
    std::string_view id =
        part.substr(start, dot == std::string_view::npos ? part.npos : dot - start);
    // Catches an empty part as well as stray dots: "1.0.0-", "1.0.0-a..b" and "1.0.0-a." all end
    // here.
    if (id.empty()) return fail("empty identifier segment in " + std::string(what));
    for (char c : id) {
      if (!is_identifier_char(c)) {
        return fail("unexpected character '" + std::string(1, c) + "' in " + std::string(what));
      }
    }
    // Applies to pre-release identifiers made of digits alone, so "-01" fails while "-0a" and the
    // build part "+01" pass.
    if (pre_release && is_numeric(id) && id.size() > 1 && id[0] == '0') {
      return fail("invalid leading zero in pre-release identifier");
    }
    out.emplace_back(id);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return out;
}

// Compares instead of subtracting, because an unsigned difference would wrap when a is smaller.
int compare_numbers(std::uint64_t a, std::uint64_t b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

int compare_identifiers(const std::string& a, const std::string& b) {
  bool a_num = is_numeric(a);
  bool b_num = is_numeric(b);
  if (a_num && b_num) {
    // No leading zeros, so the longer number is the larger one.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    // Digit strings of equal length order as text just as they do as numbers, so identifiers too
    // long for 64 bits still compare correctly.
    int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  if (a_num != b_num) return a_num ? -1 : 1;  // numeric identifiers sort first
  // Plain character order, in which upper-case letters come before lower-case ones: "RC" sorts
  // below "alpha".
  int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

Result<SemVer> parse_semver(std::string_view text) {
  if (text.empty()) return fail(std::string("empty string, expected a semver version"));
  SemVer v;
  std::size_t pos = 0;
  const std::string_view names[3] = {"major version number", "minor version number",
                                     "patch version number"};
  std::uint64_t* fields[3] = {&v.major, &v.minor, &v.patch};
  for (int i = 0; i < 3; ++i) {
    auto n = read_number(text, pos, names[i]);
    if (!n) return fail(n.error());
    *fields[i] = *n;
    if (i < 2) {
      if (pos >= text.size()) {
        return fail("unexpected end of input while parsing " + std::string(names[i + 1]));
      }
      if (text[pos] != '.') {
        return fail("unexpected character '" + std::string(1, text[pos]) + "' after " +
                    std::string(names[i]));
      }
      ++pos;
    }
  }
  if (pos < text.size() && text[pos] == '-') {
    // The first '+' ends the pre-release part, so "1.2.3-rc.1+b5" splits into "rc.1" and "b5". A
    // '-' inside build metadata, as in "1.0.0+a-b", never gets here because the '-' must directly
    // follow the patch number.
    std::size_t end = text.find('+', pos + 1);
    auto ids = read_identifiers(
        text.substr(pos + 1, end == std::string_view::npos ? text.npos : end - pos - 1), true);
    if (!ids) return fail(ids.error());
    v.pre_release = std::move(*ids);
    pos = end == std::string_view::npos ? text.size() : end;
  }
  if (pos < text.size() && text[pos] == '+') {
    auto ids = read_identifiers(text.substr(pos + 1), false);
    if (!ids) return fail(ids.error());
    v.build = std::move(*ids);
    pos = text.size();
  }
  if (pos < text.size()) {
    return fail("unexpected character '" + std::string(1, text[pos]) +
                "' after patch version number");
  }
  return v;
}

int compare_precedence(const SemVer& a, const SemVer& b) {
  // A nonzero result decides at once; zero falls through to the next field.
  if (int c = compare_numbers(a.major, b.major)) return c;
  if (int c = compare_numbers(a.minor, b.minor)) return c;
  if (int c = compare_numbers(a.patch, b.patch)) return c;
  // A release ranks above any of its pre-releases.
  if (a.pre_release.empty() || b.pre_release.empty()) {
    if (a.pre_release.empty() && b.pre_release.empty()) return 0;
    return a.pre_release.empty() ? 1 : -1;
  }
  std::size_t n = std::min(a.pre_release.size(), b.pre_release.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (int c = compare_identifiers(a.pre_release[i], b.pre_release[i])) return c;
  }
  // With all shared identifiers equal, the longer list ranks higher: 1.0.0-alpha is below
  // 1.0.0-alpha.1.
  return compare_numbers(a.pre_release.size(), b.pre_release.size());
}

}  // namespace orv::core
