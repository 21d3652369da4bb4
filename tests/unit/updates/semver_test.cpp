/*
 * Checks the parsing of semantic versions and their order. Parsing is tested on its own first,
 * with fields for good texts and exact errors for bad ones; the order tests then go through
 * compare, which parses both texts and returns the result of compare_precedence as -1, 0 or 1.
 * Pre-release parts take part in the order, build metadata does not.
 */
#include "core/updates/semver.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orv::core {
namespace {

TEST(SemVerParse, AcceptsReleasePreReleaseAndBuildParts) {
  struct Case {
    std::string text;
    std::uint64_t major, minor, patch;
    std::vector<std::string> pre, build;
  };
  // Identifiers are split at dots only, so x-y-z stays one. Leading zeros are fine in build
  // metadata (001), and a lone 0 is fine in a pre-release. The last case is 2^64 - 1, the largest
  // value a std::uint64_t holds.
  const std::vector<Case> cases = {
      {"0.1.0", 0, 1, 0, {}, {}},
      {"10.20.30", 10, 20, 30, {}, {}},
      {"1.0.0-alpha.1", 1, 0, 0, {"alpha", "1"}, {}},
      {"1.0.0-0.3.7", 1, 0, 0, {"0", "3", "7"}, {}},
      {"1.0.0-x-y-z.--", 1, 0, 0, {"x-y-z", "--"}, {}},
      {"1.0.0+20130313144700", 1, 0, 0, {}, {"20130313144700"}},
      {"1.0.0-beta+exp.sha.5114f85", 1, 0, 0, {"beta"}, {"exp", "sha", "5114f85"}},
      {"1.0.0+001", 1, 0, 0, {}, {"001"}},
      {"18446744073709551615.0.0", 18446744073709551615ull, 0, 0, {}, {}},
  };
  for (const auto& c : cases) {
    auto v = parse_semver(c.text);
    ASSERT_TRUE(v.ok()) << c.text << ": " << v.error();
    EXPECT_EQ(v->major, c.major) << c.text;
    EXPECT_EQ(v->minor, c.minor) << c.text;
    EXPECT_EQ(v->patch, c.patch) << c.text;
    EXPECT_EQ(v->pre_release, c.pre) << c.text;
    EXPECT_EQ(v->build, c.build) << c.text;
  }
}

TEST(SemVerParse, RefusesMalformedVersionsWithAReason) {
  struct Case {
    std::string text;
    std::string error;
  };
  // The error names the part being read when parsing stopped. A numeric pre-release identifier may
  // not have a leading zero, unlike build metadata. The last number is 2^64, one more than fits,
  // and must be refused rather than wrap around to 0.
  const std::vector<Case> cases = {
      {"", "empty string, expected a semver version"},
      {"1", "unexpected end of input while parsing minor version number"},
      {"1.2", "unexpected end of input while parsing patch version number"},
      {"1.2.", "unexpected end of input while parsing patch version number"},
      {"v1.2.3", "unexpected character 'v' while parsing major version number"},
      {"01.2.3", "invalid leading zero in major version number"},
      {"1.02.3", "invalid leading zero in minor version number"},
      {"1.2.03", "invalid leading zero in patch version number"},
      {"1.2.3-01", "invalid leading zero in pre-release identifier"},
      {"1.2.3-", "empty identifier segment in pre-release identifier"},
      {"1.2.3-a..b", "empty identifier segment in pre-release identifier"},
      {"1.2.3+", "empty identifier segment in build metadata"},
      {"1.2.3-a_b", "unexpected character '_' in pre-release identifier"},
      {"1.2.3+a+b", "unexpected character '+' in build metadata"},
      {"1.2.3 ", "unexpected character ' ' after patch version number"},
      {"1.2.3.4", "unexpected character '.' after patch version number"},
      {"1,2.3", "unexpected character ',' after major version number"},
      {"18446744073709551616.0.0",
       "value of major version number exceeds the largest number allowed"},
  };
  for (const auto& c : cases) {
    auto v = parse_semver(c.text);
    ASSERT_FALSE(v.ok()) << "accepted " << c.text;
    EXPECT_EQ(v.error(), c.error) << c.text;
  }
}

// Both texts must be valid versions, because the results are dereferenced for the comparison.
// GoogleTest's ASSERT macros need a function that returns void, hence EXPECT here.
int compare(const std::string& a, const std::string& b) {
  auto va = parse_semver(a);
  auto vb = parse_semver(b);
  EXPECT_TRUE(va.ok() && vb.ok()) << a << " " << b;
  return compare_precedence(*va, *vb);
}

TEST(SemVerPrecedence, FollowsTheOrderingChain) {
  // Each is lower than the next.
  const std::vector<std::string> chain = {
      "0.9.9",      "0.10.0",       "1.0.0-0",       "1.0.0-2",
      "1.0.0-10",   "1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta",
      "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",
      "1.0.0",      "1.0.1",        "1.1.0",         "2.0.0",
      "10.0.0"};
  // Compares all 17 * 17 = 289 pairs, so each order is checked in both directions and each version
  // against itself. That catches a comparison that is right for neighbours but not further apart.
  // 1.0.0-2 before 1.0.0-10 shows that numeric identifiers compare as numbers, not as text.
  for (std::size_t i = 0; i < chain.size(); ++i) {
    for (std::size_t j = 0; j < chain.size(); ++j) {
      int expected = i < j ? -1 : (i > j ? 1 : 0);
      EXPECT_EQ(compare(chain[i], chain[j]), expected) << chain[i] << " vs " << chain[j];
    }
  }
}

TEST(SemVerPrecedence, BuildMetadataDoesNotCount) {
  struct Case {
    std::string a, b;
    int expected;
  };
  // Metadata is ignored even beside a pre-release: 1.0.0-rc.1+zzz is still below 1.0.0. a-b is a
  // single identifier that sorts after its own prefix a, and a numeric identifier such as 999 is
  // below any with letters.
  const std::vector<Case> cases = {
      {"1.0.0+b2", "1.0.0+b1", 0},
      {"1.0.0+build", "1.0.0", 0},
      {"1.0.0-rc.1+x", "1.0.0-rc.1", 0},
      {"1.0.0-rc.1+zzz", "1.0.0", -1},
      {"1.0.0-a-b", "1.0.0-a", 1},
      {"1.0.0-B", "1.0.0-a", -1},  // ASCII order: upper case sorts first
      {"1.0.0-999", "1.0.0-a", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compare(c.a, c.b), c.expected) << c.a << " vs " << c.b;
  }
}

}  // namespace
}  // namespace orv::core
