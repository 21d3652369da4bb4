// The Windows opener hands the shell web addresses only: a path or another
// scheme would make the shell run a program or open a file.
#include "platform/windows/system/shell_opener.hpp"

#include <gtest/gtest.h>

#include <string>

namespace orv::platform {
namespace {

// Each case pairs an address with whether is_web_address must accept it, and the table runs
// through that check alone, so no browser or program starts. A separate test then calls the opener
// itself with a refused path and checks the error it hands back.
struct AddressCase {
  const char* url;
  bool opened;
};

class WebAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(WebAddress, OnlyHttpAndHttpsAddressesReachTheShell) {
  EXPECT_EQ(is_web_address(GetParam().url), GetParam().opened) << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(Cases, WebAddress,
                         ::testing::Values(AddressCase{"https://example.org/help?x=1#top", true},
                                           AddressCase{"HTTPS://EXAMPLE.ORG/", true},
                                           AddressCase{"http://example.org", true},
                                           AddressCase{"", false}, AddressCase{"https://", false},
                                           AddressCase{"https:///C:/Windows/notepad.exe", false},
                                           AddressCase{"C:\\Windows\\System32\\calc.exe", false},
                                           AddressCase{"calc.exe", false},
                                           AddressCase{"file:///C:/Windows/System32/calc.exe",
                                                       false},
                                           AddressCase{"\\\\server\\share\\tool.exe", false},
                                           AddressCase{"mailto:till@example.org", false},
                                           AddressCase{"javascript:alert(1)", false},
                                           AddressCase{"https://example.org/a b", false},
                                           AddressCase{"https://example.org/\x01", false},
                                           AddressCase{" https://example.org/", false}));

// The exact error text shows that the refusal came from the address check and not from a failed
// start.
TEST(ShellOpener, RefusesAPathWithoutAskingTheShell) {
  ShellOpener opener;
  auto opened = opener.open_url("C:\\Windows\\System32\\calc.exe");
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), "not a web address: C:\\Windows\\System32\\calc.exe");
}

}  // namespace
}  // namespace orv::platform
