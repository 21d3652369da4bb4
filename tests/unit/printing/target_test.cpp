/*
 * Checks how a print target gets from JSON to a destination that may be printed to. Decoding
 * settles just the shape and keeps texts as given, spaces included; the address and name checks
 * then trim them and apply the rules on private addresses, ports and name length. Lock keys and
 * labels are taken straight from a target and do their own trimming. The tests share no state, and
 * most rules are held in tables of accepted and refused inputs.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/printing/target.hpp"

namespace orv::core {
namespace {

// The port is an int for plain table entries and is narrowed to 16 bits at the call, so values
// must stay within 0 to 65535 or a case would test another port.
struct AddressCase {
  std::string host;
  int port;
  bool accepted;
};

class NetworkAddress : public ::testing::TestWithParam<AddressCase> {};

// A bad host and a bad port give the same error and text, so the reply has to name both rules.
TEST_P(NetworkAddress, AcceptsOnlyPrivateDottedDecimalOnPrinterPorts) {
  const auto& c = GetParam();
  auto result = check_network_address(c.host, static_cast<std::uint16_t>(c.port));
  ASSERT_EQ(result.ok(), c.accepted) << "host '" << c.host << "' port " << c.port;
  if (!c.accepted) {
    EXPECT_EQ(result.error(), CheckFailure::NotAllowed);
    const auto reply = to_reply(result.error());
    EXPECT_EQ(reply.error, "not_allowed");
    EXPECT_EQ(reply.detail,
              "Network printers must use a local IP address (10.x, 172.16-31.x or 192.168.x) "
              "and a port from 9100 to 9109");
  }
}

// Edges come in pairs: 172.16 and 172.31 pass while 172.15 and 172.32 fail, and 9100 and 9109 pass
// while 9099 and 9110 fail. Parts with leading zeros are refused, since some parsers read 012 as
// octal 10, and so are short forms such as 10.1.1. White space is trimmed at the ends but refused
// inside. Nothing excludes a last part of 0 or 255.
INSTANTIATE_TEST_SUITE_P(
    Table, NetworkAddress,
    ::testing::Values(
        AddressCase{" 192.168.1.50 ", 9100, true}, AddressCase{"\t192.168.1.50\n", 9100, true},
        AddressCase{"192.168.1.50\u00A0", 9100, true},  // no-break space is white space
        AddressCase{"192.168.001.50", 9100, false}, AddressCase{"10.0.0.0", 9100, true},
        AddressCase{"10.255.255.255", 9109, true}, AddressCase{"172.16.0.1", 9100, true},
        AddressCase{"172.31.255.255", 9100, true}, AddressCase{"192.168.0.1", 9100, true},
        AddressCase{"172.15.0.1", 9100, false}, AddressCase{"172.32.0.1", 9100, false},
        AddressCase{"192.169.0.1", 9100, false}, AddressCase{"127.0.0.1", 9100, false},
        AddressCase{"8.8.8.8", 9100, false}, AddressCase{"169.254.1.1", 9100, false},
        AddressCase{"100.64.0.1", 9100, false}, AddressCase{"printer.local", 9100, false},
        AddressCase{"::1", 9100, false}, AddressCase{"fe80::1", 9100, false},
        AddressCase{"10.1.1", 9100, false}, AddressCase{"10", 9100, false},
        AddressCase{"0x0a.0.0.1", 9100, false}, AddressCase{"012.0.0.1", 9100, false},
        AddressCase{"10.0.0.256", 9100, false}, AddressCase{"10.0.0.1.", 9100, false},
        AddressCase{".10.0.0.1", 9100, false}, AddressCase{"10..0.1", 9100, false},
        AddressCase{"10.0.0.1:9100", 9100, false}, AddressCase{"10.0.0.1 x", 9100, false},
        AddressCase{"10.0 .0.1", 9100, false}, AddressCase{"10.0.0.0001", 9100, false},
        AddressCase{"10.000.0.1", 9100, false}, AddressCase{"+10.0.0.1", 9100, false},
        AddressCase{"", 9100, false}, AddressCase{"   ", 9100, false},
        AddressCase{"10.0.0.1", 9099, false}, AddressCase{"10.0.0.1", 9110, false},
        AddressCase{"10.0.0.1", 9100, true}, AddressCase{"10.0.0.1", 9109, true},
        AddressCase{"10.0.0.1", 0, false}, AddressCase{"10.0.0.1", 65535, false},
        AddressCase{"10.0.0.0", 9105, true}, AddressCase{"0.0.0.0", 9100, false},
        AddressCase{"255.255.255.255", 9100, false}));

// The printed form is built from the four parsed numbers and the port, so the spaces around the
// input can't reach it.
TEST(NetworkAddress, DestinationHoldsTheParsedAddressAndPort) {
  auto result = check_network_address(" 192.168.1.50 ", 9100);
  ASSERT_TRUE(result.ok());
  const auto& destination = std::get<NetworkDestination>(*result);
  EXPECT_EQ(destination.address, (Ipv4Address{{192, 168, 1, 50}}));
  EXPECT_EQ(destination.port, 9100);
  EXPECT_EQ(format_address(destination), "192.168.1.50:9100");
}

// For a refused name the trimmed text is left empty and isn't compared.
struct NameCase {
  std::string name;
  bool accepted;
  std::string trimmed;
};

class PrinterName : public ::testing::TestWithParam<NameCase> {};

// A name that is empty after trimming, too long or holds a NUL gives one and the same error, which
// is reported as not_found.
TEST_P(PrinterName, TrimmedOneTo256CodePointsWithoutNul) {
  const auto& c = GetParam();
  auto result = check_printer_name(c.name);
  ASSERT_EQ(result.ok(), c.accepted);
  if (c.accepted) {
    EXPECT_EQ(std::get<InstalledDestination>(*result).name, c.trimmed);
  } else {
    EXPECT_EQ(result.error(), CheckFailure::NoPrinterName);
    const auto reply = to_reply(result.error());
    EXPECT_EQ(reply.error, "not_found");
    EXPECT_EQ(reply.detail, "No printer name was given");
  }
}

// Appends the unit whole, so a two-byte character repeated 256 times gives 512 bytes but 256 code
// points.
std::string repeat(std::string_view unit, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += unit;
  return out;
}

// The length is counted after trimming: 256 letters with a space on each side are 258 code points
// and still pass. The names with a NUL are built with an explicit length, because a plain literal
// would end at the NUL and "Bar" alone would be accepted.
INSTANTIATE_TEST_SUITE_P(
    Table, PrinterName,
    ::testing::Values(NameCase{"", false, ""}, NameCase{"   ", false, ""},
                      NameCase{"\u3000\u2028", false, ""},
                      NameCase{" Kitchen ", true, "Kitchen"},
                      NameCase{repeat("a", 256), true, repeat("a", 256)},
                      NameCase{repeat("a", 257), false, ""},
                      // 256 code points of two bytes each are still 256 characters.
                      NameCase{repeat("\u00E9", 256), true, repeat("\u00E9", 256)},
                      NameCase{repeat("\u00E9", 257), false, ""},
                      NameCase{" " + repeat("b", 256) + " ", true, repeat("b", 256)},
                      NameCase{std::string("Bar\0Two", 7), false, ""},
                      NameCase{std::string("\0", 1), false, ""}));

// The spaces in " Bar " survive, as decoding doesn't trim; that is left to the name check.
TEST(TargetJson, ReadsBothKindsInAnyMemberOrderAndIgnoresOthers) {
  auto windows = parse_target(R"({"name":" Bar ","extra":1,"kind":"windows"})");
  ASSERT_TRUE(windows.ok()) << windows.error();
  EXPECT_EQ(std::get<InstalledTarget>(*windows).name, " Bar ");

  auto network = parse_target(R"({"port":9100,"host":"10.0.0.5","kind":"network"})");
  ASSERT_TRUE(network.ok()) << network.error();
  EXPECT_EQ(std::get<NetworkTarget>(*network), (NetworkTarget{"10.0.0.5", 9100}));
}

// The text is compared whole, so moving a member, even with the same values, fails here.
TEST(TargetJson, WritesMembersInFixedOrder) {
  EXPECT_EQ(target_to_json(Target{NetworkTarget{"10.0.0.5", 9100}}).dump(),
            R"({"kind":"network","host":"10.0.0.5","port":9100})");
  EXPECT_EQ(target_to_json(Target{InstalledTarget{"Bar"}}).dump(),
            R"({"kind":"windows","name":"Bar"})");
}

class BadTargetJson : public ::testing::TestWithParam<std::string> {};

TEST_P(BadTargetJson, IsUndecodable) {
  auto result = parse_target(GetParam());
  EXPECT_FALSE(result.ok()) << GetParam();
  // The expectation above doesn't stop the test, so the error is read just when there is one.
  if (!result.ok()) {
    EXPECT_FALSE(result.error().empty());
  }
}

// Unknown members are ignored, but a repeated one is refused even when both values agree, as with
// the two kinds here. Kinds are case-sensitive. A port must be a whole number that fits 16 bits:
// 65536 is refused rather than wrapped to 0.
INSTANTIATE_TEST_SUITE_P(
    Table, BadTargetJson,
    ::testing::Values(R"({"kind":"windows"})", R"({"kind":"network","host":"10.0.0.5"})",
                      R"({"kind":"network","port":9100})", R"({"name":"Bar"})",
                      R"({"kind":"Windows","name":"Bar"})", R"({"kind":"usb","name":"Bar"})",
                      R"({"kind":1,"name":"Bar"})", R"({"kind":"windows","name":5})",
                      R"({"kind":"windows","name":null})",
                      R"({"kind":"network","host":10,"port":9100})",
                      R"({"kind":"network","host":"10.0.0.5","port":"9100"})",
                      R"({"kind":"network","host":"10.0.0.5","port":-1})",
                      R"({"kind":"network","host":"10.0.0.5","port":65536})",
                      R"({"kind":"network","host":"10.0.0.5","port":9100.5})",
                      R"({"kind":"windows","name":"Bar","name":"Kitchen"})",
                      R"({"kind":"windows","kind":"windows","name":"Bar"})", R"(["windows"])",
                      R"("windows")", R"(null)"));

// Decoding takes ports 0 and 65535 and even the host "x", although the address check refuses both
// ports. A target that decodes is therefore not yet one that may be printed to.
TEST(TargetJson, AcceptsTheWholePortRange) {
  for (int port : {0, 65535}) {
    auto result = parse_target(R"({"kind":"network","host":"x","port":)" +
                               std::to_string(port) + "}");
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(std::get<NetworkTarget>(*result).port, port);
  }
}

struct KeyCase {
  Target target;
  std::string key;
  std::string label;
};

class KeysAndLabels : public ::testing::TestWithParam<KeyCase> {};

// The key is trimmed and, for installed printers, lower-cased, so " Kitchen " and "kitchen" share
// one lock. The label is trimmed but keeps its capitals for display.
TEST_P(KeysAndLabels, UseTheTrimmedTexts) {
  EXPECT_EQ(lock_key(GetParam().target), GetParam().key);
  EXPECT_EQ(target_label(GetParam().target), GetParam().label);
}

// The prefixes w: and n: keep the two kinds apart, so an installed printer named like an address
// can't share a network printer's key. Lower-casing has to cover all of Unicode: Ü becomes ü, and
// one code point may turn into two.
INSTANTIATE_TEST_SUITE_P(
    Table, KeysAndLabels,
    ::testing::Values(KeyCase{InstalledTarget{" Kitchen "}, "w:kitchen", "Kitchen"},
                      KeyCase{InstalledTarget{"kitchen"}, "w:kitchen", "kitchen"},
                      KeyCase{InstalledTarget{"KÜCHE"}, "w:k\u00FCche", "KÜCHE"},
                      // Full lower-casing: capital I with dot above becomes i and a combining dot.
                      KeyCase{InstalledTarget{"\u0130"}, "w:i\u0307", "\u0130"},
                      KeyCase{InstalledTarget{"\u03A3\u039F"}, "w:\u03C3\u03BF", "\u03A3\u039F"},
                      KeyCase{NetworkTarget{"192.168.1.50", 9100}, "n:192.168.1.50:9100",
                              "Network printer 192.168.1.50:9100"},
                      KeyCase{NetworkTarget{" 10.0.0.7 ", 9105}, "n:10.0.0.7:9105",
                              "Network printer 10.0.0.7:9105"}));

}  // namespace
}  // namespace orv::core
