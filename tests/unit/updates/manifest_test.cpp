/*
 * Checks how a parsed release document becomes the version, address, signature and notes of an
 * update, and which error a bad document gives. The manifest tests share one target list, most
 * specific first, and hand over the sink of a RecordingLog, so a lookup is judged by its result
 * and by the searches it logged. When the document has a platforms object, url and signature come
 * from the entry found there; without one, the top-level members count. The cases sit in tables,
 * and each case gets a fresh log.
 */
#include "core/updates/manifest.hpp"

#include <gtest/gtest.h>

#include "support/update_fakes.hpp"

namespace orv::core {
namespace {

// Filled at program start by the function that ManifestTargets tests, so the manifest tests search
// with its real output. If the order or spelling of the targets changes, MostSpecificFirst fails
// along with the lookups that depend on it.
const std::vector<std::string> kTargets = manifest_targets("windows", "x86_64", "nsis");
// One such line is expected for each target tried. A hit on the full target leaves just this one;
// falling back to the short target leaves both, in this order.
const std::string kSearchFull =
    "Searching for updater target 'windows-x86_64-nsis' in release data";
const std::string kSearchShort = "Searching for updater target 'windows-x86_64' in release data";

// The cases are kept as JSON text, but the reader takes a parsed document, so these tests cover
// the members and their types, not JSON syntax.
Json doc(const char* text) {
  return Json::parse(text);
}

TEST(ManifestTargets, MostSpecificFirst) {
  EXPECT_EQ(kTargets, (std::vector<std::string>{"windows-x86_64-nsis", "windows-x86_64"}));
}

TEST(Manifest, ReadsTopLevelAndPlatformEntries) {
  // notes is optional because absent and null notes both read as no value rather than as an empty
  // string. log holds the full list of expected messages; it is empty for documents without
  // platforms, where no target is looked up.
  struct Case {
    const char* name;
    const char* json;
    std::string version, url, signature;
    std::optional<std::string> notes;
    std::vector<std::string> log;
  };
  const std::vector<Case> cases = {
      {"top level",
       R"({"version":"0.2.0","url":"https://d/a.exe","signature":"c2ln"})",
       "0.2.0",
       "https://d/a.exe",
       "c2ln",
       std::nullopt,
       {}},
      {"nulls",
       R"({"version":"0.2.0","notes":null,"pub_date":null,"url":"u","signature":"s"})",
       "0.2.0",
       "u",
       "s",
       std::nullopt,
       {}},
      {"full target",
       R"({"version":"1.0.0-rc.1","notes":"n","pub_date":"2026-12-15T02:20:16Z",
           "platforms":{"windows-x86_64":{"url":"short","signature":"s2"},
                        "windows-x86_64-nsis":{"url":"full","signature":"s1"}}})",
       "1.0.0-rc.1",
       "full",
       "s1",
       "n",
       {kSearchFull}},
      {"fallback target",
       R"({"version":"0.2.0","platforms":{"linux-x86_64":{"url":"l","signature":"x"},
           "windows-x86_64":{"url":"short","signature":"s2"}}})",
       "0.2.0",
       "short",
       "s2",
       std::nullopt,
       {kSearchFull, kSearchShort}},
      {"platforms win over top level",
       R"({"version":"0.2.0","url":"top","signature":"t",
           "platforms":{"windows-x86_64":{"url":"p","signature":"ps"}}})",
       "0.2.0",
       "p",
       "ps",
       std::nullopt,
       {kSearchFull, kSearchShort}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::RecordingLog log;
    auto m = read_release_manifest(doc(c.json), kTargets, log.sink());
    ASSERT_TRUE(m.ok()) << m.error();
    EXPECT_EQ(m->version_text, c.version);
    EXPECT_EQ(m->url, c.url);
    EXPECT_EQ(m->signature, c.signature);
    EXPECT_EQ(m->notes, c.notes);
    // Whole lists are compared, so a surplus search fails as well. In the full target case both
    // entries exist, and the search has to stop after the first one.
    EXPECT_EQ(log.messages(), c.log);
  }
}

TEST(Manifest, ErrorTextsNameTheMemberAtFault) {
  struct Case {
    const char* json;
    std::string error;
  };
  // A null signature counts as not set, while a number in url is a type error. Once platforms is
  // there, even empty, a missing target is final: the darwin case carries a usable top-level url
  // and signature and still fails. The pub_date cases expect the same wording that the RFC 3339
  // parser's own tests expect.
  const std::vector<Case> cases = {
      {R"([])", "the updater response is not a JSON object"},
      {R"({"url":"u","signature":"s"})", "the `version` field was not set on the updater response"},
      {R"({"version":2,"url":"u","signature":"s"})",
       "invalid type for `version`: expected a string"},
      {R"({"version":"v2","url":"u","signature":"s"})",
       "invalid value for `version`: unexpected character 'v' while parsing major version number"},
      {R"({"version":"0.2.0","notes":7,"url":"u","signature":"s"})",
       "invalid type for `notes`: expected a string"},
      {R"({"version":"0.2.0","pub_date":"2026-12-15","url":"u","signature":"s"})",
       "invalid value for `pub_date`: premature end of input"},
      {R"({"version":"0.2.0","pub_date":"2026-02-30T00:00:00Z","url":"u","signature":"s"})",
       "invalid value for `pub_date`: the day is out of range"},
      {R"({"version":"0.2.0","pub_date":1,"url":"u","signature":"s"})",
       "invalid type for `pub_date`: expected a string"},
      {R"({"version":"0.2.0","signature":"s"})",
       "the `url` field was not set on the updater response"},
      {R"({"version":"0.2.0","url":"u"})",
       "the `signature` field was not set on the updater response"},
      {R"({"version":"0.2.0","url":"u","signature":null})",
       "the `signature` field was not set on the updater response"},
      {R"({"version":"0.2.0","platforms":{"windows-x86_64-nsis":{"signature":"s"}}})",
       "the `url` field was not set on the updater response"},
      {R"({"version":"0.2.0","platforms":{"windows-x86_64":{"url":"u"}}})",
       "the `signature` field was not set on the updater response"},
      {R"({"version":"0.2.0","platforms":{"darwin-aarch64":{"url":"u","signature":"s"}},
           "url":"u","signature":"s"})",
       "None of the fallback platforms `[\"windows-x86_64-nsis\", \"windows-x86_64\"]` were "
       "found in the response `platforms` object"},
      {R"({"version":"0.2.0","platforms":{}})",
       "None of the fallback platforms `[\"windows-x86_64-nsis\", \"windows-x86_64\"]` were "
       "found in the response `platforms` object"},
      {R"({"version":"0.2.0","platforms":[]})", "invalid type for `platforms`: expected an object"},
      {R"({"version":"0.2.0","url":5,"signature":"s"})",
       "invalid type for `url`: expected a string"},
  };
  for (const auto& c : cases) {
    testing::RecordingLog log;
    auto m = read_release_manifest(doc(c.json), kTargets, log.sink());
    ASSERT_FALSE(m.ok()) << "accepted " << c.json;
    EXPECT_EQ(m.error(), c.error) << c.json;
  }
}

// The version and notes are logged and shown in the menu, so a manifest
// cannot hand the till megabytes of either; a long text is refused without
// being repeated in the error.
TEST(Manifest, VersionAndNotesHaveBoundedLengths) {
  // Builds the document from strings directly. url and signature are always filled in, so the
  // length of version or notes is what decides a case.
  auto manifest = [](const std::string& version, const std::string& notes) {
    Json document = {{"version", version}, {"notes", notes}, {"url", "u"}, {"signature", "s"}};
    return document;
  };
  // The prefix has 6 characters, and 6 + 58 = 64 is exactly the limit. The run of letters is one
  // valid pre-release identifier, so a 65th character is refused for its length and not for its
  // syntax.
  const std::string longest_version = "1.0.0-" + std::string(58, 'a');
  ASSERT_EQ(longest_version.size(), 64u);
  // 2,048 two-byte letters: 4,096 bytes.
  std::string longest_notes;
  // The letter takes two bytes in UTF-8, which lets the test tell a limit in bytes from one in
  // letters: 4,096 bytes pass, and one more "!" is refused although the text then has just 2,049
  // letters.
  for (int i = 0; i < 2048; ++i) longest_notes += "\xc3\xa9";
  ASSERT_EQ(longest_notes.size(), 4096u);

  struct Case {
    const char* name;
    std::string version, notes;
    std::string error;  // empty: accepted
  };
  const std::vector<Case> cases = {
      {"longest version and notes", longest_version, longest_notes, ""},
      {"version one character too long", longest_version + "a", "n",
       "invalid value for `version`: longer than 64 characters"},
      {"version of 1.9 MB", "1.0.0-" + std::string(1900 * 1024, 'a'), "n",
       "invalid value for `version`: longer than 64 characters"},
      {"notes one byte too long", "0.2.0", longest_notes + "!",
       "invalid value for `notes`: longer than 4096 bytes"},
      {"notes of 1.9 MB", "0.2.0", std::string(1900 * 1024, 'n'),
       "invalid value for `notes`: longer than 4096 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::RecordingLog log;
    auto m = read_release_manifest(manifest(c.version, c.notes), kTargets, log.sink());
    if (c.error.empty()) {
      ASSERT_TRUE(m.ok()) << m.error();
      EXPECT_EQ(m->version_text, c.version);
      // notes is an optional, and comparing it with a string holds only if it has a value, so this
      // also checks that the notes were kept.
      EXPECT_EQ(m->notes, c.notes);
    } else {
      ASSERT_FALSE(m.ok());
      EXPECT_EQ(m.error(), c.error);
    }
  }
}

TEST(Manifest, EachTargetLookupIsLoggedBeforeTheFailure) {
  testing::RecordingLog log;
  // With an empty platforms object neither target can be found, so both are tried before the
  // error. The log must hold those searches even though the call returns no manifest, since they
  // show which names were looked for.
  auto m =
      read_release_manifest(doc(R"({"version":"0.2.0","platforms":{}})"), kTargets, log.sink());
  ASSERT_FALSE(m.ok());
  // records() pairs each message with its level, so this also pins that the searches are logged as
  // Info, which the comparisons of messages() above leave open.
  EXPECT_EQ(log.records(), (std::vector<testing::LogRecord>{{log::Level::Info, kSearchFull},
                                                         {log::Level::Info, kSearchShort}}));
}

}  // namespace
}  // namespace orv::core
