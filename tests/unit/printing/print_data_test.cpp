/*
 * Checks which base64 texts decode_print_data accepts, where its size limit lies, and which pins
 * check_drawer_pin lets through. A table of texts goes through one parameterised test that expects
 * either a failure kind or exact bytes. The limit tests build their input with base64_of_zeros, so
 * the decoded size can be set to the limit or one byte past it. The remaining tests fix the reply
 * texts that a caller gets for each failure.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/printing/print_data.hpp"

namespace orv::core {
namespace {

std::string base64_of_zeros(std::size_t bytes) {
  // Every three zero bytes are "AAAA"; one or two left over end in "==" or "=".
  std::string out(bytes / 3 * 4, 'A');
  // Five bytes, for example, give one full group "AAAA" and two left over, so "AAAAAAA=". The
  // division above comes before the multiplication to count whole groups only.
  if (bytes % 3 == 1) out += "AA==";
  if (bytes % 3 == 2) out += "AAA=";
  return out;
}

// When failure is set, decoded is not looked at; otherwise the bytes must match exactly.
struct DataCase {
  std::string name;
  std::string text;
  std::optional<CheckFailure> failure;
  Bytes decoded;
};

class PrintData : public ::testing::TestWithParam<DataCase> {};

TEST_P(PrintData, DecodesStrictCanonicalBase64) {
  const auto& c = GetParam();
  auto result = decode_print_data(c.text);
  if (c.failure) {
    ASSERT_FALSE(result.ok()) << c.name;
    EXPECT_EQ(result.error(), *c.failure) << c.name;
  } else {
    ASSERT_TRUE(result.ok()) << c.name;
    EXPECT_EQ(*result, c.decoded) << c.name;
  }
}

// Canonical means that bits which belong to no byte are zero. "/w==" is 111111 110000: eight bits
// make 0xFF and the last four are zero. In "AB==" those four are 0001, and in "AAB=" the last two
// bits of B are 01, so both are refused although a lenient decoder would take them.
INSTANTIATE_TEST_SUITE_P(
    Table, PrintData,
    ::testing::Values(
        DataCase{"empty", "", CheckFailure::BadData, {}},
        DataCase{"only white space", " \n\t ", CheckFailure::BadData, {}},
        DataCase{"three zero bytes", "AAAA", std::nullopt, {0, 0, 0}},
        DataCase{"trimmed", "  AAAA\r\n", std::nullopt, {0, 0, 0}},
        DataCase{"hello", "aGVsbG8=", std::nullopt, {'h', 'e', 'l', 'l', 'o'}},
        DataCase{"several groups",
                 "aGVsbG8sIHdvcmxk",
                 std::nullopt,
                 {'h', 'e', 'l', 'l', 'o', ',', ' ', 'w', 'o', 'r', 'l', 'd'}},
        DataCase{"several groups, padded",
                 "aGVsbG8gd29ybGQ=",
                 std::nullopt,
                 {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
        DataCase{"bad symbol in an early group", "AA*AAAAA", CheckFailure::BadData, {}},
        DataCase{"one byte", "/w==", std::nullopt, {0xFF}},
        DataCase{"all symbols", "+/+/", std::nullopt, {0xFB, 0xFF, 0xBF}},
        DataCase{"no padding", "AA", CheckFailure::BadData, {}},
        DataCase{"short padding", "AA=", CheckFailure::BadData, {}},
        DataCase{"surplus padding", "AA===", CheckFailure::BadData, {}},
        DataCase{"padding group of four", "AAAA====", CheckFailure::BadData, {}},
        DataCase{"unused bits set, two pad", "AB==", CheckFailure::BadData, {}},
        DataCase{"unused bits set, one pad", "AAB=", CheckFailure::BadData, {}},
        DataCase{"padding in the middle", "AA==AAAA", CheckFailure::BadData, {}},
        DataCase{"symbol after padding", "A=A=", CheckFailure::BadData, {}},
        DataCase{"inner space", "AA AA", CheckFailure::BadData, {}},
        DataCase{"inner line break", "AAAA\nAAAA", CheckFailure::BadData, {}},
        DataCase{"url-safe minus", "-AAA", CheckFailure::BadData, {}},
        DataCase{"url-safe underscore", "_AAA", CheckFailure::BadData, {}},
        DataCase{"non-ASCII", "AA\u00C9A", CheckFailure::BadData, {}},
        DataCase{"three symbols", "AAA", CheckFailure::BadData, {}}));

TEST(PrintDataLimits, AcceptsExactly256KiBAndRefusesOneByteMore) {
  auto largest = decode_print_data(base64_of_zeros(kMaxPrintBytes));
  ASSERT_TRUE(largest.ok());
  EXPECT_EQ(largest->size(), 262'144u);

  const std::string one_more = base64_of_zeros(kMaxPrintBytes + 1);
  // The limit of 262,144 bytes leaves one byte over and 262,145 leaves two; both round up to
  // 87,382 groups, or 349,528 symbols. The text length cannot tell them apart, so the decoded size
  // has to be checked as well.
  ASSERT_EQ(one_more.size(), 349'528u);  // still within the pre-check
  auto too_large = decode_print_data(one_more);
  ASSERT_FALSE(too_large.ok());
  EXPECT_EQ(too_large.error(), CheckFailure::TooLarge);
}

TEST(PrintDataLimits, LongTextIsTooLargeWithoutDecoding) {
  // Not base64 at all, but long: the size check comes first.
  EXPECT_EQ(decode_print_data(std::string(349'529, '!')).error(), CheckFailure::TooLarge);
  // One symbol fewer gets past the length check, so the same bad symbols are now reported as bad
  // data.
  EXPECT_EQ(decode_print_data(std::string(349'528, '!')).error(), CheckFailure::BadData);
  // White space around it does not count.
  EXPECT_TRUE(decode_print_data("  " + base64_of_zeros(kMaxPrintBytes) + "  ").ok());
}

TEST(PrintDataReplies, CarryTheFixedTexts) {
  // The dumped text is compared whole, so the order of the keys counts as well as their values.
  EXPECT_EQ(print_reply_to_json(to_reply(CheckFailure::TooLarge)).dump(),
            R"({"ok":false,"error":"too_large","detail":"The print is larger than 256 KB"})");
  EXPECT_EQ(print_reply_to_json(to_reply(CheckFailure::BadData)).dump(),
            R"({"ok":false,"error":"bad_data","detail":"The print data was not valid"})");
}

TEST(DrawerPin, ZeroAndOneAreTheTwoConnectors) {
  EXPECT_EQ(*check_drawer_pin(0), 0);
  EXPECT_EQ(*check_drawer_pin(1), 1);
  // 2 and 5 are the pin numbers in the message, not values to pass: pin 5 is chosen with 1. 255 is
  // the largest value a std::uint8_t can hold.
  for (int pin : {2, 5, 255}) {
    auto result = check_drawer_pin(static_cast<std::uint8_t>(pin));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(),
              reply_failure("bad_data", "The drawer pin must be 0 (pin 2) or 1 (pin 5)"));
  }
}

}  // namespace
}  // namespace orv::core
