/*
 * Checks what the shell does with each address a page wants to go to. A navigation either loads,
 * is handed to the default browser or is blocked, and the policy reports this through its return
 * value, the opener, the log and the last site location. The table covers single navigations on
 * fresh objects, and the later tests cover sequences, new windows and page load lines. Because
 * location, opener and log are compared together, a rule that has the right answer but a wrong
 * side effect still fails.
 */
#include "core/shell/navigation_policy.hpp"

#include <gtest/gtest.h>

#include "support/shell_fakes.hpp"

namespace orv::core {
namespace {

using testing::LogCapture;
using testing::RecordingOpener;

std::string site(const std::string& rest) {
  // The site URL ends with "/"; `rest` starts after it.
  return std::string(testing::kTestSiteUrl) + rest;
}

// The lists are compared exactly, so an empty one says that nothing may be opened or logged.
struct NavigationCase {
  // Becomes part of the gtest name, so it must be unique and hold just letters, digits and
  // underscores.
  std::string name;
  std::string url;
  bool loads;
  std::string last_location;  // after the navigation
  std::vector<std::string> opened;
  std::vector<std::string> log;  // messages, in order
};

class NavigationPolicyTest : public ::testing::TestWithParam<NavigationCase> {};

TEST_P(NavigationPolicyTest, DecidesAndRecords) {
  const auto& c = GetParam();
  RecordingOpener opener;
  LastTillLocation last;
  // The policy reports through opener and last, so both are declared first and outlive it.
  NavigationPolicy policy(opener, last, testing::test_urls());
  LogCapture capture;

  EXPECT_EQ(policy.on_navigation(c.url), c.loads);
  // A fresh location starts as "/device"; cases that expect this value show that the navigation
  // left it alone, apart from the one that visits /device itself.
  EXPECT_EQ(last.get(), c.last_location);
  EXPECT_EQ(opener.opened, c.opened);
  EXPECT_EQ(capture.messages(), c.log);
}

// Pages from this origin load, but they don't count as a till location.
const std::string kLocal = std::string(testing::kTestLocalOrigin);

INSTANTIATE_TEST_SUITE_P(
    Rules, NavigationPolicyTest,
    ::testing::Values(
        NavigationCase{"site_page_with_query_and_fragment", site("till?table=4#bill"), true,
                       "/till?table=4", {}, {}},
        NavigationCase{"site_page_default_port_written", "https://till.orvane.example:443/device",
                       true, "/device", {}, {}},
        NavigationCase{"site_host_letter_case", "https://TILL.orvane.example/Till", true, "/Till",
                       {}, {}},
        NavigationCase{"start_page_with_query", kLocal + "/index.html?next=%2Ftill&why=crash",
                       true, "/device", {}, {}},
        NavigationCase{"about_blank", "about:blank", true, "/device", {}, {}},
        NavigationCase{"about_srcdoc", "about:srcdoc", true, "/device", {}, {}},
        NavigationCase{"about_blank_with_fragment", "about:blank#x", false, "/device", {},
                       {"blocked navigation to about:blank#x"}},
        NavigationCase{"about_blank_with_query", "about:blank?q", false, "/device", {},
                       {"blocked navigation to about:blank?q"}},
        NavigationCase{"about_blank_the_engine_blocked", "about:blank#blocked", false, "/device",
                       {}, {"blocked navigation to about:blank#blocked"}},
        NavigationCase{"another_about_address", "about:foo", false, "/device", {},
                       {"blocked navigation to about:foo"}},
        NavigationCase{"about_blank_in_capitals", "ABOUT:BLANK", false, "/device", {},
                       {"blocked navigation to about:BLANK"}},
        NavigationCase{"about_blank_with_a_path", "about:blank/x", false, "/device", {},
                       {"blocked navigation to about:blank/x"}},
        NavigationCase{"site_over_http", "http://till.orvane.example/device", false, "/device",
                       {}, {"blocked navigation to http://till.orvane.example/device"}},
        NavigationCase{"site_host_other_port", "https://till.orvane.example:8443/device", false,
                       "/device", {"https://till.orvane.example:8443/device"},
                       {"opening https://till.orvane.example:8443/device in the default browser"}},
        NavigationCase{"other_https_host", "https://Example.COM/a b?x#y", false, "/device",
                       {"https://example.com/a%20b?x#y"},
                       {"opening https://example.com/a%20b?x#y in the default browser"}},
        NavigationCase{"http_elsewhere", "http://example.com/", false, "/device", {},
                       {"blocked navigation to http://example.com/"}},
        NavigationCase{"mailto", "mailto:till@example.com", false, "/device", {},
                       {"blocked navigation to mailto:till@example.com"}},
        NavigationCase{"tel", "tel:+44123", false, "/device", {},
                       {"blocked navigation to tel:+44123"}},
        NavigationCase{"file", "file:///C:/secret.txt", false, "/device", {},
                       {"blocked navigation to file:///C:/secret.txt"}}),
    [](const auto& test_case) { return test_case.param.name; });

TEST(NavigationPolicy, LastLocationFollowsTheLatestSitePageOnly) {
  RecordingOpener opener;
  LastTillLocation last;
  NavigationPolicy policy(opener, last, testing::test_urls());
  EXPECT_EQ(last.get(), "/device");
  policy.on_navigation(site("till?table=4"));
  // Neither the start page nor an address sent to the browser may replace the till page, so it is
  // still known after a reload page was shown.
  policy.on_navigation(std::string(testing::kTestLocalOrigin) + "/index.html?why=reload");
  policy.on_navigation("https://example.com/");
  EXPECT_EQ(last.get(), "/till?table=4");
  policy.on_navigation(site("bills"));
  EXPECT_EQ(last.get(), "/bills");
}

TEST(NavigationPolicy, NewWindowsOpenNothingButOtherHttpsGoesToTheBrowser) {
  RecordingOpener opener;
  LastTillLocation last;
  NavigationPolicy policy(opener, last, testing::test_urls());
  LogCapture capture;
  // A new window for the site is dropped, without loading it or changing the last location.
  policy.on_new_window(site("till"));
  // Plain http is dropped too, and without the "blocked navigation" line that on_navigation would
  // log.
  policy.on_new_window("http://example.com/");
  policy.on_new_window("https://example.com/help");
  EXPECT_EQ(opener.opened, std::vector<std::string>{"https://example.com/help"});
  // Even the address that was opened leaves no log line, unlike in on_navigation.
  EXPECT_TRUE(capture.messages().empty());
  EXPECT_EQ(last.get(), "/device");
}

TEST(NavigationPolicy, PageLoadLogsOriginAndPathOnFinishOnly) {
  RecordingOpener opener;
  LastTillLocation last;
  NavigationPolicy policy(opener, last, testing::test_urls());
  LogCapture capture;
  // The start of a load isn't logged, so the four calls here give three records.
  policy.on_page_load(site("till?table=4#x"), PageLoadEvent::Started);
  policy.on_page_load(site("till?table=4#x"), PageLoadEvent::Finished);
  policy.on_page_load("about:blank", PageLoadEvent::Finished);
  policy.on_page_load("http://127.0.0.1:8123/device", PageLoadEvent::Finished);
  auto records = capture.records();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].message, "page loaded: https://till.orvane.example/till");
  // The text is the scheme, "://" and the rest, so an address without a host is written with
  // slashes it didn't have.
  EXPECT_EQ(records[1].message, "page loaded: about://blank");
  // Loads are logged for any of these origins, not just the site, and a port that isn't the
  // default is kept.
  EXPECT_EQ(records[2].message, "page loaded: http://127.0.0.1:8123/device");
  EXPECT_EQ(records[0].target, "orv_till_lib::shell");
  EXPECT_EQ(records[0].level, log::Level::Info);
}

// Each URL kind written once: the origin and the path, or for a blob: page
// the address as it is; never a query or a fragment.
TEST(NavigationPolicy, PageLoadTextWritesEachAddressOnce) {
  struct Case {
    const char* url;
    const char* text;
  };
  // A blob: address already holds its origin, so putting one in front would write it twice; it
  // stays as it is apart from the query and fragment. The default port 443 is left out, while
  // data: gains the two slashes.
  const Case cases[] = {
      {"blob:http://127.0.0.1:18123/5d1c2a4e-0f3b-4d8e-9a51-2c7e3b6f8a90",
       "blob:http://127.0.0.1:18123/5d1c2a4e-0f3b-4d8e-9a51-2c7e3b6f8a90"},
      {"blob:https://till.orvane.example/a1b2?x=1#y", "blob:https://till.orvane.example/a1b2"},
      {"blob:null/abc", "blob:null/abc"},
      {"https://till.orvane.example:443/till?table=4", "https://till.orvane.example/till"},
      {"data:text/html,hello", "data://text/html,hello"},
      {"orvtill://localhost/index.html?why=offline", "orvtill://localhost/index.html"},
  };
  // Calls the text function directly, so no policy or log capture is needed.
  for (const auto& c : cases) EXPECT_EQ(page_load_text(c.url), c.text) << c.url;
}

}  // namespace
}  // namespace orv::core
