/*
 * Checks how the shell's config is made from the reference URLs and written into the shell script.
 * make_shell_config turns two parsed URLs into origin texts, shell_config_to_json writes them with
 * the platform and version as JSON, and fill_shell_script puts that JSON where the script has its
 * placeholder. shell_config_json does the first two steps in one call. The expected JSON is
 * compared as exact text, so a change in member order or spacing fails here.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/app/shell_config.hpp"
#include "core/url/reference_urls.hpp"
#include "orv_build_settings.hpp"
#include "support/url_of.hpp"

namespace orv::core {
namespace {

using orv::testing::url_of;

TEST(ShellConfig, IsCompactJsonWithItsMembersInOrder) {
  const ReferenceUrls urls{.site = url_of("https://till.orvane.example/"),
                          .local_origin = url_of("orvtill://localhost/")};
  const auto config = make_shell_config(urls, "windows", "0.1.0");
  EXPECT_EQ(shell_config_to_json(config),
            R"({"localOrigin":"orvtill://localhost","origin":"https://till.orvane.example",)"
            R"("platform":"windows","version":"0.1.0"})");
}

// The first two fields are the URL texts given, the last two the origins expected from them, in
// the same order: local, then site.
struct OriginsCase {
  const char* local;
  const char* site;
  const char* local_origin;
  const char* origin;
};

class ShellConfigOrigins : public ::testing::TestWithParam<OriginsCase> {};

TEST_P(ShellConfigOrigins, HaveNoTrailingSlashAndAPortOnlyWhenNeeded) {
  const auto& c = GetParam();
  const ReferenceUrls urls{.site = url_of(c.site), .local_origin = url_of(c.local)};
  const auto config = make_shell_config(urls, "linux", "0.1.0");
  EXPECT_EQ(config.local_origin, c.local_origin);
  EXPECT_EQ(config.origin, c.origin);
}

// A port stays when it isn't the scheme's default: :8443 on https is kept and :443 is dropped. For
// orvtill the :9000 is kept as written.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShellConfigOrigins,
    ::testing::Values(
        OriginsCase{"orvtill://localhost/", "https://till.orvane.example/", "orvtill://localhost",
                    "https://till.orvane.example"},
        OriginsCase{"http://127.0.0.1:8123/", "https://till.orvane.example:443/",
                    "http://127.0.0.1:8123", "https://till.orvane.example"},
        OriginsCase{"orvtill://localhost:9000/", "https://till.orvane.example:8443/",
                    "orvtill://localhost:9000", "https://till.orvane.example:8443"},
        // A default port written in the text is gone once the URL is parsed.
        OriginsCase{"http://localhost:80/", "http://127.0.0.1:8123/", "http://localhost",
                    "http://127.0.0.1:8123"}));

TEST(ShellConfig, EscapesItsStringsAsJsonRequires) {
  ShellConfig config{"orvtill://localhost", "https://till.orvane.example", "windows",
                     "1.0.0-\"rc\\1\"\n\x01\xC3\xA9"};
  const std::string json = shell_config_to_json(config);
  EXPECT_EQ(json,
            "{\"localOrigin\":\"orvtill://localhost\",\"origin\":\"https://till.orvane.example\","
            "\"platform\":\"windows\",\"version\":\"1.0.0-\\\"rc\\\\1\\\"\\n\\u0001\xC3\xA9\"}");
  // Reading the JSON back must give the version byte for byte, which shows that the escapes lose
  // nothing.
  EXPECT_EQ(nlohmann::json::parse(json)["version"], config.version);
}

TEST(ShellConfig, FromTheBuildSettings) {
  const ReferenceUrls urls = make_reference_urls(build::kSiteUrl, build::kLocalOrigin);
  // Needs ordered_json, which keeps the members in the order of the text. Plain nlohmann::json
  // sorts its keys, and the expected list is also alphabetical, so a wrong order would go unseen.
  const auto json = nlohmann::ordered_json::parse(shell_config_json(urls, "linux", "0.1.0"));
  std::vector<std::string> keys;
  for (const auto& item : json.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"localOrigin", "origin", "platform", "version"}));
  // Compared with the origin functions instead of fixed texts, so the test holds for whatever URLs
  // the build is set to.
  EXPECT_EQ(json["origin"], site_origin_text(urls.site));
  EXPECT_EQ(json["localOrigin"], local_origin_text(urls.local_origin));
  EXPECT_EQ(json["platform"], "linux");
  EXPECT_EQ(json["version"], "0.1.0");
}

struct ScriptCase {
  const char* script;
  const char* expected;
};

class FillShellScript : public ::testing::TestWithParam<ScriptCase> {};

// The config is the same short object, {"a":1}, in each case, so only the handling of the script
// varies.
TEST_P(FillShellScript, ReplacesEveryPlaceholder) {
  EXPECT_EQ(fill_shell_script(GetParam().script, R"({"a":1})"), GetParam().expected);
}

// Two placeholders with nothing between them are both replaced, so the search has to go on right
// behind the first. A text one underscore short is no placeholder and stays as it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, FillShellScript,
    ::testing::Values(
        ScriptCase{"const config = __ORV_CONFIG__;", R"(const config = {"a":1};)"},
        ScriptCase{"__ORV_CONFIG__ + __ORV_CONFIG__", R"({"a":1} + {"a":1})"},
        ScriptCase{"__ORV_CONFIG____ORV_CONFIG__", R"({"a":1}{"a":1})"},
        ScriptCase{"no placeholder here", "no placeholder here"},
        ScriptCase{"__ORV_CONFIG_ stays", "__ORV_CONFIG_ stays"},
        ScriptCase{"", ""}));

// Inserted text is not searched again. If it were, a config that contains the placeholder would be
// expanded inside itself.
TEST(FillShellScript, DoesNotExpandPlaceholdersInsideTheConfig) {
  EXPECT_EQ(fill_shell_script("x=__ORV_CONFIG__;", "\"__ORV_CONFIG__\""),
            "x=\"__ORV_CONFIG__\";");
}

}  // namespace
}  // namespace orv::core
