// What the release command (scripts/release.sh) writes is what the program
// reads: its latest.json through the manifest reader and the updater, its
// installer and signature through the minisign check. A throwaway key signs
// a real installer made by makensis from stand-in program files; after any
// byte of the installer, of the signature or of its trusted comment is
// changed, the check refuses it and the updater never starts it.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/updates/manifest.hpp"
#include "core/updates/minisign.hpp"
#include "core/updates/updater.hpp"
#include "core/util/json.hpp"
#include "fetch_helper/curl_http_client.hpp"
#include "integration/updates/update_test_support.hpp"
#include "support/param_name.hpp"
#include "support/test_http_server.hpp"
#include "support/update_fakes.hpp"

namespace orv::core {
namespace {

using testing::MinisignKeys;
using testing::TestHttpServer;

const std::string kFolderPath = "/storage/v1/object/public/till-windows";
const std::string kVersion = "1.4.0-rc.2";
const std::string kNotes = "Receipts print faster; the drawer opens after card payments";
const std::string kInstallerName = "orvane-till-1.4.0-rc.2-x64-setup.exe";

// Changes one byte: its lowest bit.
void flip_bit(std::string& bytes, std::size_t at) {
  bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
}

// A Windows build folder as the build leaves it, with stand-in program files,
// for a program built as `version` that reads its updates from `manifest_url`.
void make_build_folder(const testing::TempFolder& dir, const std::string& version,
                       const std::string& manifest_url) {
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
                       "set(BUILD_VERSION [==[" + version + "]==])\n"
                       "set(UPDATE_ENDPOINT [==[" + manifest_url + "]==])\n"
                       "set(PROGRAM_DIR [==[" + program + "]==])\n");
}

// Why the release command cannot run here, or empty.
std::string missing_tools() {
  if (!testing::minisign_available()) return "minisign is not installed (scripts/deps.sh)";
  if (!testing::run_quietly("makensis -VERSION")) {
    return "makensis is not installed (Debian package nsis, scripts/deps.sh)";
  }
  return "";
}

// The release command's line, with its arguments quoted.
std::string release_command(const std::vector<std::string>& arguments) {
  std::string command = testing::shell_quote(std::string(ORV_SOURCE_DIR) + "/scripts/release.sh");
  for (const auto& argument : arguments) command += " " + testing::shell_quote(argument);
  return command;
}

// Each test makes the release anew: a test runs as a process of its own.
class ReleaseRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto missing = missing_tools(); !missing.empty()) GTEST_SKIP() << missing;
    auto made = MinisignKeys::make(dir, "release");
    ASSERT_TRUE(made) << "minisign could not make a key pair";
    keys = *made;
    make_build_folder(dir, kVersion, server.url(kFolderPath) + "/latest.json");
    const std::string out = dir.file("out");
    const std::string command =
        release_command({"--from-build", dir.file("build"), "--allow-loopback-http", kVersion,
                         kNotes, keys.secret_path, server.url(kFolderPath), out});
    ASSERT_TRUE(testing::run_quietly(command)) << "the release command failed: " << command;
    manifest_text = testing::read_bytes(out + "/latest.json");
    installer = testing::read_bytes(out + "/" + kInstallerName);
    signature_text = testing::read_bytes(out + "/" + kInstallerName + ".minisig");
    ASSERT_FALSE(installer.empty());
  }

  MinisignPublicKey public_key() const {
    auto key = decode_configured_public_key(keys.setting());
    EXPECT_TRUE(key) << key.error();
    return key ? *key : MinisignPublicKey{};
  }

  // Whether the program's check accepts `file` with the signature file
  // `signature`, as the updater reads them.
  Status check(const std::string& file, const std::string& signature) const {
    auto parsed = parse_minisign_signature(signature);
    if (!parsed) return fail(parsed.error());
    const std::string path = dir.file("checked.exe");
    testing::write_bytes(path, file);
    auto verified = verify_minisign_file(public_key(), *parsed, path);
    std::filesystem::remove(path);
    return verified;
  }

  // Where line `index` (0-based) of the signature file starts and ends.
  std::pair<std::size_t, std::size_t> signature_line(int index) const {
    std::size_t start = 0;
    for (int i = 0; i < index; ++i) start = signature_text.find('\n', start) + 1;
    return {start, signature_text.find('\n', start)};
  }

  testing::TempFolder dir{"orv-release-test-"};
  MinisignKeys keys;
  TestHttpServer server;
  std::string manifest_text;
  std::string installer;
  std::string signature_text;
};

TEST_F(ReleaseRoundTrip, TheProgramReadsTheManifestAndAcceptsTheInstaller) {
  auto document = parse_json_strict(manifest_text);
  ASSERT_TRUE(document) << document.error();
  std::vector<std::string> members;
  for (const auto& item : document->items()) members.push_back(item.key());
  EXPECT_EQ(members, (std::vector<std::string>{"version", "notes", "pub_date", "platforms"}));

  testing::RecordingLog log;
  auto manifest =
      read_release_manifest(*document, manifest_targets("windows", "x86_64", "nsis"), log.sink());
  ASSERT_TRUE(manifest) << manifest.error();
  EXPECT_EQ(manifest->version_text, kVersion);
  EXPECT_EQ(manifest->notes, kNotes);
  EXPECT_TRUE(manifest->pub_date.has_value());
  EXPECT_EQ(manifest->url, server.url(kFolderPath + "/" + kInstallerName));
  auto signature = decode_base64(manifest->signature);
  ASSERT_TRUE(signature) << signature.error();
  EXPECT_EQ(*signature, signature_text);
  // Both targets name the same installer.
  const Json& platforms = (*document)["platforms"];
  EXPECT_EQ(platforms["windows-x86_64-nsis"], platforms["windows-x86_64"]);

  // The trusted comment says what was signed, and the signature holds.
  auto parsed = parse_minisign_signature(signature_text);
  ASSERT_TRUE(parsed) << parsed.error();
  EXPECT_EQ(parsed->trusted_comment, "Orvane Till " + kVersion + ", file:" + kInstallerName);
  auto checked = check(installer, signature_text);
  EXPECT_TRUE(checked) << checked.error();
}

TEST_F(ReleaseRoundTrip, AnyChangedByteOfTheInstallerSignatureOrTrustedCommentIsRefused) {
  // The installer's first and last bytes, and bytes spread over the whole
  // file; then one byte more or less.
  std::vector<std::size_t> positions{0, installer.size() / 2, installer.size() - 1};
  for (std::size_t at = 1; at < installer.size(); at += installer.size() / 64 + 1) {
    positions.push_back(at);
  }
  for (std::size_t at : positions) {
    std::string changed = installer;
    flip_bit(changed, at);
    EXPECT_FALSE(check(changed, signature_text)) << "installer byte " << at;
  }
  EXPECT_FALSE(check(installer + '\0', signature_text));
  EXPECT_FALSE(check(installer.substr(0, installer.size() - 1), signature_text));

  // Every byte of lines 2 to 4 of the signature file: the signature, the
  // trusted comment, and the global signature over both (the first line is
  // the untrusted comment, which nothing signs).
  const std::size_t first = signature_line(1).first;
  ASSERT_LT(first, signature_text.size());
  for (std::size_t at = first; at < signature_text.size(); ++at) {
    std::string changed = signature_text;
    flip_bit(changed, at);
    EXPECT_FALSE(check(installer, changed))
        << "byte " << at << " ('" << signature_text[at] << "') of the signature file";
  }
}

TEST_F(ReleaseRoundTrip, ThroughTheUpdaterOnlyTheReleasedInstallerStarts) {
  // The updater as the till runs it, against a loopback copy of the update
  // host: it finds the release, downloads the installer, checks it and
  // starts it in passive mode, or refuses a changed one without starting it.
  struct Served {
    const char* name;
    bool change_installer;
    int signature_line;  // the signature file's line to change, -1 for none
  };
  const Served table[] = {
      {"as released", false, -1},
      {"changed installer", true, -1},
      {"changed signature", false, 1},
      {"changed trusted comment", false, 2},
      {"changed global signature", false, 3},
  };
  for (const Served& served : table) {
    SCOPED_TRACE(served.name);
    std::string served_installer = installer;
    if (served.change_installer) flip_bit(served_installer, served_installer.size() / 3);
    std::string signature = signature_text;
    if (served.signature_line >= 0) {
      const auto [start, end] = signature_line(served.signature_line);
      flip_bit(signature, (start + end) / 2);
    }
    auto document = parse_json_strict(manifest_text);
    ASSERT_TRUE(document);
    for (auto& entry : (*document)["platforms"]) entry["signature"] = testing::base64(signature);
    server.serve(kFolderPath + "/latest.json", {200, to_json_compact(*document)});
    server.serve(kFolderPath + "/" + kInstallerName, {200, served_installer});

    UpdaterConfig config;
    config.endpoints = {server.url(kFolderPath + "/latest.json")};
    config.public_key = keys.setting();
    config.current_version = "1.3.9";
    testing::RecordingLog log;
    int starts = 0;
    std::string started_bytes;
    std::string started_mode;
    testing::TempFolder downloads{"orv-release-download-"};
    InstallerSteps steps;
    steps.create_download_dir = [&]() -> Result<std::string> { return downloads.str(); };
    steps.file_name = "installer.exe";
    steps.start = [&](const std::string& path, std::string_view mode) -> Status {
      ++starts;
      started_bytes = testing::read_bytes(path);
      started_mode = std::string(mode);
      return success();
    };
    auto updater = build_updater(config,
                                 std::make_shared<fetch_helper::CurlHttpClient>(HttpLimits{}),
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
      EXPECT_EQ(starts, 1);
      EXPECT_EQ(started_bytes, installer);
      EXPECT_EQ(started_mode, "passive");
    } else {
      EXPECT_FALSE(installed);
      EXPECT_EQ(starts, 0) << "a changed release was started";
    }
  }
}

// The release command refuses what would make a release no till can use,
// saying why, and leaves no installer or manifest behind.
struct BadInput {
  const char* name;
  const char* version;
  const char* notes;
  const char* base_url;
  bool other_public_key;  // a public key that is not the secret key's
  const char* says;
  // What the program in the build folder was built with; empty: this
  // release's version and its base URL's latest.json.
  const char* built_version = "";
  const char* built_manifest_url = "";
};

void PrintTo(const BadInput& input, std::ostream* out) {
  *out << input.name;
}

// Just over what a till takes from a manifest.
const std::string kTooLongVersion = "1.4.0-" + std::string(59, 'a');
const std::string kTooLongNotes(4097, 'n');

class ReleaseCommandRefuses : public ::testing::TestWithParam<BadInput> {};

TEST_P(ReleaseCommandRefuses, BadInputWithAClearText) {
  if (auto missing = missing_tools(); !missing.empty()) GTEST_SKIP() << missing;
  const BadInput input = GetParam();
  testing::TempFolder dir{"orv-release-refused-"};
  auto keys = MinisignKeys::make(dir, "release");
  ASSERT_TRUE(keys);
  make_build_folder(dir, *input.built_version ? input.built_version : input.version,
                    *input.built_manifest_url ? input.built_manifest_url
                                              : std::string(input.base_url) + "/latest.json");
  std::vector<std::string> arguments{"--from-build", dir.file("build")};
  if (input.other_public_key) {
    auto other = MinisignKeys::make(dir, "other");
    ASSERT_TRUE(other);
    arguments.insert(arguments.end(), {"--public-key", other->public_path});
  }
  const std::string out = dir.file("out");
  arguments.insert(arguments.end(),
                   {input.version, input.notes, keys->secret_path, input.base_url, out});
  FILE* pipe = ::popen((release_command(arguments) + " 2>&1 </dev/null").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string said;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) said += buffer;
  const int status = ::pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2) << said;
  EXPECT_NE(said.find(input.says), std::string::npos) << said;
  for (const char* name : {"latest.json", "orvane-till-1.4.0-x64-setup.exe"}) {
    EXPECT_FALSE(testing::exists(out + "/" + name)) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, ReleaseCommandRefuses,
    ::testing::Values(
        BadInput{"no_version", "", "Notes", "https://updates.example/till-windows", false,
                 "no version given"},
        BadInput{"two_numbers", "1.4", "Notes", "https://updates.example/till-windows", false,
                 "\"1.4\" is not a semantic version"},
        BadInput{"leading_v", "v1.4.0", "Notes", "https://updates.example/till-windows", false,
                 "\"v1.4.0\" is not a semantic version"},
        BadInput{"no_notes", "1.4.0", " ", "https://updates.example/till-windows", false,
                 "no release notes given"},
        BadInput{"plain_http", "1.4.0", "Notes", "http://updates.example/till-windows", false,
                 "is not an https address"},
        BadInput{"loopback_http_without_the_test_option", "1.4.0", "Notes",
                 "http://127.0.0.1:8080/till-windows", false, "the base URL must be https"},
        BadInput{"query", "1.4.0", "Notes", "https://updates.example/till-windows?x=1", false,
                 "is not an https address without query or fragment"},
        BadInput{"keys_not_a_pair", "1.4.0", "Notes", "https://updates.example/till-windows", true,
                 "the secret and public key files are not a pair"},
        BadInput{"version_longer_than_a_till_takes", kTooLongVersion.c_str(), "Notes",
                 "https://updates.example/till-windows", false,
                 "the version is longer than 64 characters"},
        BadInput{"notes_longer_than_a_till_takes", "1.4.0", kTooLongNotes.c_str(),
                 "https://updates.example/till-windows", false,
                 "the release notes are longer than 4096 bytes"},
        // A program that is not the version released would take the
        // release for an update of itself again and again.
        BadInput{"program_of_another_version", "1.4.0", "Notes",
                 "https://updates.example/till-windows", false,
                 "is version 1.3.9, not 1.4.0: a till would install it as 1.4.0 and then find "
                 "1.4.0 newer than itself again and again",
                 "1.3.9"},
        // One that reads another manifest never finds this release.
        BadInput{"program_reading_another_manifest", "1.4.0", "Notes",
                 "https://updates.example/till-windows", false,
                 "reads its updates from https://updates.example/till-windows-test/latest.json, "
                 "not from this release's https://updates.example/till-windows/latest.json",
                 "", "https://updates.example/till-windows-test/latest.json"}),
    testing::ParamName{});

}  // namespace
}  // namespace orv::core
