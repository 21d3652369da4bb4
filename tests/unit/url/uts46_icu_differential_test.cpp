// The portable UTS #46 processing against ICU's, with the same options, on
// the hosts of the public URL conformance data, every code point as a label
// of its own and a few hundred thousand random short domains from the ranges
// where the rules bite (marks, joiners, right-to-left scripts, Hangul,
// compatibility forms, dots and Punycode). Both must give the same ASCII text
// or both fail.
#include <gtest/gtest.h>

#include <unicode/uidna.h>

#include <random>
#include <string>
#include <vector>

#include "core/url/utf32.hpp"
#include "core/url/uts46.hpp"
#include "wpt_json.hpp"

namespace orv::core {
namespace {

// Errors that do not fail a URL host: hyphens, lengths and empty labels.
constexpr std::uint32_t kIgnoredErrors =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

class IcuUts46 {
 public:
  IcuUts46() {
    UErrorCode status = U_ZERO_ERROR;
    idna_ = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                                UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE,
                            &status);
  }
  ~IcuUts46() { uidna_close(idna_); }
  IcuUts46(const IcuUts46&) = delete;
  IcuUts46& operator=(const IcuUts46&) = delete;

  std::optional<std::string> to_ascii(const std::string& domain) const {
    std::vector<char> out(domain.size() * 4 + 64);
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    int32_t length = uidna_nameToASCII_UTF8(idna_, domain.data(), static_cast<int32_t>(domain.size()),
                                            out.data(), static_cast<int32_t>(out.size()), &info,
                                            &status);
    if (U_FAILURE(status) || (info.errors & ~kIgnoredErrors) != 0 || length == 0) {
      return std::nullopt;
    }
    return std::string(out.data(), static_cast<std::size_t>(length));
  }

 private:
  UIDNA* idna_ = nullptr;
};

std::string show(const std::optional<std::string>& result) {
  return result ? "\"" + *result + "\"" : "failure";
}

std::string code_points(const std::string& text) {
  std::string out;
  auto decoded = idna::from_utf8(text);
  if (!decoded) return "(not UTF-8)";
  char buffer[16];
  for (char32_t c : *decoded) {
    std::snprintf(buffer, sizeof buffer, " U+%04X", static_cast<unsigned>(c));
    out += buffer;
  }
  return out;
}

// Compares both on each input and reports the first few differences.
class Comparison {
 public:
  void check(const std::string& domain) {
    ++count_;
    const auto expected = icu_.to_ascii(domain);
    const auto actual = idna::uts46_to_ascii(domain);
    if (expected == actual) return;
    if (++differences_ <= 25) {
      ADD_FAILURE() << "input" << code_points(domain) << ": ICU gives " << show(expected)
                    << ", the portable processing " << show(actual);
    }
  }
  void expect_no_differences() const {
    EXPECT_EQ(differences_, 0u) << "of " << count_ << " inputs";
    EXPECT_GT(count_, 0u);
  }

 private:
  IcuUts46 icu_;
  std::size_t count_ = 0;
  std::size_t differences_ = 0;
};

TEST(Uts46AgainstIcu, HostsOfTheConformanceData) {
  Comparison comparison;
  bool found = false;
  for (const char* file : {"toascii.json", "urltestdata.json"}) {
    auto data = testing::load_testdata(file);
    if (!data) continue;
    found = true;
    for (const auto& c : *data) {
      if (!c.is_object() || !c.contains("input")) continue;
      const std::string input = c["input"].get<std::string>();
      comparison.check(input);
      // The host part of a URL: between "//" and the next "/", "?" or "#".
      const auto start = input.find("//");
      if (start == std::string::npos) continue;
      const auto end = input.find_first_of("/?#", start + 2);
      comparison.check(input.substr(start + 2, end == std::string::npos ? end : end - start - 2));
    }
  }
  if (!found) GTEST_SKIP() << "no URL conformance data in " << ORV_TESTDATA_DIR;
  comparison.expect_no_differences();
}

TEST(Uts46AgainstIcu, EveryCodePointAsALabel) {
  Comparison comparison;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::string one = idna::to_utf8(std::u32string(1, c));
    comparison.check(one);
    // Also after a letter and in a second label, where marks, joiners and
    // bidi classes meet other text.
    comparison.check("a" + one + ".b\xC3\xA9");
  }
  comparison.expect_no_differences();
}

// Ranges where the mapping, normalization, Punycode and the label rules do
// their work.
constexpr std::pair<char32_t, char32_t> kInterestingRanges[] = {
    {U'a', U'z'},      {U'A', U'Z'},      {U'0', U'9'},      {U'-', U'.'},
    {0x00C0, 0x00FF},  {0x0300, 0x036F},  {0x0370, 0x03FF},  {0x0590, 0x05FF},
    {0x0600, 0x06FF},  {0x0700, 0x074F},  {0x07C0, 0x07FF},  {0x0900, 0x097F},
    {0x0E00, 0x0E7F},  {0x1100, 0x11FF},  {0x1800, 0x18AF},  {0x1E00, 0x1EFF},
    {0x200B, 0x200F},  {0x2460, 0x24FF},  {0x3000, 0x303F},  {0xAC00, 0xAC40},
    {0xFB1D, 0xFB4F},  {0xFE70, 0xFEFF},  {0xFF00, 0xFF6F},  {0x1D400, 0x1D4FF},
    {0x10900, 0x1091F}, {0x1F100, 0x1F1FF}, {0xE0000, 0xE007F},
};

TEST(Uts46AgainstIcu, RandomShortDomains) {
  Comparison comparison;
  std::mt19937 random(20261215);
  std::uniform_int_distribution<std::size_t> pick_range(0, std::size(kInterestingRanges) - 1);
  std::uniform_int_distribution<int> pick_length(1, 6);
  const std::string punycode_digits = "abcdefghijklmnopqrstuvwxyz0123456789-";
  std::uniform_int_distribution<std::size_t> pick_digit(0, punycode_digits.size() - 1);
  for (int sample = 0; sample < 300000; ++sample) {
    std::u32string text;
    const int length = pick_length(random);
    for (int i = 0; i < length; ++i) {
      const auto [first, last] = kInterestingRanges[pick_range(random)];
      text.push_back(std::uniform_int_distribution<char32_t>(first, last)(random));
    }
    comparison.check(idna::to_utf8(text));
    if (sample % 3 == 0) {
      // A Punycode label in front, decoding to anything at all.
      std::string ace = "xn--";
      for (int i = 0; i < length + 1; ++i) ace += punycode_digits[pick_digit(random)];
      comparison.check(ace + "." + idna::to_utf8(text));
    }
  }
  comparison.expect_no_differences();
}

TEST(Uts46AgainstIcu, LongLabelsAndNotUtf8) {
  Comparison comparison;
  for (std::size_t length : {63u, 64u, 200u, 201u, 998u, 999u, 1000u, 1001u, 1999u, 2000u, 2001u}) {
    comparison.check(std::string(length, 'a') + "\xC3\xA9");
    std::string umlauts;
    for (std::size_t i = 0; i < length; ++i) umlauts += "\xC3\xBC";
    comparison.check(umlauts);
  }
  for (std::size_t length : {1995u, 1996u, 1997u, 2000u}) {
    comparison.check("xn--" + std::string(length, 'a') + "-9ca.\xC3\xA9");
  }
  for (const char* bytes : {"\xC3", "a\xFF.b\xC3\xA9", "\xED\xA0\x80", "\xC0\xAF\xC3\xA9"}) {
    comparison.check(bytes);
  }
  comparison.expect_no_differences();
}

}  // namespace
}  // namespace orv::core
