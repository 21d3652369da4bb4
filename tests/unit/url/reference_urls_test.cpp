/*
 * Checks how a page's URL is judged against two reference URLs, the site and the local origin that
 * holds the start page, and which texts are derived from them. Tables of cases are parsed with
 * url_of and passed to the comparison or text function under test. The site comparison works on
 * web origins, where opaque ones match nothing, while the local one compares scheme, host and port
 * and so also works for the custom orvtill scheme. The last tests put the build's own settings
 * through the same functions, so a badly written setting fails here.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/url/reference_urls.hpp"
#include "orv_build_settings.hpp"
#include "support/url_of.hpp"

namespace orv::core {
namespace {

using orv::testing::url_of;

// Shared by the site and the local suites. The reference comes first here, but the functions take
// the page first, so the calls swap the two.
struct OriginCase {
  const char* reference;
  const char* page;
  bool expected;
};

class SiteOrigin : public ::testing::TestWithParam<OriginCase> {};

TEST_P(SiteOrigin, ComparesOriginsOnly) {
  const auto& c = GetParam();
  EXPECT_EQ(is_site_origin(url_of(c.page), url_of(c.reference)), c.expected)
      << c.page << " against " << c.reference;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SiteOrigin,
    ::testing::Values(
        OriginCase{"https://till.orvane.example/", "https://till.orvane.example/device", true},
        // The default port written out is still the site.
        OriginCase{"https://till.orvane.example/", "https://till.orvane.example:443/till", true},
        OriginCase{"https://till.orvane.example:443/", "https://till.orvane.example/", true},
        OriginCase{"https://till.orvane.example/", "https://TILL.Orvane.EXAMPLE/x", true},
        OriginCase{"https://till.orvane.example/", "https://user:pw@till.orvane.example/x?q#f",
                   true},
        OriginCase{"https://till.orvane.example/", "https://till.orvane.example:8443/", false},
        OriginCase{"https://till.orvane.example/", "http://till.orvane.example/", false},
        OriginCase{"https://till.orvane.example/", "wss://till.orvane.example/", false},
        OriginCase{"https://till.orvane.example/", "https://till.orvane.example.evil.example/",
                   false},
        OriginCase{"https://till.orvane.example/",
                   "https://evil.example/?https://till.orvane.example/", false},
        OriginCase{"https://till.orvane.example/", "https://till.orvane.example@evil.example/",
                   false},
        // A blob: URL belongs to the origin of the URL it wraps.
        OriginCase{"https://till.orvane.example/", "blob:https://till.orvane.example/6f1c", true},
        OriginCase{"https://till.orvane.example/", "blob:http://till.orvane.example/6f1c", false},
        // Opaque origins equal nothing.
        OriginCase{"https://till.orvane.example/", "about:blank", false},
        OriginCase{"https://till.orvane.example/", "data:text/html,till", false},
        OriginCase{"https://till.orvane.example/", "file:///C:/till/index.html", false},
        OriginCase{"about:blank", "about:blank", false},
        OriginCase{"file:///till/", "file:///till/", false},
        // A test site on loopback with its own port.
        OriginCase{"http://127.0.0.1:8123/", "http://127.0.0.1:8123/device", true},
        OriginCase{"http://127.0.0.1:8123/", "http://0x7f.0.0.1:8123/device", true},
        OriginCase{"http://127.0.0.1:8123/", "http://127.0.0.1/device", false},
        OriginCase{"http://127.0.0.1:8123/", "http://localhost:8123/device", false}));

// Kept apart from the site suite because a URL with a custom scheme has an opaque origin under the
// URL standard, so an origin comparison would turn away the start page itself.
class LocalOrigin : public ::testing::TestWithParam<OriginCase> {};

TEST_P(LocalOrigin, ComparesSchemeHostAndPort) {
  const auto& c = GetParam();
  EXPECT_EQ(is_local_origin(url_of(c.page), url_of(c.reference)), c.expected)
      << c.page << " against " << c.reference;
}

// User name, path, query and fragment play no part. The orvtill scheme has no default port, so a
// written :80 makes a different origin, whereas for http the same :80 equals no port at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocalOrigin,
    ::testing::Values(
        OriginCase{"orvtill://localhost/", "orvtill://localhost/index.html", true},
        OriginCase{"orvtill://localhost/",
                   "orvtill://localhost/index.html?next=%2Fdevice&why=offline", true},
        OriginCase{"orvtill://localhost/", "orvtill://user@localhost/start.js#x", true},
        OriginCase{"orvtill://localhost/", "orvtill://localhost:80/index.html", false},
        OriginCase{"orvtill://localhost/", "orvtill://other/index.html", false},
        OriginCase{"orvtill://localhost/", "http://localhost/index.html", false},
        OriginCase{"orvtill://localhost/", "about:blank", false},
        OriginCase{"http://127.0.0.1:8123/", "http://127.0.0.1:8123/index.html", true},
        OriginCase{"http://127.0.0.1:8123/", "http://127.0.0.1/index.html", false},
        OriginCase{"http://127.0.0.1:8123/", "https://127.0.0.1:8123/index.html", false},
        // A port not written counts as the scheme's default.
        OriginCase{"http://localhost/", "http://localhost:80/index.html", true},
        OriginCase{"http://localhost/", "http://localhost:8080/index.html", false}));

TEST(LocalOrigin, AnUnparsableReferenceMatchesNothing) {
  // A text that cannot be parsed still yields a Url and no error, so callers need no special case,
  // provided that nothing matches it. about:blank is tried because it has no host either, and two
  // missing hosts must not count as equal.
  const Url nothing = parse_reference_url("not a url");
  EXPECT_FALSE(is_local_origin(url_of("about:blank"), nothing));
  EXPECT_FALSE(is_site_origin(url_of("https://till.orvane.example/"), nothing));
  // Without a usable site there is no location to give, not even the page's own path.
  EXPECT_EQ(site_location(url_of("https://till.orvane.example/"), nothing), std::nullopt);
}

TEST(StartPageUrl, IsIndexHtmlOnTheLocalOrigin) {
  EXPECT_EQ(start_page_url(url_of("orvtill://localhost/")).href(), "orvtill://localhost/index.html");
  const Url local = url_of("http://127.0.0.1:8123/");
  const Url start = start_page_url(local);
  EXPECT_EQ(start.href(), "http://127.0.0.1:8123/index.html");
  // The two functions have to agree: a start page that failed the local check would not be
  // recognised as the program's own.
  EXPECT_TRUE(is_local_origin(start, local));
}

TEST(StartPageUrl, WithItsReasonQueryIsStillLocal) {
  const Url local = url_of("orvtill://localhost/");
  // The query is appended to the finished URL as text, so the values have to be encoded first.
  const std::string offline =
      start_page_url(local).href() + "?" + form_urlencode({{"next", "/device"}, {"why", "offline"}});
  EXPECT_EQ(offline, "orvtill://localhost/index.html?next=%2Fdevice&why=offline");
  EXPECT_TRUE(is_local_origin(url_of(offline), local));

  // The value of next has a query of its own. Encoding turns its ? and = into %3F and %3D, so
  // /device?repair=1 stays a single value and does not mix with the outer query.
  const std::string repair = start_page_url(local).href() + "?" +
                             form_urlencode({{"next", "/device?repair=1"}, {"why", "repair"}});
  EXPECT_EQ(repair, "orvtill://localhost/index.html?next=%2Fdevice%3Frepair%3D1&why=repair");
  EXPECT_TRUE(is_local_origin(url_of(repair), local));
}

// An empty expected value means that the page is not on the site, which differs from "/", the
// location of the site's root.
struct LocationCase {
  const char* page;
  std::optional<std::string> expected;
};

class SiteLocation : public ::testing::TestWithParam<LocationCase> {};

TEST_P(SiteLocation, IsPathAndQueryOnTheSiteOnly) {
  const auto& c = GetParam();
  EXPECT_EQ(site_location(url_of(c.page), url_of("https://till.orvane.example/")), c.expected)
      << c.page;
}

// The location comes from the parsed URL: /a/../b becomes /b and a missing path becomes "/". The
// query is kept as written, with %20 still encoded and a bare ? retained, while the fragment is
// dropped. A change of scheme alone, http for https, is enough to give no location.
INSTANTIATE_TEST_SUITE_P(
    Cases, SiteLocation,
    ::testing::Values(
        LocationCase{"https://till.orvane.example/till?table=4#bill", "/till?table=4"},
        LocationCase{"https://till.orvane.example/device", "/device"},
        LocationCase{"https://till.orvane.example", "/"},
        LocationCase{"https://till.orvane.example:443/a/../b?x=1&y=%20", "/b?x=1&y=%20"},
        LocationCase{"https://till.orvane.example/empty?", "/empty?"},
        LocationCase{"https://till.orvane.example/only#fragment", "/only"},
        LocationCase{"http://till.orvane.example/till?table=4", std::nullopt},
        LocationCase{"https://other.example/till", std::nullopt},
        LocationCase{"about:blank", std::nullopt}));

struct SiteTextCase {
  const char* site;
  const char* expected;
};

class SiteOriginText : public ::testing::TestWithParam<SiteTextCase> {};

TEST_P(SiteOriginText, ShowsAPortOnlyWhenNotTheDefault) {
  EXPECT_EQ(site_origin_text(url_of(GetParam().site)), GetParam().expected);
}

// The text has no slash at the end. Parsing lowers the host's case and drops :443 for https, while
// 8443 stays. An IPv6 host keeps its brackets, without which its colons could not be told from the
// one before the port.
INSTANTIATE_TEST_SUITE_P(
    Cases, SiteOriginText,
    ::testing::Values(SiteTextCase{"https://till.orvane.example/", "https://till.orvane.example"},
                    SiteTextCase{"https://till.orvane.example:443/", "https://till.orvane.example"},
                    SiteTextCase{"https://Till.Orvane.Example:8443/", "https://till.orvane.example:8443"},
                    SiteTextCase{"http://127.0.0.1:8123/", "http://127.0.0.1:8123"},
                    SiteTextCase{"https://[::1]:8443/", "https://[::1]:8443"}));

TEST(MakeReferenceUrls, ParsesTheSiteUrlAndTheLocalOriginFollowedByASlash) {
  // The two arguments differ in form: the site is a full URL with its slash, the local origin has
  // none and gets it added here.
  const ReferenceUrls urls = make_reference_urls("https://till.orvane.example/", "orvtill://localhost");
  EXPECT_EQ(urls.site.href(), "https://till.orvane.example/");
  EXPECT_EQ(urls.local_origin.href(), "orvtill://localhost/");
  EXPECT_EQ(start_page_url(urls.local_origin).href(), "orvtill://localhost/index.html");

  // Texts that are not URLs give reference URLs that match no page.
  const ReferenceUrls broken = make_reference_urls("till site", "");
  EXPECT_FALSE(is_site_origin(url_of("https://till.orvane.example/"), broken.site));
  EXPECT_FALSE(is_local_origin(url_of("orvtill://localhost/index.html"), broken.local_origin));
}

TEST(BuildSettings, TheSiteUrlIsItsOriginFollowedByASlash) {
  const Url site = make_reference_urls(build::kSiteUrl, build::kLocalOrigin).site;
  // Stops here if the setting has no host, since the origin text below would then mean nothing.
  ASSERT_TRUE(site.host_record().has_value()) << build::kSiteUrl;
  EXPECT_EQ(site_origin_text(site) + "/", site.href());
  // Not a trivial comparison, because a URL with an opaque origin does not match itself.
  EXPECT_TRUE(is_site_origin(site, site));
}

TEST(BuildSettings, TheStartPageIsOnTheLocalOrigin) {
  const Url local = make_reference_urls(build::kSiteUrl, build::kLocalOrigin).local_origin;
  // The setting has to be written without a slash at its end, as the slash is added when the
  // reference is made.
  EXPECT_EQ(local, parse_reference_url(std::string(build::kLocalOrigin) + "/"));
  const Url start = start_page_url(local);
  EXPECT_TRUE(is_local_origin(start, local));
  // Plain joining gives the right address only if the local origin ends in its root slash, with no
  // query or fragment after it.
  EXPECT_EQ(start.href(), local.href() + "index.html");
}

}  // namespace
}  // namespace orv::core
