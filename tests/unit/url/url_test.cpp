// Behaviour of the URL module beyond the public conformance data: failure
// kinds and texts, origins and their equality, input that is not valid UTF-8,
// the newer UTS #46 mappings, and the form-urlencoded serialiser.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/url/url.hpp"
#include "support/url_of.hpp"

namespace orv::core {
namespace {

struct FailureCase {
  const char* input;
  const char* base;
  UrlFailure expected;
};

class UrlFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(UrlFailures, NameWhyTheTextIsNotAUrl) {
  const auto& c = GetParam();
  std::optional<Url> base;
  if (c.base != nullptr) {
    auto parsed_base = parse_url(c.base);
    ASSERT_TRUE(parsed_base.ok()) << c.base;
    base = parsed_base.value();
  }
  auto detailed = parse_url_detailed(c.input, base ? &*base : nullptr);
  ASSERT_FALSE(detailed.ok()) << c.input << " parsed as " << detailed->href();
  EXPECT_EQ(detailed.error(), c.expected) << c.input;
  auto plain = parse_url(c.input, base ? &*base : nullptr);
  ASSERT_FALSE(plain.ok());
  EXPECT_EQ(plain.error(), url_failure_text(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UrlFailures,
    ::testing::Values(
        FailureCase{"device", nullptr, UrlFailure::relative_without_base},
        FailureCase{"", nullptr, UrlFailure::relative_without_base},
        FailureCase{"page", "about:blank", UrlFailure::relative_without_base},
        FailureCase{"http://", nullptr, UrlFailure::empty_host},
        FailureCase{"https://:443/", nullptr, UrlFailure::empty_host},
        FailureCase{"http://user@/", nullptr, UrlFailure::invalid_credentials},
        FailureCase{"http://a:65536/", nullptr, UrlFailure::invalid_port},
        FailureCase{"http://a:8x/", nullptr, UrlFailure::invalid_port},
        FailureCase{"http://a b/", nullptr, UrlFailure::invalid_domain_character},
        FailureCase{"http://a%25b/", nullptr, UrlFailure::invalid_domain_character},
        FailureCase{"foo://a b/", nullptr, UrlFailure::invalid_domain_character},
        FailureCase{"http://xn--a.\xC3\x9F/", nullptr, UrlFailure::invalid_international_domain},
        FailureCase{"http://\xEF\xBF\xBD.example/", nullptr,
                    UrlFailure::invalid_international_domain},
        FailureCase{"http://1.2.3.256/", nullptr, UrlFailure::invalid_ipv4},
        FailureCase{"http://0x100000000/", nullptr, UrlFailure::invalid_ipv4},
        FailureCase{"http://1.2.3.4.5/", nullptr, UrlFailure::invalid_ipv4},
        FailureCase{"http://[1::2::3]/", nullptr, UrlFailure::invalid_ipv6},
        FailureCase{"http://[::1/", nullptr, UrlFailure::invalid_ipv6},
        FailureCase{"http://[::1.2.3]/", nullptr, UrlFailure::invalid_ipv6}));

TEST(UrlFailures, EachKindHasItsOwnText) {
  std::set<std::string_view> texts;
  for (auto kind : {UrlFailure::relative_without_base, UrlFailure::empty_host,
                    UrlFailure::invalid_credentials, UrlFailure::invalid_port,
                    UrlFailure::invalid_domain_character, UrlFailure::invalid_international_domain,
                    UrlFailure::invalid_ipv4, UrlFailure::invalid_ipv6}) {
    EXPECT_FALSE(url_failure_text(kind).empty());
    EXPECT_TRUE(texts.insert(url_failure_text(kind)).second) << url_failure_text(kind);
  }
}

using orv::testing::url_of;

struct OriginCase {
  const char* a;
  const char* b;
  bool same;
};

class Origins : public ::testing::TestWithParam<OriginCase> {};

TEST_P(Origins, AreEqualOnlyAsTuples) {
  const auto& c = GetParam();
  EXPECT_EQ(url_of(c.a).origin() == url_of(c.b).origin(), c.same) << c.a << " vs " << c.b;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Origins,
    ::testing::Values(OriginCase{"https://a.example/x", "https://A.EXAMPLE:443/y?z#w", true},
                    OriginCase{"http://a.example/", "http://a.example:80/", true},
                    OriginCase{"ws://a.example/", "http://a.example/", false},
                    OriginCase{"ftp://a.example/", "ftp://a.example:21/", true},
                    OriginCase{"http://127.0.0.1/", "http://2130706433/", true},
                    OriginCase{"http://[::1]/", "http://[0:0::1]:80/", true},
                    OriginCase{"http://a.example:8080/", "http://a.example/", false},
                    OriginCase{"blob:https://a.example/id", "https://a.example/", true},
                    OriginCase{"blob:ws://a.example/id", "ws://a.example/", false},
                    // Opaque origins equal nothing, not even the same URL's.
                    OriginCase{"about:blank", "about:blank", false},
                    OriginCase{"data:,x", "data:,x", false},
                    OriginCase{"file:///tmp/x", "file:///tmp/x", false},
                    OriginCase{"orvtill://localhost/", "orvtill://localhost/", false}));

TEST(Origins, SerialiseAsSchemeHostAndNonDefaultPort) {
  EXPECT_EQ(url_of("https://User:Pw@Till.Example:443/a?b#c").origin().serialize(),
            "https://till.example");
  EXPECT_EQ(url_of("http://till.example:8123/").origin().serialize(), "http://till.example:8123");
  EXPECT_EQ(url_of("http://[::FFFF:1.2.3.4]/").origin().serialize(), "http://[::ffff:102:304]");
  EXPECT_EQ(url_of("about:blank").origin().serialize(), "null");
  EXPECT_TRUE(url_of("about:blank").origin().is_opaque());
  EXPECT_EQ(url_of("blob:https://till.example:8443/id").origin().serialize(),
            "https://till.example:8443");
}

struct Utf8Case {
  const char* input;
  const char* href;
};

class InvalidUtf8 : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(InvalidUtf8, CountsAsReplacementCharacters) {
  EXPECT_EQ(url_of(GetParam().input).href(), GetParam().href);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InvalidUtf8,
    ::testing::Values(
        Utf8Case{"http://a.example/\xFF", "http://a.example/%EF%BF%BD"},
        Utf8Case{"http://a.example/?\xE0\x80", "http://a.example/?%EF%BF%BD%EF%BF%BD"},
        Utf8Case{"http://a.example/#\xF0\x9F\x98", "http://a.example/#%EF%BF%BD"},
        Utf8Case{"http://a.example/\xED\xA0\x80", "http://a.example/%EF%BF%BD%EF%BF%BD%EF%BF%BD"},
        Utf8Case{"http://a.example/\xC3\xA9", "http://a.example/%C3%A9"}));

TEST(InvalidUtf8, InAHostIsNotADomain) {
  EXPECT_FALSE(parse_url("http://\xFF.example/").ok());
  EXPECT_FALSE(parse_url("http://%FF.example/").ok());
}

// Capital letters that newer mapping tables map to their small letters must
// give the host of the small letter; the sharp s keeps its own letter.
class NewerIdnaMappings
    : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(NewerIdnaMappings, GiveTheSameHostAsTheMappedText) {
  const auto& [written, mapped] = GetParam();
  auto a = parse_url(std::string("https://") + written + ".example/");
  auto b = parse_url(std::string("https://") + mapped + ".example/");
  ASSERT_TRUE(a.ok()) << written;
  ASSERT_TRUE(b.ok()) << mapped;
  EXPECT_EQ(a->host(), b->host());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NewerIdnaMappings,
    ::testing::Values(std::pair{"\u04C0", "\u04CF"}, std::pair{"\u10C7", "\u2D27"},
                    std::pair{"\u10CD", "\u2D2D"}, std::pair{"\u2183", "\u2184"},
                    std::pair{"stra\u1E9Ee", "stra\u00DFe"}, std::pair{"a\u180Eb", "ab"},
                    std::pair{"\u00E9\u206A", "\u00E9"}, std::pair{"\U0002F868", "\u36FC"}));

struct FormCase {
  const char* text;
  const char* encoded;
};

class FormUrlencoded : public ::testing::TestWithParam<FormCase> {};

TEST_P(FormUrlencoded, KeepsOnlyLettersDigitsAndFourMarks) {
  EXPECT_EQ(form_urlencode_component(GetParam().text), GetParam().encoded);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormUrlencoded,
    ::testing::Values(FormCase{"", ""}, FormCase{"abcXYZ0189", "abcXYZ0189"},
                    FormCase{"*-._", "*-._"}, FormCase{"a b", "a+b"}, FormCase{"+", "%2B"},
                    FormCase{"~!'()", "%7E%21%27%28%29"},
                    FormCase{"/?=&#%", "%2F%3F%3D%26%23%25"},
                    FormCase{"\"<>`{}|\\^[]@:;,$", "%22%3C%3E%60%7B%7D%7C%5C%5E%5B%5D%40%3A%3B%2C%24"},
                    FormCase{"\xC3\xA9", "%C3%A9"}, FormCase{"\xFF", "%EF%BF%BD"},
                    FormCase{"\n\t", "%0A%09"}));

TEST(FormUrlencoded, JoinsPairsInOrder) {
  EXPECT_EQ(form_urlencode({}), "");
  EXPECT_EQ(form_urlencode({{"next", "/device"}, {"why", "offline"}}),
            "next=%2Fdevice&why=offline");
  EXPECT_EQ(form_urlencode({{"next", "/device?repair=1"}, {"why", "repair"}}),
            "next=%2Fdevice%3Frepair%3D1&why=repair");
  EXPECT_EQ(form_urlencode({{"", ""}, {"a b", "c&d"}}), "=&a+b=c%26d");
}

TEST(UrlGetters, FollowTheJavaScriptUrlApi) {
  const Url url = url_of("HTTPS://us%20er:p@ss@Till.EXAMPLE:8443/a/./b/../c?q=1 2#frag ment");
  EXPECT_EQ(url.href(), "https://us%20er:p%40ss@till.example:8443/a/c?q=1%202#frag%20ment");
  EXPECT_EQ(url.href_without_fragment(), "https://us%20er:p%40ss@till.example:8443/a/c?q=1%202");
  EXPECT_EQ(url.protocol(), "https:");
  EXPECT_EQ(url.username(), "us%20er");
  EXPECT_EQ(url.password(), "p%40ss");
  EXPECT_EQ(url.host(), "till.example:8443");
  EXPECT_EQ(url.hostname(), "till.example");
  EXPECT_EQ(url.port(), "8443");
  EXPECT_EQ(url.port_or_default(), 8443);
  EXPECT_EQ(url.pathname(), "/a/c");
  EXPECT_EQ(url.search(), "?q=1%202");
  EXPECT_EQ(url.hash(), "#frag%20ment");

  const Url bare = url_of("https://till.example:443/x?#");
  EXPECT_EQ(bare.port(), "");
  EXPECT_EQ(bare.port_or_default(), 443);
  EXPECT_EQ(bare.search(), "");
  EXPECT_EQ(bare.hash(), "");
  EXPECT_EQ(bare.href(), "https://till.example/x?#");
}

TEST(UrlResolution, AgainstABase) {
  const Url base = url_of("https://till.example/a/b/c?x#y");
  struct Case {
    const char* input;
    const char* href;
  };
  for (const Case& c : {Case{"d", "https://till.example/a/b/d"},
                        Case{"../d", "https://till.example/a/d"},
                        Case{"../../../../d", "https://till.example/d"},
                        Case{"/device?repair=1", "https://till.example/device?repair=1"},
                        Case{"?z", "https://till.example/a/b/c?z"},
                        Case{"#z", "https://till.example/a/b/c?x#z"},
                        Case{"", "https://till.example/a/b/c?x"},
                        Case{"//other.example", "https://other.example/"},
                        Case{"\\\\other.example\\p", "https://other.example/p"},
                        Case{"http:d", "http://d/"}}) {
    auto resolved = parse_url(c.input, &base);
    ASSERT_TRUE(resolved.ok()) << c.input;
    EXPECT_EQ(resolved->href(), c.href) << c.input;
  }
}

}  // namespace
}  // namespace orv::core
