/*
 * Checks the bytes sent to a receipt printer against bytes spelled out by hand. One parameterised
 * suite compares the whole test page for nine requested widths, while the other page tests search
 * the page for a fragment that includes its line ends, so neighbouring lines are pinned too.
 * Smaller tables check width fitting and single-byte conversion directly, and the page tests then
 * show both at work in the label and stamp lines. The tests share constant strings only, so they
 * can run in any order.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/printing/escpos.hpp"

namespace orv::core {
namespace {

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The page written out from its layout, with every variable line given
// literally by the case.
Bytes expected_page(const std::string& label_line, const std::string& stamp_line,
                    const std::string& version, const std::string& width_text,
                    const std::string& ruler, const std::string& pound_line) {
  std::string page;
  page += "\x1B\x40";
  page += "\x1B\x74\x10";
  page += "\x1B\x61\x01";
  page += "\x1B\x45\x01";
  page += "\x1D\x21\x11";
  page += "Test print\n";
  // The length is passed because the command ends in a zero byte. Built from the bare literal, the
  // string would stop before that byte and the page would come out one byte short.
  page += std::string("\x1D\x21\x00", 3);
  page += std::string("\x1B\x45\x00", 3);
  page += "Orvane Till\n";
  page += "\n";
  page += label_line + "\n";
  page += stamp_line + "\n";
  page += "App " + version + "\n";
  page += "\n";
  page += std::string("\x1B\x61\x00", 3);
  page += "Paper width: " + width_text + " characters\n";
  page += "The ruler below should fit on\n";
  page += "one line without wrapping:\n";
  page += ruler + "\n";
  // The dashes take their count from the ruler, so a 24-digit ruler is followed by 24 dashes.
  page += std::string(ruler.size(), '-') + "\n";
  page += pound_line + "\n";
  page += "\n\n\n";
  page += std::string("\x1D\x56\x42\x00", 4);
  return bytes_of(page);
}

// The width is what the caller asks for, while the text, ruler and spaces describe the width that
// is really used. The two differ for requests below 24 or above 64.
struct PageCase {
  int width;
  std::string width_text;
  std::string ruler;
  int pound_spaces;
};

class TestPage : public ::testing::TestWithParam<PageCase> {};

TEST_P(TestPage, IsByteExactForEachWidth) {
  const auto& c = GetParam();
  // The spaces around the address are deliberate: the expected label has none, so the page must
  // trim them.
  const Target target = NetworkTarget{" 192.168.1.50 ", 9100};
  const Bytes page = build_test_page(target, c.width, "15/12/2026, 02:30", "0.1.0");
  // The pound byte and the digits are separate literals because a hex escape would otherwise take
  // in the digits after it. At width 24 the line is 10 characters, 9 spaces and 5 characters.
  const std::string pound_line =
      "Pound sign" + std::string(static_cast<std::size_t>(c.pound_spaces), ' ') + "\xA3" "1.23";
  const std::string label = "Network printer 192.168.1.50:9100";
  // The label has 33 characters, so it stays whole at 42 and above. At 32 it becomes 31 characters
  // and a tilde, at 24 it becomes 23 and a tilde.
  const std::string label_line =
      label.size() <= c.ruler.size() ? label : label.substr(0, c.ruler.size() - 1) + "~";
  EXPECT_EQ(page, expected_page(label_line, "15/12/2026, 02:30", "0.1.0", c.width_text, c.ruler,
                                pound_line));
  // Checks the case itself: a wrong space count in the table shows up here and not just as a page
  // mismatch.
  EXPECT_EQ(pound_line.size(), c.ruler.size());
}

const std::string k24 = "123456789012345678901234";
const std::string k32 = "12345678901234567890123456789012";
const std::string k42 = "123456789012345678901234567890123456789012";
const std::string k48 = "123456789012345678901234567890123456789012345678";
const std::string k64 = "1234567890123456789012345678901234567890123456789012345678901234";

INSTANTIATE_TEST_SUITE_P(Widths, TestPage,
                         ::testing::Values(PageCase{0, "24", k24, 9}, PageCase{10, "24", k24, 9},
                                           PageCase{24, "24", k24, 9},
                                           PageCase{32, "32", k32, 17},
                                           PageCase{42, "42", k42, 27},
                                           PageCase{48, "48", k48, 33},
                                           PageCase{64, "64", k64, 49},
                                           PageCase{100, "64", k64, 49},
                                           PageCase{255, "64", k64, 49}));

TEST(TestPage, Width24CutsTheNetworkLabel) {
  // "Network printer 192.168.1.50:9100" has 33 characters.
  const Bytes page = build_test_page(NetworkTarget{"192.168.1.50", 9100}, 24, "", "0.1.0");
  const std::string text(page.begin(), page.end());
  EXPECT_NE(text.find("\nNetwork printer 192.168~\n"), std::string::npos);
  // An empty stamp prints an empty line.
  EXPECT_NE(text.find("192.168~\n\nApp 0.1.0\n"), std::string::npos);
}

struct FitCase {
  std::string text;
  int width;
  std::string fitted;
};

class FitToWidth : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitToWidth, CutsToWidthMinusOneAndTilde) {
  EXPECT_EQ(fit_to_width(GetParam().text, GetParam().width), GetParam().fitted);
}

// Outer spaces go before the length is measured, so the padded "abcd" fits in 4. Length counts
// characters, not UTF-8 bytes: three Chinese characters take nine bytes and still fit in 3.
INSTANTIATE_TEST_SUITE_P(
    Table, FitToWidth,
    ::testing::Values(FitCase{"abcd", 4, "abcd"}, FitCase{"abcde", 4, "abc~"},
                      FitCase{"  abcd  ", 4, "abcd"}, FitCase{"", 4, ""},
                      FitCase{"\u00E9\u00E9\u00E9\u00E9\u00E9", 4, "\u00E9\u00E9\u00E9~"},
                      FitCase{"\u4E2D\u6587\u5B57", 3, "\u4E2D\u6587\u5B57"}));

TEST(SingleByteText, LatinOneStaysOthersBecomeQuestionMarks) {
  EXPECT_EQ(to_single_byte("\u00A3 \u00E9 \u00FF"), "\xA3 \xE9 \xFF");
  // Each character gives one question mark however many UTF-8 bytes it has, so the four-byte emoji
  // does not become four marks.
  EXPECT_EQ(to_single_byte("\u20AC \u03A9 \u4E2D \U0001F600"), "? ? ? ?");
  Bytes line;
  push_line(line, "Caf\u00E9 \u20AC");
  EXPECT_EQ(line, bytes_of("Caf\xE9 ?\n"));
}

TEST(TestPage, PrinterNameOutsideLatinOnePrintsQuestionMarks) {
  const Bytes page = build_test_page(InstalledTarget{"Bar \u20AC \u03A9"}, 48, "", "0.1.0");
  const std::string text(page.begin(), page.end());
  EXPECT_NE(text.find("\n\nBar ? ?\n"), std::string::npos);
}

struct StampCase {
  std::string stamp;
  int width;
  std::string line;
};

class Stamp : public ::testing::TestWithParam<StampCase> {};

TEST_P(Stamp, DropsControlsKeeps40ThenFits) {
  const Bytes page = build_test_page(InstalledTarget{"P"}, GetParam().width, GetParam().stamp, "1");
  const std::string text(page.begin(), page.end());
  EXPECT_NE(text.find("\nP\n" + GetParam().line + "\nApp 1\n"), std::string::npos)
      << GetParam().stamp;
}

const std::string k50 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwx";

// Control characters go first, then the 40-character cut, then the fit. The 50 letters at width 48
// therefore end at 40 without a tilde, and at width 32 those 40 become 31 and a tilde.
INSTANTIATE_TEST_SUITE_P(
    Table, Stamp,
    ::testing::Values(StampCase{"12:30\n15/12", 48, "12:3015/12"},
                      StampCase{"a\tb\rc\x7F" "d\u0085e", 48, "abcde"},
                      StampCase{k50, 48, k50.substr(0, 40)},
                      StampCase{k50, 32, k50.substr(0, 31) + "~"},
                      StampCase{"\n  x  \n", 48, "x"}));

TEST(TestPage, VersionWithPreReleaseAndBuild) {
  const Bytes page = build_test_page(InstalledTarget{"P"}, 48, "", "1.2.3-beta.1+7");
  const std::string text(page.begin(), page.end());
  EXPECT_NE(text.find("\nApp 1.2.3-beta.1+7\n"), std::string::npos);
}

TEST(DrawerPulse, FiveBytesPerConnector) {
  // Only the third byte changes with the connector number.
  EXPECT_EQ(drawer_pulse(0), (Bytes{0x1B, 0x70, 0x00, 0x19, 0xFA}));
  EXPECT_EQ(drawer_pulse(1), (Bytes{0x1B, 0x70, 0x01, 0x19, 0xFA}));
}

}  // namespace
}  // namespace orv::core
