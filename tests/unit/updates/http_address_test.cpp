// The updater's addresses as an HTTP client that splits them itself reads
// them: the program's URL rules, http and https only, redirects resolved
// against the address that sent them.
#include "core/updates/http_address.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace orv::core {
namespace {

// One address and the parts expected from it. GoogleTest builds the test's name from name, so it
// must be unique in the list and hold letters, digits and underscores, without spaces. A base of
// std::nullopt stands for an address that no redirect led to.
struct AddressCase {
  std::string name;
  std::string address;
  std::optional<std::string> base;
  HttpAddress read;
};

class ReadHttpAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(ReadHttpAddress, SplitsTheAddressForAConnection) {
  const AddressCase& c = GetParam();
  // The base goes in as a pointer, null for none. It points into the test parameter itself, which
  // outlives the call.
  auto read = read_http_address(c.address, c.base ? &*c.base : nullptr);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->href, c.read.href);
  EXPECT_EQ(read->secure, c.read.secure);
  EXPECT_EQ(read->host, c.read.host);
  EXPECT_EQ(read->authority, c.read.authority);
  EXPECT_EQ(read->port, c.read.port);
  EXPECT_EQ(read->path_and_query, c.read.path_and_query);
}

// The relative case, traced: the base path /till/v2/latest.json loses its last segment, .. then
// drops v2, and dl/installer.exe?x=1 is added to /till/ with its query. In the last case an
// absolute address replaces the base altogether, even its scheme.
INSTANTIATE_TEST_SUITE_P(
    Addresses, ReadHttpAddress,
    ::testing::Values(AddressCase{"https_default_port",
                                  "https://updates.example.com/till/latest.json?channel=stable",
                                  std::nullopt,
                                  {"https://updates.example.com/till/latest.json?channel=stable",
                                   true, "updates.example.com", "updates.example.com", 443,
                                   "/till/latest.json?channel=stable"}},
                      AddressCase{"http_with_port",
                                  "http://127.0.0.1:8080/a",
                                  std::nullopt,
                                  {"http://127.0.0.1:8080/a", false, "127.0.0.1", "127.0.0.1:8080",
                                   8080, "/a"}},
                      AddressCase{"ipv6_without_brackets_for_the_connection",
                                  "http://[::1]:9000/",
                                  std::nullopt,
                                  {"http://[::1]:9000/", false, "::1", "[::1]:9000", 9000, "/"}},
                      AddressCase{"relative_redirect_against_its_base",
                                  "../dl/installer.exe?x=1",
                                  "https://updates.example.com/till/v2/latest.json",
                                  {"https://updates.example.com/till/dl/installer.exe?x=1", true,
                                   "updates.example.com", "updates.example.com", 443,
                                   "/till/dl/installer.exe?x=1"}},
                      AddressCase{"absolute_redirect_to_another_server",
                                  "http://mirror.example.net/f",
                                  "https://updates.example.com/latest.json",
                                  {"http://mirror.example.net/f", false, "mirror.example.net",
                                   "mirror.example.net", 80, "/f"}}),
    [](const auto& test_case) { return test_case.param.name; });

TEST(ReadHttpAddress, RefusesWhatIsNoHttpAddress) {
  auto ftp = read_http_address("ftp://updates.example.com/latest.json", nullptr);
  ASSERT_FALSE(ftp);
  EXPECT_EQ(ftp.error(),
            "the address ftp://updates.example.com/latest.json is not an http or https address");

  const std::string base = "https://updates.example.com/latest.json";
  // A full address is not resolved against the base, so an https base does not make a file address
  // acceptable.
  auto file = read_http_address("file:///etc/passwd", &base);
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error(), "the address file:///etc/passwd is not an http or https address");

  auto invalid = read_http_address("not an address", nullptr);
  ASSERT_FALSE(invalid);
  // rfind with position 0 is a test for a prefix. The reason after the colon is left open here and
  // printed if the prefix differs.
  EXPECT_EQ(invalid.error().rfind("the address not an address is not valid: ", 0), 0u)
      << invalid.error();
}

}  // namespace
}  // namespace orv::core
