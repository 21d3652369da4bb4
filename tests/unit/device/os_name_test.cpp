/*
 * Checks how raw facts about the operating system become the name shown for it. On Windows,
 * os_name joins the product, edition, display version and build, and registry_text first turns raw
 * UTF-16 registry data into trimmed UTF-8. os_display_name picks between that Windows name and the
 * name another system gives itself. All inputs are fixed values, so the results do not depend on
 * the machine running the tests.
 */
#include "core/device/os_name.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/util/text.hpp"

namespace orv::core {
namespace {

using platform::OsFacts;
using platform::WindowsVersionValues;

TEST(OsName, BuildsTheReadableWindowsName) {
  using V = WindowsVersionValues;
  const std::nullopt_t none = std::nullopt;
  const struct {
    const char* name;
    // In order: build, edition, display version. Each may be missing.
    V values;
    const char* expected;
  } cases[] = {
      {"the usual Windows 11", V{"22631", "Professional", "23H2"}, "Windows 11 Professional 23H2 (build 22631)"},
      {"last Windows 10 build", V{"21999", none, none}, "Windows 10 (build 21999)"},
      {"first Windows 11 build", V{"22000", none, none}, "Windows 11 (build 22000)"},
      {"Windows 10 with edition and version", V{"19045", "Enterprise", "22H2"},
       "Windows 10 Enterprise 22H2 (build 19045)"},
      {"no values at all", V{none, none, none}, "Windows 10"},
      {"build missing", V{none, "Core", "21H2"}, "Windows 10 Core 21H2"},
      {"build not a number", V{"22631a", "Core", none}, "Windows 10 Core"},
      {"build zero has no build part", V{"0", "Core", none}, "Windows 10 Core"},
      {"build with plus sign", V{"+22000", none, none}, "Windows 11 (build 22000)"},
      {"build with leading zeros", V{"022631", none, none}, "Windows 11 (build 22631)"},
      {"build with surrounding white space", V{" 22631\t", none, none}, "Windows 11 (build 22631)"},
      {"build negative", V{"-22631", none, none}, "Windows 10"},
      {"build with two signs", V{"++22631", none, none}, "Windows 10"},
      {"build of a sign alone", V{"+", none, none}, "Windows 10"},
      {"build empty", V{"", "Pro", none}, "Windows 10 Pro"},
      {"build with inner space", V{"22 631", none, none}, "Windows 10"},
      {"build hexadecimal", V{"0x55F0", none, none}, "Windows 10"},
      {"largest 32-bit build", V{"4294967295", none, none}, "Windows 11 (build 4294967295)"},
      {"build beyond 32 bits", V{"4294967296", none, none}, "Windows 10"},
      {"build with a decimal point", V{"22631.1", none, none}, "Windows 10"},
      {"empty edition and version are left out", V{"22631", "", "  "}, "Windows 11 (build 22631)"},
      {"only display version", V{"22631", none, "23H2"}, "Windows 11 23H2 (build 22631)"},
      {"values trimmed", V{"22631", "  Professional ", "\t23H2 "}, "Windows 11 Professional 23H2 (build 22631)"},
  };
  // The build decides the product: 21999 gives Windows 10 and 22000 gives Windows 11. A build that
  // is missing, zero or not a 32-bit number gives Windows 10 with no build part, so 4294967295 is
  // still shown but 4294967296 is not.
  for (const auto& c : cases) EXPECT_EQ(os_name(c.values), c.expected) << c.name;
}

TEST(OsName, TheDisplayNameComesFromWhatTheOsSays) {
  // Windows gives its version values, which name it; any other system its
  // own name.
  EXPECT_EQ(os_display_name(OsFacts{WindowsVersionValues{"22631", "Professional", "23H2"}, {}}),
            "Windows 11 Professional 23H2 (build 22631)");
  // Version values that are present but empty still mean Windows; only nullopt selects the
  // system's own name.
  EXPECT_EQ(os_display_name(OsFacts{WindowsVersionValues{}, {}}), "Windows 10");
  EXPECT_EQ(os_display_name(OsFacts{std::nullopt, "Debian GNU/Linux 12 (bookworm)"}),
            "Debian GNU/Linux 12 (bookworm)");
}

TEST(RegistryText, TakesTheTextUpToItsFirstNulConvertedAndTrimmed) {
  const struct {
    const char* name;
    // Cases with a NUL pass an explicit length, since a bare literal would end at the first NUL.
    std::u16string units;
    // Some literals are split after a hex escape, because a following letter such as d or B would
    // be read as another hex digit.
    std::string expected;
  } cases[] = {
      {"terminated", std::u16string(u"23H2\0", 5), "23H2"},
      {"no terminator: the returned length", u"Professional", "Professional"},
      {"text after a NUL is ignored", std::u16string(u"Core\0junk", 9), "Core"},
      {"surrounding white space removed", std::u16string(u"  Pro \t\0", 8), "Pro"},
      {"non-ASCII converted to UTF-8", u"Famille \u00E9dition", "Famille \xC3\xA9" "dition"},
      {"unpaired surrogate becomes U+FFFD", std::u16string(u"A") + char16_t(0xD800) + u"B", "A\xEF\xBF\xBD" "B"},
      {"empty", std::u16string(u"\0", 1), ""},
  };
  // The size counts UTF-16 units, including any terminator: "Core\0junk" is passed as 9 units and
  // gives "Core".
  for (const auto& c : cases) EXPECT_EQ(registry_text(c.units.data(), c.units.size()), c.expected) << c.name;
}

}  // namespace
}  // namespace orv::core
