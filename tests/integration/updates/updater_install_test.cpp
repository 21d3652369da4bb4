// Download, signature check and installer start against a local server, with
// signatures made by the real minisign tool. The test installer is a shell
// script that writes a marker file: the marker proves whether it ran.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "core/updates/curl_http_client.hpp"
#include "core/updates/update_service.hpp"
#include "core/updates/updater.hpp"
#include "integration/updates/test_http_server.hpp"
#include "integration/updates/update_test_support.hpp"
#include "platform/system/installer.hpp"
#include "unit/updates/update_fakes.hpp"

namespace orv::core {
namespace {

using test::MinisignKeys;
using test::TestHttpServer;
using Behaviour = TestHttpServer::Behaviour;
using namespace std::chrono_literals;

const std::string kManifestPath = "/storage/v1/object/public/till-windows/latest.json";

class UpdaterInstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::minisign_available()) GTEST_SKIP() << "minisign is not installed (scripts/deps.sh)";
    ASSERT_FALSE(dir.path().empty());
    auto made = MinisignKeys::make(dir, "release");
    ASSERT_TRUE(made) << "minisign could not make a key pair";
    keys = *made;
    marker = dir.file("installer-ran");
    installer = "#!/bin/sh\necho ran > " + test::shell_quote(marker) + "\n";
    test::write_bytes(dir.file("installer.sh"), installer);
    auto signed_file = keys.sign(dir.file("installer.sh"), "timestamp:1 file:installer.sh");
    ASSERT_TRUE(signed_file) << "minisign could not sign";
    signature_file = *signed_file;
  }

  // Serves the manifest offering 0.2.0 with `signature` and the installer
  // bytes `body` at /dl/installer.
  void publish(const std::string& body, const std::string& signature,
               Behaviour behaviour = Behaviour::Respond, int status = 200) {
    server.serve("/dl/installer", {status, body, behaviour});
    Json manifest = {
        {"version", "0.2.0"},
        {"notes", "Faster receipts"},
        {"platforms",
         {{"windows-x86_64-nsis",
           {{"url", server.url("/dl/installer")}, {"signature", test::base64(signature)}}}}}};
    server.serve(kManifestPath, {200, manifest.dump()});
  }

  UpdaterConfig config() {
    UpdaterConfig c;
    c.endpoints = {server.url(kManifestPath)};
    c.public_key = keys.setting();
    c.current_version = "0.1.0";
    return c;
  }

  // The OS's steps, recording the download folder each attempt used.
  InstallerSteps recorded_steps() {
    InstallerSteps steps = system_installer_steps();
    steps.create_download_dir = [this]() -> Result<std::string> {
      auto made = platform::create_private_download_dir();
      if (made) folders.push_back(*made);
      return made;
    };
    return steps;
  }

  std::shared_ptr<UpdateService> service() {
    UpdateServiceParts parts;
    parts.current_version = "0.1.0";
    parts.build_updater = [this] {
      return build_updater(config(), std::make_shared<CurlHttpClient>(HttpLimits{2s, 1s, 1}),
                           log.sink(), recorded_steps());
    };
    parts.restart = [this] { ++restarts; };
    parts.log = log.sink();
    return UpdateService::create(std::move(parts));
  }

  bool installer_ran() const { return std::filesystem::exists(marker); }

  void expect_folders_removed() {
    for (const auto& folder : folders) {
      EXPECT_FALSE(std::filesystem::exists(folder)) << folder;
    }
  }

  test::TempFolder dir{"orv-update-test-"};
  TestHttpServer server;
  test::RecordingLog log;
  MinisignKeys keys;
  std::string marker;
  std::string installer;
  std::string signature_file;
  std::vector<std::string> folders;
  int restarts = 0;
};

TEST_F(UpdaterInstallTest, VerifiedInstallerRunsAndTheProgramRestarts) {
  publish(installer, signature_file);
  auto svc = service();
  auto reply = update_install_command(*svc);
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_TRUE(installer_ran());
  EXPECT_EQ(restarts, 1);
  EXPECT_EQ(log.messages(),
            (std::vector<std::string>{
                "Searching for updater target 'windows-x86_64-nsis' in release data",
                "installing update 0.1.0 -> 0.2.0",
                "update downloaded",
            }));
  ASSERT_EQ(folders.size(), 1u);
  expect_folders_removed();
}

TEST_F(UpdaterInstallTest, LegacySignatureOfTheWholeFileVerifies) {
  auto legacy = keys.sign(dir.file("installer.sh"), "legacy", /*legacy=*/true);
  ASSERT_TRUE(legacy);
  publish(installer, *legacy);
  auto svc = service();
  auto reply = update_install_command(*svc);
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_TRUE(installer_ran());
}

// Replaces one base64 character at `index` of line `line` with another letter.
std::string flip_in_line(const std::string& file, int line, std::size_t index) {
  std::size_t start = 0;
  for (int i = 0; i < line; ++i) start = file.find('\n', start) + 1;
  std::string out = file;
  char& c = out[start + index];
  c = c == 'A' ? 'B' : 'A';
  return out;
}

TEST_F(UpdaterInstallTest, AnythingAlteredOrForeignIsRefusedAndNothingRuns) {
  auto other = MinisignKeys::make(dir, "stranger");
  ASSERT_TRUE(other);
  test::write_bytes(dir.file("other.sh"), installer);
  auto foreign = other->sign(dir.file("other.sh"), "timestamp:1 file:installer.sh");
  ASSERT_TRUE(foreign);

  std::string flipped_installer = installer;
  flipped_installer[flipped_installer.size() - 2] ^= 0x01;

  std::string altered_comment = signature_file;
  altered_comment.replace(altered_comment.find("timestamp:1"), 11, "timestamp:2");

  struct Case {
    const char* name;
    std::string body, signature, error;
  };
  const std::vector<Case> cases = {
      {"flipped installer byte", flipped_installer, signature_file,
       "the installer's signature could not be verified: the installer's signature does not "
       "match its content"},
      {"flipped signature byte", installer, flip_in_line(signature_file, 1, 60),
       "the installer's signature could not be verified: the installer's signature does not "
       "match its content"},
      {"altered trusted comment", installer, altered_comment,
       "the installer's signature could not be verified: the signature's trusted comment does "
       "not match its global signature"},
      {"flipped global signature byte", installer, flip_in_line(signature_file, 3, 20),
       "the installer's signature could not be verified: the signature's trusted comment does "
       "not match its global signature"},
      {"another key", installer, *foreign, ""},
      {"not a signature", installer, "hello",
       "the update's signature is not valid: the signature is incomplete"},
  };
  auto svc = service();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    publish(c.body, c.signature);
    auto reply = update_install_command(*svc);
    ASSERT_FALSE(reply.ok());
    if (c.error.empty()) {
      EXPECT_EQ(reply.error().rfind(
                    "the installer's signature could not be verified: the installer was signed "
                    "with another key (key id ",
                    0),
                0u)
          << reply.error();
    } else {
      EXPECT_EQ(reply.error(), c.error);
    }
    EXPECT_FALSE(installer_ran());
    EXPECT_FALSE(svc->installing());
  }
  EXPECT_EQ(restarts, 0);
  expect_folders_removed();
}

TEST_F(UpdaterInstallTest, DownloadFailuresClearTheFlagAndALaterInstallSucceeds) {
  struct Case {
    const char* name;
    Behaviour behaviour;
    int status;
    std::string error_start;
  };
  const std::vector<Case> cases = {
      {"stalled body", Behaviour::StallBody, 200,
       "could not download the installer: the transfer stalled: the server sent less than 1 "
       "byte(s) per second for 1 s"},
      {"silent server", Behaviour::Hang, 200,
       "could not download the installer: the transfer stalled: the server sent less than 1 "
       "byte(s) per second for 1 s"},
      {"404", Behaviour::Respond, 404,
       "could not download the installer: the server answered with status 404"},
  };
  auto svc = service();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    publish(installer, signature_file, c.behaviour, c.status);
    auto reply = update_install_command(*svc);
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error().rfind(c.error_start, 0), 0u) << reply.error();
    EXPECT_FALSE(svc->installing());
    EXPECT_FALSE(installer_ran());
  }
  publish(installer, signature_file);
  auto reply = update_install_command(*svc);
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_TRUE(installer_ran());
  expect_folders_removed();
}

TEST_F(UpdaterInstallTest, SilentManifestServerClearsTheFlag) {
  server.serve(kManifestPath, {200, "", Behaviour::Hang});
  auto svc = service();
  auto reply = update_install_command(*svc);
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error(), "Could not fetch a valid release JSON from the remote");
  EXPECT_FALSE(svc->installing());
}

TEST_F(UpdaterInstallTest, CheckCommandReportsTheOfferOverHttp) {
  publish(installer, signature_file);
  auto svc = service();
  auto reply = update_check_command(*svc);
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(to_json_compact(*reply),
            R"({"current":"0.1.0","available":"0.2.0","notes":"Faster receipts"})");
  EXPECT_FALSE(installer_ran());
}

TEST_F(UpdaterInstallTest, FailingInstallerIsReportedWithItsStatus) {
  std::string failing = "#!/bin/sh\nexit 3\n";
  test::write_bytes(dir.file("failing.sh"), failing);
  auto signature = keys.sign(dir.file("failing.sh"), "failing");
  ASSERT_TRUE(signature);
  publish(failing, *signature);
  auto svc = service();
  auto reply = update_install_command(*svc);
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error(), "the installer ended with status 3");
  EXPECT_FALSE(svc->installing());
  EXPECT_EQ(restarts, 0);
}

TEST(PrivateDownloadDir, IsNewAndOnlyForThisUser) {
  auto first = platform::create_private_download_dir();
  auto second = platform::create_private_download_dir();
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_NE(*first, *second);
  struct stat info {};
  ASSERT_EQ(::stat(first->c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(info.st_uid, ::getuid());
  std::filesystem::remove_all(*first);
  std::filesystem::remove_all(*second);
}

}  // namespace
}  // namespace orv::core
