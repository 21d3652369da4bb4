// Compares the generated White_Space and lower-case tables with ICU for every
// code point, through the same functions the program calls.
#include <gtest/gtest.h>

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/uversion.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/util/text.hpp"
#include "core/util/unicode_tables.hpp"

namespace orv::core {
namespace {

constexpr UChar32 kLastCodePoint = 0x10FFFF;
constexpr std::size_t kMismatchesShown = 20;

// How many mismatches there are, and the first few of them.
std::string first_mismatches(const std::vector<std::string>& mismatches) {
  const auto shown = static_cast<std::ptrdiff_t>(std::min(mismatches.size(), kMismatchesShown));
  return std::to_string(mismatches.size()) + " mismatches, first: " +
         ::testing::PrintToString(std::vector<std::string>(mismatches.begin(), mismatches.begin() + shown));
}

bool is_surrogate(UChar32 code_point) { return code_point >= 0xD800 && code_point <= 0xDFFF; }

std::u16string utf16_of(UChar32 code_point) {
  UChar units[2];
  int32_t length = 0;
  UBool error = false;
  U16_APPEND(units, length, 2, code_point, error);
  EXPECT_FALSE(error) << code_point;
  return std::u16string(reinterpret_cast<const char16_t*>(units), static_cast<std::size_t>(length));
}

// UTF-8 through ICU, so the reference does not depend on the code under test.
std::string icu_utf8(const std::u16string& utf16) {
  char buffer[64];
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8(buffer, sizeof buffer, &length, reinterpret_cast<const UChar*>(utf16.data()),
              static_cast<int32_t>(utf16.size()), &status);
  EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
  return std::string(buffer, static_cast<std::size_t>(length));
}

// ICU's full lower-case mapping in the root locale (no language rules).
std::u16string icu_lower(const std::u16string& utf16) {
  UChar buffer[16];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length =
      u_strToLower(buffer, 16, reinterpret_cast<const UChar*>(utf16.data()),
                   static_cast<int32_t>(utf16.size()), "", &status);
  EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
  return std::u16string(reinterpret_cast<const char16_t*>(buffer), static_cast<std::size_t>(length));
}

std::string hex(UChar32 code_point) {
  std::ostringstream out;
  out << "U+" << std::hex << std::uppercase << code_point;
  return out.str();
}

// Both sides must describe the same Unicode version, or differences are
// expected rather than faults.
std::string icu_unicode_version() {
  UVersionInfo version;
  u_getUnicodeVersion(version);
  return std::to_string(version[0]) + "." + std::to_string(version[1]) + "." +
         std::to_string(version[2]);
}

class UnicodeTablesAgainstIcu : public ::testing::Test {
 protected:
  void SetUp() override {
    if (icu_unicode_version() != unicode::tables_unicode_version()) {
      GTEST_SKIP() << "tables are Unicode " << unicode::tables_unicode_version() << ", ICU is "
                   << icu_unicode_version() << ": not comparable";
    }
  }
};

TEST_F(UnicodeTablesAgainstIcu, WhiteSpaceMatchesForEveryCodePoint) {
  std::vector<std::string> mismatches;
  std::size_t white_space_seen = 0;
  for (UChar32 code_point = 0; code_point <= kLastCodePoint; ++code_point) {
    if (is_surrogate(code_point)) {
      continue;
    }
    const bool expected = u_isUWhiteSpace(code_point) != 0;
    white_space_seen += expected ? 1 : 0;
    const std::string utf8 = icu_utf8(utf16_of(code_point));
    const bool trimmed_away = trim_white_space(utf8).empty();
    const bool in_table = unicode::is_white_space(static_cast<char32_t>(code_point));
    if (trimmed_away != expected || in_table != expected) {
      mismatches.push_back(hex(code_point) + (expected ? " is" : " is not") + " White_Space");
    }
  }
  // ICU must have reported some White_Space, or the comparison proved nothing.
  EXPECT_GT(white_space_seen, 20U);
  EXPECT_TRUE(mismatches.empty()) << first_mismatches(mismatches);
}

TEST_F(UnicodeTablesAgainstIcu, FullLowerCaseMatchesForEveryCodePoint) {
  std::vector<std::string> mismatches;
  std::size_t changed_by_icu = 0;
  for (UChar32 code_point = 0; code_point <= kLastCodePoint; ++code_point) {
    if (is_surrogate(code_point)) {
      continue;
    }
    const std::u16string source = utf16_of(code_point);
    const std::u16string lower = icu_lower(source);
    changed_by_icu += lower != source ? 1 : 0;
    const std::string expected = icu_utf8(lower);
    const std::string actual = to_lower_full(icu_utf8(source));
    if (actual != expected) {
      mismatches.push_back(hex(code_point) + ": ICU " + debug_string(expected) + ", ours " +
                           debug_string(actual));
    }
  }
  EXPECT_GT(changed_by_icu, 1000U);
  EXPECT_TRUE(mismatches.empty()) << first_mismatches(mismatches);
}

// Lower-casing a whole text is the same as lower-casing its code points one
// by one, except where ICU applies the final sigma rule, which the program's
// context-free mapping leaves out on purpose.
TEST_F(UnicodeTablesAgainstIcu, WholeTextsMatchApartFromFinalSigma) {
  const std::vector<std::u16string> samples = {
      u"KITCHEN Printer", u"İSTANBUL", u"ÀÉÎÕÜ ẞ Ǆ", u"ＫＩＴＣＨＥＮ \u212A\u2126",
      u"\U00010400\U0001E900 \u13A0\u13F5"};
  for (const std::u16string& sample : samples) {
    EXPECT_EQ(to_lower_full(icu_utf8(sample)), icu_utf8(icu_lower(sample)))
        << icu_utf8(sample);
  }
  EXPECT_EQ(to_lower_full("ΟΔΟΣ"), "οδοσ");
  EXPECT_EQ(icu_utf8(icu_lower(u"ΟΔΟΣ")), "οδος");
}

}  // namespace
}  // namespace orv::core
