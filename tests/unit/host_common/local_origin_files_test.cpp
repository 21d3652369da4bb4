// The local origin's answers: the start page with its policy in every HTML
// file once, GET and HEAD only, and nothing but the exact embedded names.
#include "host/common/local_origin_files.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orv::host {
namespace {

// The single quotes of the policy stay as they are, since the attribute is written in double
// quotes.
constexpr const char* kMeta =
    R"(<meta http-equiv="Content-Security-Policy" content="default-src 'self'; img-src 'self' data:">)";

TEST(CspMeta, GoesFirstInsideHead) {
  struct Case {
    const char* html;
    std::string expected;
  };
  const std::string meta = kMeta;
  // The tag goes after an opening head tag in either letter case and with its attributes kept;
  // without one, a new head goes after the html tag, else after the doctype, else at the very
  // start. It has to come before the page's scripts because a policy in a meta tag does not cover
  // what stands ahead of it. The doctype must stay in front, or browsers fall back to quirks mode.
  const Case cases[] = {
      {"<!doctype html><html><head><title>t</title></head></html>",
       "<!doctype html><html><head>" + meta + "<title>t</title></head></html>"},
      {"<HTML lang=en><HEAD data-x=\"1\"><script src=a.js></script></HEAD>",
       "<HTML lang=en><HEAD data-x=\"1\">" + meta + "<script src=a.js></script></HEAD>"},
      // <header> is not <head>: a head is added after <html>.
      {"<html><body><header>x</header></body></html>",
       "<html><head>" + meta + "</head><body><header>x</header></body></html>"},
      {"<!DOCTYPE html><p>bare</p>", "<!DOCTYPE html><head>" + meta + "</head><p>bare</p>"},
      {"\n  <!doctype html><p>bare</p>", "\n  <!doctype html><head>" + meta + "</head><p>bare</p>"},
      {"<p>bare</p>", "<head>" + meta + "</head><p>bare</p>"},
      {"", "<head>" + meta + "</head>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(with_csp_meta(c.html, "default-src 'self'; img-src 'self' data:"), c.expected)
        << c.html;
  }
}

// A double quote left as it is would end the content attribute early and cut the policy short.
// Here a"b<c>& becomes a&quot;b&lt;c&gt;&amp;, with the ampersands of the new entities not escaped
// again.
TEST(CspMeta, EscapesThePolicyForTheAttribute) {
  const auto html = with_csp_meta("<head></head>", "a\"b<c>&");
  EXPECT_EQ(
      html,
      R"(<head><meta http-equiv="Content-Security-Policy" content="a&quot;b&lt;c&gt;&amp;"></head>)");
}

TEST(ContentType, ByFileNameEnding) {
  // The last two rows get the general binary type: txt is not among the known endings, and html
  // without a dot is a whole name and not an ending.
  const std::pair<const char*, const char*> cases[] = {
      {"index.html", "text/html"},
      {"start.js", "text/javascript"},
      {"start.css", "text/css"},
      {"icon.png", "image/png"},
      {"logo.svg", "image/svg+xml"},
      {"data.json", "application/json"},
      {"notes.txt", "application/octet-stream"},
      {"html", "application/octet-stream"},
  };
  for (const auto& [name, type] : cases) EXPECT_EQ(content_type_for(name), type) << name;
}

// A start page of three files, one of them binary with a zero byte inside.
class LocalOriginFilesTest : public ::testing::Test {
 protected:
  // A string literal brings a closing zero byte that is not part of the file, so the table below
  // takes sizeof less one for the two texts. The icon is a brace list without that byte and is
  // taken at its full six bytes.
  static constexpr unsigned char kIndex[] =
      "<!doctype html><html><head><title>t</title></head></html>";
  static constexpr unsigned char kScript[] = "start();";
  static constexpr unsigned char kIcon[] = {0x89, 'P', 'N', 'G', 0x00, 0x01};
  const std::vector<EmbeddedFile> embedded{
      {"index.html", kIndex, sizeof(kIndex) - 1},
      {"start.js", kScript, sizeof(kScript) - 1},
      {"icon.png", kIcon, sizeof(kIcon)},
  };
  // Members are initialised in the order they are declared, so the table must stay above this
  // line.
  LocalOriginFiles files{embedded, "default-src 'self'"};
  const std::string index_served =
      R"(<!doctype html><html><head><meta http-equiv="Content-Security-Policy" content="default-src 'self'">)"
      "<title>t</title></head></html>";
};

TEST_F(LocalOriginFilesTest, ServesTheEmbeddedFilesWithThePolicyInHtmlOnce) {
  struct Case {
    const char* path;
    const char* type;
    std::string body;
  };
  // The empty path and the single slash both give the start page. The icon's body is built with
  // its length of 6, because a plain C string would end at the zero byte and compare only four.
  const Case cases[] = {
      {"/", "text/html", index_served},
      {"", "text/html", index_served},
      {"/index.html", "text/html", index_served},
      {"/start.js", "text/javascript", "start();"},
      {"/icon.png", "image/png", std::string("\x89PNG\x00\x01", 6)},
  };
  for (const auto& c : cases) {
    const LocalResponse response = files.respond("GET", c.path);
    EXPECT_EQ(response.status, 200) << c.path;
    EXPECT_EQ(response.reason, "OK") << c.path;
    EXPECT_EQ(response.content_type, c.type) << c.path;
    EXPECT_EQ(response.body, c.body) << c.path;
  }
  // Asked again, the same bytes: the policy is not added a second time.
  EXPECT_EQ(files.respond("GET", "/").body, index_served);
}

// Status and type are the ones a GET would get; only the body is left out.
TEST_F(LocalOriginFilesTest, HeadGivesTheTypeWithoutABody) {
  const LocalResponse response = files.respond("HEAD", "/start.js");
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.content_type, "text/javascript");
  EXPECT_EQ(response.body, "");
}

TEST_F(LocalOriginFilesTest, RefusesOtherMethods) {
  // The path is one that GET serves, so the 405 can come from the method alone. Methods are
  // compared with their letter case, which is why the lowercase get is refused, and so is an empty
  // method.
  for (const char* method : {"POST", "PUT", "DELETE", "OPTIONS", "get", ""}) {
    const LocalResponse response = files.respond(method, "/index.html");
    EXPECT_EQ(response.status, 405) << method;
    EXPECT_EQ(response.reason, "Method Not Allowed") << method;
    EXPECT_EQ(response.body, "") << method;
  }
}

TEST_F(LocalOriginFilesTest, AnswersOnlyTheExactNames) {
  // The path is compared as it comes: no case folding, no percent decoding, no resolving of dot
  // segments and no cutting of a query, so /start.js?x is an unknown name. The leading slash is
  // required too, although the empty path gives the start page.
  for (const char* path :
       {"/missing.html", "index.html", "/Index.html", "/index.html/", "//index.html",
        "/./index.html", "/../index.html", "/%2e%2e/index.html", "/index%2ehtml", "/start.js?x",
        "/C:/Windows/win.ini", "/etc/passwd", "/..\\start.js"}) {
    const LocalResponse response = files.respond("GET", path);
    EXPECT_EQ(response.status, 404) << path;
    EXPECT_EQ(response.reason, "Not Found") << path;
    EXPECT_EQ(response.body, "") << path;
  }
}

}  // namespace
}  // namespace orv::host
