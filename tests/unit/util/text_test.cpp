// Text helpers: trimming, lower-casing, ASCII case-insensitive comparison,
// UTF-8/UTF-16 conversion, counting and the debug quoting of log lines.
#include "core/util/text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <utility>
#include <ostream>
#include <string>
#include <vector>

namespace orv::core {
namespace {

// Both fields hold raw bytes that need not be valid UTF-8. The trimming and lower-casing suites
// share this type and its PrintTo.
struct TextCase {
  std::string input;
  std::string expected;
};

// Cases print as their text, bytes that are not UTF-8 escaped.
void PrintTo(const TextCase& c, std::ostream* out) { *out << debug_string(c.input); }

// The parameterised suite is registered as "Cases/TrimWhiteSpace", which is why the plain TEST
// further down can use the name TrimWhiteSpace as well.
class TrimWhiteSpace : public ::testing::TestWithParam<TextCase> {};

TEST_P(TrimWhiteSpace, RemovesWhiteSpaceAtBothEndsOnly) {
  EXPECT_EQ(trim_white_space(GetParam().input), GetParam().expected);
}

// In the last case the outer spaces go, trimming stops at the stray byte \xFF on the left and at
// the truncated \xE2\x82 on the right, and the space between them stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrimWhiteSpace,
    ::testing::Values(
        TextCase{"", ""}, TextCase{"   ", ""}, TextCase{" Kitchen ", "Kitchen"},
        TextCase{"Bar printer", "Bar printer"},  // inner spaces stay
        TextCase{"\t\n\v\f\r x \r\n", "x"},
        // no-break space, next line, ideographic space, em space, line and
        // paragraph separators, narrow no-break space
        TextCase{"\u00A0\u0085\u3000Küche\u2003\u2028\u2029\u202F", "Küche"},
        TextCase{"\u1680\u205F名前\u200A", "名前"},
        // zero width space, word joiner and U+180E are not White_Space
        TextCase{"\u200Bx\u2060", "\u200Bx\u2060"}, TextCase{"\u180Ex", "\u180Ex"},
        TextCase{"\uFEFFx", "\uFEFFx"},
        // bytes that are not UTF-8 are kept, white space around them goes
        TextCase{" \xFF x\xE2\x82 ", "\xFF x\xE2\x82"}));

// Texts built from pieces whose class is known: white space, other
// characters, and bytes that are not UTF-8 (chosen so that no two pieces can
// join into a white space character). Trimming must drop exactly the white
// space pieces at both ends, whatever sits in the middle.
TEST(TrimWhiteSpace, AgreesWithPieceByPieceTrimmingOnGeneratedTexts) {
  // These characters take one, two or three bytes in UTF-8, so trimming from the end has to find
  // where a character begins, not just look at the last byte.
  const std::vector<std::string> white = {" ", "\t", "\n", "\u00A0", "\u2028", "\u3000", "\u2007"};
  // When adding a piece, check that it cannot complete a white space character with its
  // neighbours. For example, "\xE2\x82" followed by "\x80" forms U+2080, a subscript zero, which
  // is harmless here.
  const std::vector<std::string> other = {"a", "é", "😀", "\u200B", "\xFF", "\x80", "\xE2\x82",
                                          "\xF0\x9F"};
  // The fixed seed gives the same texts on every run, so a failing round can be repeated. Taking
  // remainders instead of using a standard distribution keeps them the same across standard
  // libraries too.
  std::mt19937 random(20261215);
  for (int round = 0; round < 2000; ++round) {
    std::vector<std::pair<std::string, bool>> pieces;  // text, is white space
    // From 0 to 7 pieces, so the empty text is covered as well.
    const std::size_t length = random() % 8;
    for (std::size_t i = 0; i < length; ++i) {
      const bool is_white = random() % 2 == 0;
      const auto& pool = is_white ? white : other;
      pieces.emplace_back(pool[random() % pool.size()], is_white);
    }
    // Index of the first piece to keep. If all pieces are white space it equals the size, and the
    // expected text stays empty.
    std::size_t first = 0;
    while (first < pieces.size() && pieces[first].second) ++first;
    // One past the last piece to keep. The lower bound of first stops the scan when nothing is
    // left, so the range is never reversed.
    std::size_t last = pieces.size();
    while (last > first && pieces[last - 1].second) --last;
    std::string text;
    std::string expected;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      text += pieces[i].first;
      // For the pieces space, a, tab, é, space, first is 1 and last is 4, so a, tab and é are
      // kept: the inner white space survives.
      if (i >= first && i < last) expected += pieces[i].first;
    }
    ASSERT_EQ(trim_white_space(text), expected) << debug_string(text);
  }
}

class ToLowerFull : public ::testing::TestWithParam<TextCase> {};

TEST_P(ToLowerFull, MapsEveryCodePoint) {
  EXPECT_EQ(to_lower_full(GetParam().input), GetParam().expected);
}

// The byte length can change in both directions: U+0130 grows from two bytes to three, and U+212A
// shrinks from three to one. A conversion that writes over its input or relies on its size would
// fail here. In the last case the literal is split after \xFF because the A would otherwise be
// read as part of the hex escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToLowerFull,
    ::testing::Values(
        TextCase{"", ""}, TextCase{"KITCHEN Printer 2", "kitchen printer 2"},
        TextCase{"ÀÉÎÕÜ", "àéîõü"},
        TextCase{"İstanbul", "i\u0307stanbul"},  // U+0130 to two code points
        TextCase{"I", "i"},                      // no Turkish rule
        TextCase{"ΟΔΟΣ", "οδοσ"},                // no final sigma context
        TextCase{"\u1E9E", "ß"}, TextCase{"straße", "straße"},
        TextCase{"\u01C4\u01C5\u01C6", "\u01C6\u01C6\u01C6"},  // DŽ, Dž, dž
        TextCase{"\u212A\u2126\u212B", "k\u03C9\u00E5"},      // Kelvin, Ohm, Angstrom
        TextCase{"ＡＢＣ", "ａｂｃ"}, TextCase{"\u216B", "\u217B"},  // fullwidth, roman XII
        TextCase{"\u13A0", "\uAB70"},                            // Cherokee
        TextCase{"\U00010400\U0001E900", "\U00010428\U0001E922"},  // Deseret, Adlam
        TextCase{"\u0130\u0130", "i\u0307i\u0307"},
        TextCase{"\xFF" "A\xC0\xAF", "\xFF" "a\xC0\xAF"}));  // invalid bytes kept

struct ValidityCase {
  std::string bytes;
  bool valid;
};

// GoogleTest finds this overload through the namespace of the type. Without it a failing case
// would be shown as a dump of the object's bytes.
void PrintTo(const ValidityCase& c, std::ostream* out) { *out << debug_string(c.bytes); }

class IsValidUtf8 : public ::testing::TestWithParam<ValidityCase> {};

TEST_P(IsValidUtf8, AcceptsOnlyWellFormedText) {
  EXPECT_EQ(is_valid_utf8(GetParam().bytes), GetParam().valid);
}

// Several cases sit right at a limit: F4 8F BF BF is U+10FFFF, the highest code point, and F4 90
// 80 80 is the next value up. E0 9F BF is an overlong form of U+07FF. The text with an embedded
// NUL passes its length, since a plain literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, IsValidUtf8,
    ::testing::Values(ValidityCase{"", true}, ValidityCase{"abc", true},
                      ValidityCase{"é€😀", true}, ValidityCase{"\xEF\xBF\xBF", true},
                      ValidityCase{"\xF4\x8F\xBF\xBF", true},
                      ValidityCase{std::string("a\0b", 3), true},
                      ValidityCase{"\x80", false}, ValidityCase{"\xC0\x80", false},  // overlong
                      ValidityCase{"\xC1\xBF", false}, ValidityCase{"\xE0\x9F\xBF", false},
                      ValidityCase{"\xED\xA0\x80", false},        // surrogate
                      ValidityCase{"\xF4\x90\x80\x80", false},    // above U+10FFFF
                      ValidityCase{"\xF5\x80\x80\x80", false}, ValidityCase{"\xE2\x82", false},
                      ValidityCase{"abc\xF0\x9F\x98", false}, ValidityCase{"\xFF", false}));

// utf8 is the input in one suite and the expected result in the other. The suites need separate
// lists because replacement loses information: many malformed inputs give the same U+FFFD.
struct Utf16Case {
  std::string utf8;
  std::u16string utf16;
};

void PrintTo(const Utf16Case& c, std::ostream* out) { *out << debug_string(c.utf8); }

class Utf8ToUtf16 : public ::testing::TestWithParam<Utf16Case> {};

TEST_P(Utf8ToUtf16, ReplacesEachMaximalSubpart) {
  EXPECT_EQ(utf8_to_utf16(GetParam().utf8), GetParam().utf16);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8ToUtf16,
    ::testing::Values(
        Utf16Case{"", u""}, Utf16Case{"Bar", u"Bar"}, Utf16Case{"é€", u"\u00E9\u20AC"},
        Utf16Case{"😀", u"\xD83D\xDE00"}, Utf16Case{"a\xFF" "b", u"a\uFFFDb"},
        Utf16Case{"\xE2\x82", u"\uFFFD"},               // truncated, one subpart
        Utf16Case{"\xE2\x82" "A", u"\uFFFDA"},
        Utf16Case{"\xF0\x9F\x98", u"\uFFFD"},
        Utf16Case{"\xF0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},  // 80 cannot follow F0
        Utf16Case{"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // surrogate
        Utf16Case{"\xC0\xAF", u"\uFFFD\uFFFD"},
        // the example of the Unicode Standard's U+FFFD substitution section
        Utf16Case{"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
                  u"a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"}));

class Utf16ToUtf8 : public ::testing::TestWithParam<Utf16Case> {};

TEST_P(Utf16ToUtf8, ReplacesUnpairedSurrogates) {
  EXPECT_EQ(utf16_to_utf8(GetParam().utf16), GetParam().utf8);
}

// EF BF BD is U+FFFD in UTF-8. A high surrogate without its partner is replaced alone, and the
// unit after it is kept, as the "a" after DBFF shows. DC00 followed by D800 is in the wrong order,
// so the two do not pair and give two replacements.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf16ToUtf8,
    ::testing::Values(Utf16Case{"", u""}, Utf16Case{"Küche 名前", u"Küche 名前"},
                      Utf16Case{"😀", u"\xD83D\xDE00"},
                      Utf16Case{"\xEF\xBF\xBD", std::u16string(1, char16_t(0xD800))},
                      Utf16Case{"\xEF\xBF\xBD" "a", std::u16string{char16_t(0xDBFF), u'a'}},
                      Utf16Case{"\xEF\xBF\xBD\xEF\xBF\xBD",
                                std::u16string{char16_t(0xDC00), char16_t(0xD800)}},
                      Utf16Case{"x\xEF\xBF\xBD", std::u16string{u'x', char16_t(0xDFFF)}}));

TEST(StrictUtf16ToUtf8, ConvertsOnlyTextWithoutUnpairedSurrogates) {
  // An empty text is a success holding "", distinct from the nullopt that marks a failure.
  EXPECT_EQ(strict_utf16_to_utf8(u""), "");
  // The literal is split before "che" because c is a hex digit and would extend the escape \xBC.
  EXPECT_EQ(strict_utf16_to_utf8(u"K\u00FCche \xD83D\xDE00"), "K\xC3\xBC" "che \xF0\x9F\x98\x80");
  // The same four inputs that utf16_to_utf8 accepts with replacements. Here one unpaired surrogate
  // makes the whole conversion fail.
  for (const std::u16string& unpaired :
       {std::u16string(1, char16_t(0xD800)), std::u16string{char16_t(0xDBFF), u'a'},
        std::u16string{u'x', char16_t(0xDFFF)},
        std::u16string{char16_t(0xDC00), char16_t(0xD800)}}) {
    EXPECT_EQ(strict_utf16_to_utf8(unpaired), std::nullopt);
  }
}

TEST(Utf16RoundTrip, ValidTextSurvivesBothWays) {
  // The last text covers the edges: U+FFFF is the highest code point that fits one UTF-16 unit,
  // and U+10FFFF needs the surrogate pair DBFF DFFF.
  for (const std::string text :
       {"", "Receipt printer", "Küche – Bon", "名前のプリンター", "😀 \U0010FFFF \uFFFF"}) {
    EXPECT_EQ(utf16_to_utf8(utf8_to_utf16(text)), text);
  }
}

struct CountCase {
  std::string text;
  std::size_t count;
};

class CodePointCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(CodePointCount, CountsCodePointsAndStrayBytes) {
  EXPECT_EQ(code_point_count(GetParam().text), GetParam().count);
}

INSTANTIATE_TEST_SUITE_P(Cases, CodePointCount,
                         ::testing::Values(CountCase{"", 0}, CountCase{"abc", 3},
                                           CountCase{"é€😀", 3}, CountCase{"i\u0307", 2},
                                           CountCase{"a\xFF", 2}, CountCase{"\xE2\x82", 2},
                                           CountCase{std::string(256, 'x'), 256}));

struct TruncateCase {
  std::string text;
  std::size_t limit;
  std::string expected;
};

class TruncateCodePoints : public ::testing::TestWithParam<TruncateCase> {};

TEST_P(TruncateCodePoints, KeepsWholeCodePoints) {
  EXPECT_EQ(truncate_code_points(GetParam().text, GetParam().limit), GetParam().expected);
}

// The limit counts code points, not bytes: "héllo" cut to 2 keeps three bytes. A stray byte uses
// up one of the limit, so "€\xFF" is already 2 and the x is dropped. A limit beyond the end
// returns the whole text.
INSTANTIATE_TEST_SUITE_P(
    Cases, TruncateCodePoints,
    ::testing::Values(TruncateCase{"abc", 0, ""}, TruncateCase{"abc", 2, "ab"},
                      TruncateCase{"abc", 10, "abc"}, TruncateCase{"héllo", 2, "hé"},
                      TruncateCase{"😀😀", 1, "😀"}, TruncateCase{"€\xFF" "x", 2, "€\xFF"},
                      TruncateCase{std::string(61, 'a'), 60, std::string(60, 'a')},
                      TruncateCase{"名前のプリンター", 60, "名前のプリンター"}));

TEST(TruncateCodePoints, AgreesWithTheCount) {
  // Eight by the rule of code_point_count: K, ü, \xFF, 名, 😀, \xE2, \x82 and x. Limits 0 to 8
  // therefore try every cut, including the one between \xE2 and \x82 at limit 6.
  const std::string text = "Kü\xFF名😀\xE2\x82x";
  for (std::size_t limit = 0; limit <= 8; ++limit) {
    const std::string cut = truncate_code_points(text, limit);
    EXPECT_EQ(code_point_count(cut), std::min(limit, code_point_count(text))) << limit;
    // The count alone would also accept altered text. This shows that the result is an unchanged
    // beginning of the input.
    EXPECT_EQ(text.compare(0, cut.size(), cut), 0) << "not a prefix at " << limit;
  }
}

// A missing text and an empty one are different inputs: nullopt prints as None and "" as Some("").
struct QuoteCase {
  std::optional<std::string> text;
  std::string expected;
};

class DebugQuote : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(DebugQuote, WritesOneSafeLogLine) {
  // Bound by reference so that the view below points into the stored parameter, which outlives the
  // call.
  const std::optional<std::string>& text = GetParam().text;
  const std::optional<std::string_view> view =
      text ? std::optional<std::string_view>(*text) : std::nullopt;
  EXPECT_EQ(debug_quote(view), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DebugQuote,
    ::testing::Values(QuoteCase{std::nullopt, "None"}, QuoteCase{"", R"(Some(""))"},
                      QuoteCase{"Kitchen", R"(Some("Kitchen"))"},
                      QuoteCase{R"(Say "hi")", R"(Some("Say \"hi\""))"},
                      QuoteCase{R"(C:\Printers)", R"(Some("C:\\Printers"))"},
                      QuoteCase{"a\nb\r\tc", R"(Some("a\nb\r\tc"))"},
                      QuoteCase{std::string("\x01\x1B\x7F", 3), R"(Some("\u{1}\u{1b}\u{7f}"))"},
                      QuoteCase{std::string("x\0y", 3), R"(Some("x\u{0}y"))"},
                      QuoteCase{"\u0085 \u2028", R"(Some("\u{85} \u{2028}"))"},
                      QuoteCase{"Küche 名前 'x'", R"(Some("Küche 名前 'x'"))"},
                      QuoteCase{"\xFF\xE2\x82!", R"(Some("\xff\xe2\x82!"))"}));

TEST(DebugString, QuotesWithoutTheOptionalWrapper) {
  EXPECT_EQ(debug_string("a\"b"), R"("a\"b")");
}

struct AsciiCaseCase {
  std::string a;
  std::string b;
  bool equal;
};

class EqualsIgnoringAsciiCase : public ::testing::TestWithParam<AsciiCaseCase> {};

TEST_P(EqualsIgnoringAsciiCase, FoldsAsciiLettersOnly) {
  const auto& c = GetParam();
  // Checked in both orders, since an error that depends on which argument is folded or is shorter
  // could show in only one of them.
  EXPECT_EQ(equals_ignoring_ascii_case(c.a, c.b), c.equal) << debug_string(c.a + " " + c.b);
  EXPECT_EQ(equals_ignoring_ascii_case(c.b, c.a), c.equal) << debug_string(c.b + " " + c.a);
}

// Setting bit 0x20 on every byte would wrongly match '@' (0x40) with '`' (0x60), and É with é,
// whose second bytes are 0x89 and 0xA9. The Kelvin sign does not equal k here, although
// to_lower_full maps it to k. The last two cases show that comparison does not stop at a NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, EqualsIgnoringAsciiCase,
    ::testing::Values(AsciiCaseCase{"", "", true}, AsciiCaseCase{"Accept", "aCCEPT", true},
                      AsciiCaseCase{"%2E%2e", "%2e%2E", true},
                      AsciiCaseCase{"Accept", "Accep", false}, AsciiCaseCase{"a", "b", false},
                      // Pairs 0x20 apart that are not letters: '@' and '`', '[' and '{'.
                      AsciiCaseCase{"@", "`", false}, AsciiCaseCase{"[", "{", false},
                      // UTF-8 letters are not folded, even where their bytes are 0x20 apart.
                      AsciiCaseCase{"\xC3\x89", "\xC3\xA9", false},
                      AsciiCaseCase{"k", "\xE2\x84\xAA", false},
                      AsciiCaseCase{std::string("a\0b", 3), std::string("A\0B", 3), true},
                      AsciiCaseCase{std::string("a\0b", 3), "a", false}));

TEST(StartsWithIgnoringAsciiCase, ComparesOnlyThePrefix) {
  EXPECT_TRUE(starts_with_ignoring_ascii_case("HTTPS://till.example", "https://"));
  EXPECT_TRUE(starts_with_ignoring_ascii_case("https://", "https://"));
  EXPECT_TRUE(starts_with_ignoring_ascii_case("anything", ""));
  // A text shorter than the prefix must give false, without reading past its end.
  EXPECT_FALSE(starts_with_ignoring_ascii_case("http", "https://"));
  // Both strings are seven characters long, so the length cannot decide: only the final character
  // differs.
  EXPECT_FALSE(starts_with_ignoring_ascii_case("Http:/x", "http://"));
  EXPECT_FALSE(starts_with_ignoring_ascii_case("", "h"));
}

}  // namespace
}  // namespace orv::core
