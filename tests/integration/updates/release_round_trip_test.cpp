// What the release command (scripts/release.sh) writes is what the program
// reads: its latest.json through the manifest reader and the updater, its
// installer and signature through the minisign check. A throwaway key signs
// a real installer made by makensis from stand-in program files; after any
// byte of the installer, of the signature or of its trusted comment is
// changed, the check refuses it and the updater never starts it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/updates/manifest.hpp"
#include "core/updates/minisign.hpp"
#include "core/updates/updater.hpp"
#include "core/util/json.hpp"
#include "integration/updates/update_test_support.hpp"
#include "platform/posix/updates/curl_http_client.hpp"
#include "support/test_http_server.hpp"
#include "unit/updates/update_fakes.hpp"

namespace orv::core {
namespace {

using testing::MinisignKeys;
using testing::TestHttpServer;
using namespace std::chrono_literals;

const std::string kFolderPath = "/storage/v1/object/public/till-windows";
const std::string kVersion = "1.4.0-rc.2";
const std::string kNotes = "Receipts print faster; the drawer opens after card payments";
const std::string kInstallerName = "orvane-till-1.4.0-rc.2-x64-setup.exe";

// One release made by the release command for the whole suite: making it
// runs makensis and minisign.
struct Release {
  testing::TempFolder dir{"orv-release-test-"};
  std::optional<MinisignKeys> keys;
  TestHttpServer server;
  std::string manifest_text;
  std::string installer;
  std::string signature_text;
  std::string skipped;  // why the suite is skipped, when it is
  std::string failed;   // why the release could not be made
};

Release* release = nullptr;

// Changes one byte: its lowest bit.
void flip_bit(std::string& bytes, std::size_t at) {
  bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
}

// A Windows build folder as the build leaves it, with stand-in program files.
void make_build_folder(const testing::TempFolder& dir) {
  const std::string program = dir.file("build/src/host/webview2");
  const std::string installer_dir = dir.file("build/installer/windows");
  std::filesystem::create_directories(program);
  std::filesystem::create_directories(installer_dir);
  testing::write_bytes(program + "/orvane-till.exe", "MZ stand-in for the till program");
  testing::write_bytes(program + "/WebView2Loader.dll", "MZ stand-in for the loader");
  testing::write_bytes(installer_dir + "/installer_settings.cmake",
                       "set(PRODUCT_NAME [==[Orvane Till]==])\n"
                       "set(APP_ID [==[com.orvane.till]==])\n"
                       "set(PUBLISHER [==[Orvane]==])\n"
                       "set(BUILD_VERSION [==[0.1.0]==])\n"
                       "set(PROGRAM_DIR [==[" + program + "]==])\n");
}

class ReleaseRoundTrip : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    release = new Release;
    if (!testing::minisign_available()) {
      release->skipped = "minisign is not installed (scripts/deps.sh)";
      return;
    }
    if (!testing::run_quietly("makensis -VERSION")) {
      release->skipped = "makensis is not installed (Debian package nsis, scripts/deps.sh)";
      return;
    }
    release->keys = MinisignKeys::make(release->dir, "release");
    if (!release->keys) {
      release->failed = "minisign could not make a key pair";
      return;
    }
    make_build_folder(release->dir);
    const std::string out = release->dir.file("out");
    const std::string command =
        testing::shell_quote(std::string(ORV_SOURCE_DIR) + "/scripts/release.sh") +
        " --from-build " + testing::shell_quote(release->dir.file("build")) +
        " --allow-loopback-http " + kVersion + " " + testing::shell_quote(kNotes) + " " +
        testing::shell_quote(release->keys->secret_path) + " " +
        testing::shell_quote(release->server.url(kFolderPath)) + " " + testing::shell_quote(out);
    if (!testing::run_quietly(command)) {
      release->failed = "the release command failed: " + command;
      return;
    }
    release->manifest_text = testing::read_bytes(out + "/latest.json");
    release->installer = testing::read_bytes(out + "/" + kInstallerName);
    release->signature_text = testing::read_bytes(out + "/" + kInstallerName + ".minisig");
  }

  static void TearDownTestSuite() {
    delete release;
    release = nullptr;
  }

  void SetUp() override {
    if (!release->skipped.empty()) GTEST_SKIP() << release->skipped;
    ASSERT_EQ(release->failed, "");
    ASSERT_FALSE(release->installer.empty());
  }

  static MinisignPublicKey public_key() {
    auto key = decode_configured_public_key(release->keys->setting());
    EXPECT_TRUE(key) << key.error();
    return key ? *key : MinisignPublicKey{};
  }

  // Whether the program's check accepts `installer` with the signature file
  // `signature_text`, as the updater reads them.
  static Status check(const std::string& installer, const std::string& signature_text,
                      const std::string& name) {
    auto signature = parse_minisign_signature(signature_text);
    if (!signature) return fail(signature.error());
    const std::string path = release->dir.file(name);
    testing::write_bytes(path, installer);
    auto verified = verify_minisign_file(public_key(), *signature, path);
    std::filesystem::remove(path);
    return verified;
  }

  // Line `index` (0-based) of the signature file: where it starts and ends.
  static std::pair<std::size_t, std::size_t> signature_line(int index) {
    std::size_t start = 0;
    for (int i = 0; i < index; ++i) start = release->signature_text.find('\n', start) + 1;
    return {start, release->signature_text.find('\n', start)};
  }
};

TEST_F(ReleaseRoundTrip, TheManifestHasExactlyTheShapeTheUpdaterReads) {
  auto document = parse_json_strict(release->manifest_text);
  ASSERT_TRUE(document) << document.error();
  std::vector<std::string> members;
  for (const auto& [key, value] : document->items()) members.push_back(key);
  EXPECT_EQ(members, (std::vector<std::string>{"version", "notes", "pub_date", "platforms"}));

  testing::RecordingLog log;
  auto manifest =
      read_release_manifest(*document, manifest_targets("windows", "x86_64", "nsis"), log.sink());
  ASSERT_TRUE(manifest) << manifest.error();
  EXPECT_EQ(manifest->version_text, kVersion);
  EXPECT_EQ(manifest->notes, kNotes);
  EXPECT_TRUE(manifest->pub_date.has_value());
  EXPECT_EQ(manifest->url, release->server.url(kFolderPath + "/" + kInstallerName));
  auto signature = decode_base64(manifest->signature);
  ASSERT_TRUE(signature) << signature.error();
  EXPECT_EQ(*signature, release->signature_text);

  // Both targets name the same installer.
  const Json& platforms = (*document)["platforms"];
  EXPECT_EQ(platforms["windows-x86_64-nsis"], platforms["windows-x86_64"]);
  // The trusted comment says what was signed.
  auto parsed = parse_minisign_signature(release->signature_text);
  ASSERT_TRUE(parsed) << parsed.error();
  EXPECT_EQ(parsed->trusted_comment, "Orvane Till " + kVersion + ", file:" + kInstallerName);
}

TEST_F(ReleaseRoundTrip, TheSignatureCheckAcceptsTheInstallerAsReleased) {
  auto checked = check(release->installer, release->signature_text, "as-released.exe");
  EXPECT_TRUE(checked) << checked.error();
}

TEST_F(ReleaseRoundTrip, AnyChangedByteOfTheInstallerIsRefused) {
  const std::string& original = release->installer;
  // The first and last bytes, and bytes spread over the whole file.
  std::vector<std::size_t> positions{0, original.size() / 2, original.size() - 1};
  for (std::size_t at = 1; at < original.size(); at += original.size() / 64 + 1) {
    positions.push_back(at);
  }
  for (std::size_t at : positions) {
    std::string changed = original;
    flip_bit(changed, at);
    EXPECT_FALSE(check(changed, release->signature_text, "changed.exe")) << "byte " << at;
  }
  // One byte more or less.
  EXPECT_FALSE(check(original + '\0', release->signature_text, "longer.exe"));
  EXPECT_FALSE(check(original.substr(0, original.size() - 1), release->signature_text,
                     "shorter.exe"));
}

TEST_F(ReleaseRoundTrip, AnyChangedByteOfTheSignatureOrItsTrustedCommentIsRefused) {
  // Lines 2 to 4: the signature, the trusted comment, the global signature
  // over both (the first line is the untrusted comment, which nothing signs).
  const auto [first, ignored] = signature_line(1);
  const std::size_t end = release->signature_text.size();
  ASSERT_LT(first, end);
  for (std::size_t at = first; at < end; ++at) {
    std::string changed = release->signature_text;
    flip_bit(changed, at);
    EXPECT_FALSE(check(release->installer, changed, "installer.exe"))
        << "byte " << at << " ('" << release->signature_text[at] << "') of the signature file";
  }
}

// The updater as the till runs it, against a loopback copy of the update
// host: it finds the release, downloads the installer, checks it and starts
// it in passive mode, or refuses a changed one without starting it.
struct Served {
  const char* name;
  bool change_installer;
  int signature_line;  // the signature file's line to change, -1 for none
};

class ReleaseThroughTheUpdater : public ReleaseRoundTrip,
                                 public ::testing::WithParamInterface<Served> {};

TEST_P(ReleaseThroughTheUpdater, OnlyTheReleasedInstallerStarts) {
  const Served served = GetParam();
  std::string installer = release->installer;
  if (served.change_installer) flip_bit(installer, installer.size() / 3);
  std::string signature = release->signature_text;
  if (served.signature_line >= 0) {
    const auto [start, line_end] = signature_line(served.signature_line);
    flip_bit(signature, (start + line_end) / 2);
  }
  auto document = parse_json_strict(release->manifest_text);
  ASSERT_TRUE(document);
  for (auto& entry : (*document)["platforms"]) entry["signature"] = testing::base64(signature);
  release->server.serve(kFolderPath + "/latest.json", {200, to_json_compact(*document)});
  release->server.serve(kFolderPath + "/" + kInstallerName, {200, installer});

  UpdaterConfig config;
  config.endpoints = {release->server.url(kFolderPath + "/latest.json")};
  config.public_key = release->keys->setting();
  config.current_version = "1.3.9";
  testing::RecordingLog log;
  std::vector<std::string> started;
  std::string started_bytes;
  std::string started_mode;
  testing::TempFolder downloads{"orv-release-download-"};
  InstallerSteps steps;
  steps.create_download_dir = [&]() -> Result<std::string> { return downloads.str(); };
  steps.file_name = "installer.exe";
  steps.start = [&](const std::string& path, std::string_view mode) -> Status {
    started.push_back(path);
    started_bytes = testing::read_bytes(path);
    started_mode = std::string(mode);
    return success();
  };
  auto updater = build_updater(config, std::make_shared<platform::CurlHttpClient>(HttpLimits{}),
                               log.sink(), steps);
  ASSERT_TRUE(updater) << updater.error();

  auto found = (*updater)->check();
  ASSERT_TRUE(found) << found.error();
  ASSERT_TRUE(found->has_value());
  EXPECT_EQ((*found)->version, kVersion);
  EXPECT_EQ((*found)->notes, kNotes);

  auto installed = (*updater)->download_and_install(**found, [] {});
  if (!served.change_installer && served.signature_line < 0) {
    ASSERT_TRUE(installed) << installed.error();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started_bytes, release->installer);
    EXPECT_EQ(started_mode, "passive");
  } else {
    EXPECT_FALSE(installed);
    EXPECT_TRUE(started.empty()) << "a changed release was started";
  }
}

INSTANTIATE_TEST_SUITE_P(Releases, ReleaseThroughTheUpdater,
                         ::testing::Values(Served{"as_released", false, -1},
                                           Served{"changed_installer", true, -1},
                                           Served{"changed_signature", false, 1},
                                           Served{"changed_trusted_comment", false, 2},
                                           Served{"changed_global_signature", false, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orv::core
