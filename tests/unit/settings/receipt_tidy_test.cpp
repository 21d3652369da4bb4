/*
 * Checks the clean-up a receipt printer goes through before it is used: tidy_label normalises the
 * label text, and tidy_receipt_printer trims the target, settles the width and either returns the
 * cleaned printer or an error text for the operator. Both are called directly with values built
 * here, so no file or log takes part. The tables compare whole results, so a change to a limit or
 * to a message shows up as a failed case.
 */
#include "core/settings/receipt_tidy.hpp"

#include <gtest/gtest.h>

#include <string>

namespace orv::core {
namespace {

TEST(TidyLabel, JoinsWordsWithSingleSpacesAndCutsAtSixtyCodePoints) {
  const std::string sixty(60, 'a');
  // Sixty characters make 120 bytes here; a cut at 60 bytes would leave thirty of them and fail
  // the code point case.
  const std::string accented_sixty = [] {
    std::string text;
    for (int i = 0; i < 60; ++i) text += "\xC3\xA9";  // é, two bytes each
    return text;
  }();
  const struct {
    const char* name;
    std::string label;
    std::string expected;
  } cases[] = {
      {"spaces at both ends, a run inside, a tab before the last word", "  Bar   printer\tnumber two ",
       "Bar printer number two"},
      {"line breaks and a no-break space count as white space", "Front\r\n\xC2\xA0" "desk\nprinter",
       "Front desk printer"},
      {"ideographic and em spaces", "\xE3\x80\x80Kitchen\xE2\x80\x83One", "Kitchen One"},
      {"white space only", " \t\n ", ""},
      {"empty", "", ""},
      {"exactly sixty kept", sixty, sixty},
      {"sixty-one cut to sixty", sixty + "b", sixty},
      {"cut counts code points, not bytes", accented_sixty + "\xC3\xA9", accented_sixty},
      {"cut after joining", "  " + std::string(30, 'x') + "     " + std::string(40, 'y'),
       std::string(30, 'x') + " " + std::string(29, 'y')},
      {"other characters kept as they are", "Caf\xC3\xA9 \"Bar\" \\ 1", "Caf\xC3\xA9 \"Bar\" \\ 1"},
  };
  // The joining case shows the order of the steps: joined first, 30 x, a space and 40 y make 71
  // code points, and the cut leaves 29 y. Cutting the raw text first would leave just 23 y.
  for (const auto& c : cases) EXPECT_EQ(tidy_label(c.label), c.expected) << c.name;
}

TEST(TidyReceiptPrinter, TrimsTheTargetAndKeepsInnerSpaces) {
  // A target name loses its outer white space but keeps the double space inside, where a label
  // would have the run collapsed.
  auto windows =
      tidy_receipt_printer({InstalledTarget{" \tEPSON  TM-T20 \n"}, "x", 48, DrawerPin::Pin5});
  ASSERT_TRUE(windows.ok()) << windows.error();
  EXPECT_EQ(windows->target, Target(InstalledTarget{"EPSON  TM-T20"}));
  EXPECT_EQ(windows->drawer, DrawerPin::Pin5);

  auto network = tidy_receipt_printer({NetworkTarget{" 192.168.1.50 ", 9105}, "", 32, DrawerPin::None});
  ASSERT_TRUE(network.ok()) << network.error();
  EXPECT_EQ(network->target, Target(NetworkTarget{"192.168.1.50", 9105}));
  EXPECT_EQ(network->width, 32);
}

TEST(TidyReceiptPrinter, SetsOddWidthsTo48) {
  const std::pair<std::uint8_t, std::uint8_t> cases[] = {{32, 32}, {42, 42}, {48, 48}, {40, 48},
                                                         {0, 48},  {33, 48}, {255, 48}};
  for (const auto& [given, stored] : cases) {
    auto tidy = tidy_receipt_printer({InstalledTarget{"P"}, "", given, DrawerPin::None});
    ASSERT_TRUE(tidy.ok());
    // Cast to int because a std::uint8_t would be printed as a character.
    EXPECT_EQ(tidy->width, stored) << int(given);
  }
}

TEST(TidyReceiptPrinter, FailsWithTheTargetCheckText) {
  const std::string network_text =
      "Network printers must use a local IP address (10.x, 172.16-31.x or 192.168.x) and a port "
      "from 9100 to 9109";
  const struct {
    const char* name;
    Target target;
    std::string text;
  } cases[] = {
      {"public address", NetworkTarget{"8.8.8.8", 9100}, network_text},
      {"loopback", NetworkTarget{"127.0.0.1", 9100}, network_text},
      {"leading zero", NetworkTarget{"192.168.001.50", 9100}, network_text},
      {"host name", NetworkTarget{"printer.local", 9100}, network_text},
      {"port below the range", NetworkTarget{"10.0.0.1", 9099}, network_text},
      {"port above the range", NetworkTarget{"10.0.0.1", 9110}, network_text},
      {"empty name", InstalledTarget{""}, "No printer name was given"},
      {"blank name", InstalledTarget{"   "}, "No printer name was given"},
      {"name too long", InstalledTarget{std::string(257, 'n')}, "No printer name was given"},
  };
  // Label, width and drawer are valid in each round, so the target alone can cause the error.
  for (const auto& c : cases) {
    auto tidy = tidy_receipt_printer({c.target, "label", 48, DrawerPin::None});
    ASSERT_FALSE(tidy.ok()) << c.name;
    EXPECT_EQ(tidy.error(), c.text) << c.name;
  }
}

}  // namespace
}  // namespace orv::core
