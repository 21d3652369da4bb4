#include <gtest/gtest.h>

#include "bridge_test_support.hpp"
#include "core/url/reference_urls.hpp"

namespace orv::core {
namespace {

using orv::testing::FakeHost;
using orv::testing::LogRecorder;

struct CallerCase {
  std::string page;
  bool allowed;
};

class CheckCaller : public ::testing::TestWithParam<CallerCase> {};

// Explicit reference URLs, so the cases do not depend on the build's values.
const ReferenceUrls kUrls = make_reference_urls("https://till.orvane.example/", "orvtill://localhost");

TEST_P(CheckCaller, AllowsOnlyTheLocalOriginAndTheSiteOrigin) {
  FakeHost host;
  host.set_url("main", GetParam().page);
  LogRecorder recorder;
  auto result = check_caller(host, WebViewRef{"main"}, kUrls);
  EXPECT_EQ(result.ok(), GetParam().allowed) << GetParam().page;
  const auto records = recorder.records();
  if (GetParam().allowed) {
    EXPECT_TRUE(records.empty());
  } else {
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "This page can't use the till bridge");
    ASSERT_EQ(records.size(), 1u) << GetParam().page;
    EXPECT_EQ(records[0].level, log::Level::Warn);
    EXPECT_EQ(records[0].target, "orv_till_lib::bridge");
    EXPECT_EQ(records[0].message, "refused a bridge call from " + GetParam().page);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CheckCaller,
    ::testing::Values(
        CallerCase{"orvtill://localhost/index.html?next=%2Fdevice&why=offline", true},
        CallerCase{"orvtill://localhost/", true},
        CallerCase{"https://till.orvane.example/device", true},
        CallerCase{"https://till.orvane.example/bills/7?x=1#top", true},
        CallerCase{"https://till.orvane.example:443/device", true},
        CallerCase{"https://TILL.Orvane.Example/", true},
        CallerCase{"https://user:pw@till.orvane.example/", true},
        CallerCase{"blob:https://till.orvane.example/6a1e-42", true},
        CallerCase{"https://till.orvane.example:8443/device", false},
        CallerCase{"http://till.orvane.example/device", false},
        CallerCase{"https://evil.example/device", false},
        CallerCase{"https://till.orvane.example.evil.example/", false},
        CallerCase{"about:blank", false},
        CallerCase{"data:text/html,hello", false},
        CallerCase{"file:///C:/till/index.html", false},
        CallerCase{"orvtill://otherhost/index.html", false},
        CallerCase{"blob:https://evil.example/6a1e", false}));

TEST(CheckCaller, CredentialsInARefusedPageStayOutOfTheLog) {
  FakeHost host;
  host.set_url("main", "https://till:s3cret@evil.example/pay?x=1");
  LogRecorder recorder;
  auto result = check_caller(host, WebViewRef{"main"}, kUrls);
  ASSERT_FALSE(result.ok());
  const auto records = recorder.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].message, "refused a bridge call from https://evil.example/pay?x=1");
}

TEST(CheckCaller, HostAndParserFailuresAreReturnedAsTheyAre) {
  FakeHost host;
  LogRecorder recorder;
  host.fail_current_url(std::string("the web view is gone"));
  auto no_url = check_caller(host, WebViewRef{"main"}, kUrls);
  ASSERT_FALSE(no_url.ok());
  EXPECT_EQ(no_url.error(), "the web view is gone");

  host.fail_current_url(std::nullopt);
  host.set_url("main", "not a url");
  auto unparsable = check_caller(host, WebViewRef{"main"}, kUrls);
  ASSERT_FALSE(unparsable.ok());
  EXPECT_NE(unparsable.error(), "This page can't use the till bridge");
  EXPECT_FALSE(unparsable.error().empty());
  EXPECT_TRUE(recorder.records().empty());
}

TEST(CheckCaller, TheParseFromTheCallsArrivalCountsOnlyWhileThePageShowsTheSameText) {
  auto parsed = [](std::string text) {
    return ParsedUrlText{text, parse_url(text)};
  };
  struct Case {
    const char* name;
    std::string page_now;
    ParsedUrlText page_at_call;
    bool allowed;
  };
  const Case cases[] = {
      {"same page on the site", "https://till.orvane.example/device",
       parsed("https://till.orvane.example/device"), true},
      {"left the site since the call came in", "https://evil.example/device",
       parsed("https://till.orvane.example/device"), false},
      {"came onto the site since", "https://till.orvane.example/device",
       parsed("https://evil.example/device"), true},
      // The same text: the parse made on arrival is the one judged, not a new one.
      {"same text, parse reused", "https://evil.example/device",
       ParsedUrlText{"https://evil.example/device", parse_url("https://till.orvane.example/")}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host;
    host.set_url("main", c.page_now);
    LogRecorder recorder;
    auto result = check_caller(host, WebViewRef{"main"}, kUrls, &c.page_at_call);
    EXPECT_EQ(result.ok(), c.allowed);
    if (!c.allowed) {
      EXPECT_EQ(result.error(), "This page can't use the till bridge");
      ASSERT_EQ(recorder.records().size(), 1u);
      EXPECT_EQ(recorder.records()[0].message, "refused a bridge call from " + c.page_now);
    }
  }

  // A text that did not parse on arrival fails with the parser's text, as a
  // fresh parse would.
  FakeHost host;
  host.set_url("main", "not a url");
  const ParsedUrlText unparsable = parsed("not a url");
  ASSERT_FALSE(unparsable.url.ok());
  auto result = check_caller(host, WebViewRef{"main"}, kUrls, &unparsable);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), unparsable.url.error());
}

TEST(CheckCaller, WorksWithTheBuildsReferenceUrls) {
  const ReferenceUrls urls = make_reference_urls(build::kSiteUrl, build::kLocalOrigin);
  FakeHost host;
  host.set_url("main", orv::testing::site_page("device?repair=1"));
  EXPECT_TRUE(check_caller(host, WebViewRef{"main"}, urls).ok());
  host.set_url("main", start_page_url(urls.local_origin).href() + "?next=%2Fdevice&why=offline");
  EXPECT_TRUE(check_caller(host, WebViewRef{"main"}, urls).ok());
  host.set_url("main", "about:blank");
  EXPECT_FALSE(check_caller(host, WebViewRef{"main"}, urls).ok());
}

}  // namespace
}  // namespace orv::core
