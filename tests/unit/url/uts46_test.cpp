// The UTS #46 processing on every OS: what a host becomes, and the domains it
// refuses, for each rule (mapping, NFC, Punycode both ways, the Bidi Rule and
// the joiner rules). Linux also compares it with ICU code point by code point.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "core/url/uts46.hpp"

namespace orv::core::idna {
namespace {

struct Case {
  const char* name;
  std::string input;
  std::optional<std::string> expected;  // nothing: the domain is refused
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class Uts46ToAscii : public ::testing::TestWithParam<Case> {};

TEST_P(Uts46ToAscii, GivesTheAsciiFormOrRefuses) {
  EXPECT_EQ(uts46_to_ascii(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Uts46ToAscii,
    ::testing::Values(
        Case{"Umlaut", "B\xC3\xBC" "cher.example", "xn--bcher-kva.example"},
        Case{"SharpSKeptNontransitional", "fa\xC3\x9F.de", "xn--fa-hia.de"},
        Case{"FullwidthAndIdeographicStop", "\xEF\xBC\xA1\xE3\x80\x82\xC3\xA9", "a.xn--9ca"},
        Case{"DecomposedInputComposed", "e\xCC\x81", "xn--9ca"},
        Case{"HangulJamoComposed", "\xE1\x84\x80\xE1\x85\xA1", "xn--o39a"},
        Case{"SoftHyphenIgnored", "a\xC2\xAD" "b\xC3\xA9", "xn--ab-cja"},
        Case{"EmptyLabelsAllowed", "a..\xC3\xA9.", "a..xn--9ca."},
        Case{"PunycodeLabelKept", "xn--9ca.\xC3\xA9", "xn--9ca.xn--9ca"},
        Case{"SupplementaryCodePoint", "\xF0\x9F\x98\x80", "xn--e28h"},
        Case{"ArabicLabel", "\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A", "xn--ngbrx4e"},
        Case{"DisallowedCodePoint", "a\xEF\xBF\xBD" "b", std::nullopt},
        Case{"UnassignedCodePoint", "\xF3\xB0\x80\x80", std::nullopt},
        Case{"LeadingCombiningMark", "\xCC\x81" "a", std::nullopt},
        Case{"PunycodeNotValid", "xn--A-ecp.\xC3\xA9", std::nullopt},
        Case{"PunycodeOfAsciiOnly", "xn--ab-.\xC3\xA9", std::nullopt},
        Case{"PunycodeEmpty", "xn--.\xC3\xA9", std::nullopt},
        Case{"PunycodeBroken", "xn---.\xC3\xA9", std::nullopt},
        Case{"BidiDigitFirstInRtlDomain", "1a.\xD8\xB9\xD8\xB1\xD8\xA8", std::nullopt},
        Case{"BidiMixedDirections", "\xD8\xB9" "a", std::nullopt},
        Case{"JoinerWithoutVirama", "a\xE2\x80\x8D" "b", std::nullopt},
        Case{"JoinerAfterVirama", "\xE0\xA4\x95\xE0\xA5\x8D\xE2\x80\x8D", "xn--11b6iy14e"},
        Case{"NotUtf8", "\xC3\xA9\xFF", std::nullopt},
        Case{"OnlyADot", "\xE3\x80\x82", "."},
        Case{"Empty", "", std::nullopt}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace orv::core::idna
