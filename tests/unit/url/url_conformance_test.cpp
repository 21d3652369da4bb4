// Every case of the public URL conformance data: the href, the origin and each
// component as the JavaScript URL API gives them, and the inputs that must
// fail.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/url/url.hpp"
#include "wpt_json.hpp"

namespace orv::core {
namespace {

// Inputs whose expected result this parser does not give, with the reason.
// Empty: every case passes.
const std::set<std::string> kKnownExceptions = {};

std::string describe(const nlohmann::json& c) {
  std::string text = "input " + c["input"].dump();
  if (c.contains("base") && !c["base"].is_null()) text += " base " + c["base"].dump();
  return text;
}

TEST(UrlConformance, EveryCaseOfTheUrlTestData) {
  auto data = testing::load_testdata("urltestdata.json");
  if (!data) GTEST_SKIP() << "urltestdata.json not found in " << ORV_TESTDATA_DIR;
  for (const auto& c : *data) {
    if (!c.is_object()) continue;  // comments between the cases
    const std::string input = c["input"].get<std::string>();
    if (kKnownExceptions.count(input) != 0) continue;
    SCOPED_TRACE(describe(c));

    std::optional<Result<Url>> base;
    if (c.contains("base") && !c["base"].is_null()) {
      base.emplace(parse_url(c["base"].get<std::string>()));
    }
    const bool expect_failure = c.value("failure", false);
    if (base && !base->ok()) {
      EXPECT_TRUE(expect_failure) << "the base does not parse: " << base->error();
      continue;
    }
    auto url = parse_url(input, base ? &base->value() : nullptr);
    if (expect_failure) {
      EXPECT_FALSE(url.ok()) << "parsed as " << (url.ok() ? url->href() : "");
      continue;
    }
    ASSERT_TRUE(url.ok()) << url.error();
    EXPECT_EQ(url->href(), c["href"].get<std::string>());
    if (c.contains("origin")) {
      EXPECT_EQ(url->origin().serialize(), c["origin"].get<std::string>());
    }
    EXPECT_EQ(url->protocol(), c["protocol"].get<std::string>());
    EXPECT_EQ(url->username(), c["username"].get<std::string>());
    EXPECT_EQ(url->password(), c["password"].get<std::string>());
    EXPECT_EQ(url->host(), c["host"].get<std::string>());
    EXPECT_EQ(url->hostname(), c["hostname"].get<std::string>());
    EXPECT_EQ(url->port(), c["port"].get<std::string>());
    EXPECT_EQ(url->pathname(), c["pathname"].get<std::string>());
    EXPECT_EQ(url->search(), c["search"].get<std::string>());
    EXPECT_EQ(url->hash(), c["hash"].get<std::string>());
  }
}

// Domain to ASCII through the URL parser: output null means the host must
// not parse.
TEST(UrlConformance, EveryCaseOfTheToAsciiData) {
  auto data = testing::load_testdata("toascii.json");
  if (!data) GTEST_SKIP() << "toascii.json not found in " << ORV_TESTDATA_DIR;
  for (const auto& c : *data) {
    if (!c.is_object()) continue;
    const std::string input = c["input"].get<std::string>();
    SCOPED_TRACE("input " + c["input"].dump());
    auto url = parse_url("https://" + input + "/x");
    if (c["output"].is_null()) {
      EXPECT_FALSE(url.ok()) << "parsed as " << (url.ok() ? url->href() : "");
      continue;
    }
    ASSERT_TRUE(url.ok()) << url.error();
    const std::string output = c["output"].get<std::string>();
    EXPECT_EQ(url->host(), output);
    EXPECT_EQ(url->hostname(), output);
    EXPECT_EQ(url->pathname(), "/x");
    EXPECT_EQ(url->href(), "https://" + output + "/x");
  }
}

}  // namespace
}  // namespace orv::core
