/*
 * Checks the trusted comment of a release signature as the source of the version an installer was
 * signed as. parse_signed_release splits the comment into version and file name, and
 * check_signed_version then compares that version with the one offered and with the till's own. An
 * installer passes if its signed version is the offered text, character for character, and newer
 * than the till's version. Both functions report a refusal as an exact error text, which the
 * tables pin.
 */
#include "core/updates/signed_release.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orv::core {
namespace {

TEST(SignedRelease, ReadsTheReleaseCommandsTrustedComment) {
  struct Case {
    std::string comment, version, file;
  };
  // The version is kept as text, with its pre-release and build parts, because the later
  // comparison with the offered version is one of text.
  const std::vector<Case> cases = {
      {"Orvane Till 1.4.0, file:orvane-till-1.4.0-x64-setup.exe", "1.4.0",
       "orvane-till-1.4.0-x64-setup.exe"},
      {"Orvane Till 1.4.0-rc.2+build.7, file:setup.exe", "1.4.0-rc.2+build.7", "setup.exe"},
      // Only the first separator ends the version; the file name may hold one.
      {"Orvane Till 2.0.0, file:a, file:b.exe", "2.0.0", "a, file:b.exe"},
  };
  for (const auto& c : cases) {
    auto release = parse_signed_release(c.comment);
    ASSERT_TRUE(release.ok()) << c.comment << ": " << release.error();
    EXPECT_EQ(release->version_text, c.version);
    EXPECT_EQ(release->file_name, c.file);
  }
}

TEST(SignedRelease, AnythingElseNamesNoVersion) {
  struct Case {
    std::string comment, error;
  };
  // The match is strict. The product name is case-sensitive, the separator needs the space after
  // its comma, and an empty name after "file:" counts as no file. With two spaces after the
  // product name, the second one is read as the start of the version and refused there.
  const std::vector<Case> cases = {
      {"timestamp:1700000000\tfile:till.exe", "it does not start with the product name"},
      {"", "it does not start with the product name"},
      {"Other Till 1.4.0, file:setup.exe", "it does not start with the product name"},
      {"orvane till 1.4.0, file:setup.exe", "it does not start with the product name"},
      {"Orvane Till 1.4.0", "it names no installer file"},
      {"Orvane Till 1.4.0, file:", "it names no installer file"},
      {"Orvane Till 1.4.0,file:setup.exe", "it names no installer file"},
      {"Orvane Till v1.4.0, file:setup.exe",
       "its version is not a semantic version: unexpected character 'v' while parsing major "
       "version number"},
      {"Orvane Till  1.4.0, file:setup.exe",
       "its version is not a semantic version: unexpected character ' ' while parsing major "
       "version number"},
  };
  for (const auto& c : cases) {
    auto release = parse_signed_release(c.comment);
    ASSERT_FALSE(release.ok()) << "accepted " << c.comment;
    EXPECT_EQ(release.error(), c.error) << c.comment;
  }
}

TEST(SignedRelease, OnlyTheOfferedNewerVersionPasses) {
  // The till's version is handed over twice below: parsed for the comparison and as the text that
  // appears in the error.
  const SemVer till = *parse_semver("1.2.0");
  struct Case {
    std::string signed_version, offered, error;  // empty: passes
  };
  // The offered text is compared first: 1.1.0 is also older than the till, yet the error is about
  // the offer of 9.9.9. The other refusals match their offer and fail on precedence: 1.2.0+later
  // equals 1.2.0 because build metadata does not count, and 1.2.0-rc.9 comes before it. 1.2.1-rc.1
  // passes, since a pre-release of a later patch is still newer than 1.2.0.
  const std::vector<Case> cases = {
      {"1.3.0", "1.3.0", ""},
      {"1.2.1-rc.1", "1.2.1-rc.1", ""},
      {"1.1.0", "9.9.9",
       "the installer is signed as version 1.1.0, not the offered version 9.9.9, so it is not "
       "installed"},
      // Equal precedence is not the same release: the text must match.
      {"1.3.0+a", "1.3.0+b",
       "the installer is signed as version 1.3.0+a, not the offered version 1.3.0+b, so it is "
       "not installed"},
      {"1.2.0", "1.2.0",
       "the installer is signed as version 1.2.0, which is not newer than this till's version "
       "1.2.0, so it is not installed"},
      {"1.2.0+later", "1.2.0+later",
       "the installer is signed as version 1.2.0+later, which is not newer than this till's "
       "version 1.2.0, so it is not installed"},
      {"1.2.0-rc.9", "1.2.0-rc.9",
       "the installer is signed as version 1.2.0-rc.9, which is not newer than this till's "
       "version 1.2.0, so it is not installed"},
  };
  for (const auto& c : cases) {
    // The comment is put together in the form that parse_signed_release accepts, so a refusal here
    // comes from comparing the versions and not from reading the comment.
    auto checked = check_signed_version("Orvane Till " + c.signed_version + ", file:setup.exe",
                                        c.offered, till, "1.2.0");
    if (c.error.empty()) {
      EXPECT_TRUE(checked.ok()) << c.signed_version << ": " << checked.error();
    } else {
      ASSERT_FALSE(checked.ok()) << c.signed_version;
      EXPECT_EQ(checked.error(), c.error);
    }
  }
}

}  // namespace
}  // namespace orv::core
