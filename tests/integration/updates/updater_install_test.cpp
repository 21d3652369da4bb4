// Download, signature check and installer start against a local server, with
// signatures made by the real minisign tool. The test installer is a shell
// script that writes a marker file: the marker proves whether it ran. The
// installer is started detached, so the marker may come a moment after the
// install call has returned.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/updates/update_service.hpp"
#include "core/updates/updater.hpp"
#include "fetch_helper/curl_http_client.hpp"
#include "integration/updates/update_test_support.hpp"
#include "platform/system/installer.hpp"
#include "support/test_http_server.hpp"
#include "support/unbounded_bodies.hpp"
#include "support/update_fakes.hpp"

namespace orv::core {
namespace {

using fetch_helper::CurlHttpClient;

using testing::MinisignKeys;
using testing::TestHttpServer;
using Behaviour = TestHttpServer::Behaviour;
using namespace std::chrono_literals;

// publish() serves the manifest under this path and config() builds the updater's endpoint from
// it, so both have to go through this one constant.
const std::string kManifestPath = "/storage/v1/object/public/till-windows/latest.json";

// Each test follows one path: SetUp signs a shell script, publish() puts script and manifest on
// the local server, and service() wires a real updater, HTTP client and installer start into an
// UpdateService that the test drives with a command. Tests vary a case by changing the fields at
// the bottom. These are read when service() and the updater are built, so set them before calling
// service().
class UpdaterInstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip here returns from SetUp before the keys exist. GoogleTest then leaves out the test
    // body but still runs TearDown, which finds no folders to remove.
    if (!testing::minisign_available()) GTEST_SKIP() << "minisign is not installed (scripts/deps.sh)";
    ASSERT_FALSE(dir.path().empty());
    auto made = MinisignKeys::make(dir, "release");
    ASSERT_TRUE(made) << "minisign could not make a key pair";
    keys = *made;
    marker = dir.file("installer-ran");
    // The path is quoted so that the shell sees it as one word. The script writes a few bytes
    // rather than only touching the file, because wait_for_file() also asks for a size above zero.
    installer = "#!/bin/sh\necho ran > " + testing::shell_quote(marker) + "\n";
    testing::write_bytes(dir.file("installer.sh"), installer);
    // The version in the trusted comment has to equal the default offered_version. With any other
    // version the updater refuses before it fetches the installer.
    auto signed_file = keys.sign(dir.file("installer.sh"), release_comment("0.2.0"));
    ASSERT_TRUE(signed_file) << "minisign could not sign";
    signature_file = *signed_file;
  }

  // The trusted comment the release command signs a release with.
  static std::string release_comment(const std::string& version) {
    // For "0.2.0" this gives "Orvane Till 0.2.0, file:orvane-till-0.2.0-x64-setup.exe". The
    // updater wants the product name first, a full three-part version after it, and then a file
    // name; the version test below breaks each of these in turn.
    return "Orvane Till " + version + ", file:orvane-till-" + version + "-x64-setup.exe";
  }

  // Serves the manifest offering `version` (0.2.0 unless set) with
  // `signature` and the installer bytes `body` at /dl/installer.
  void publish(const std::string& body, const std::string& signature,
               Behaviour behaviour = Behaviour::Respond, int status = 200) {
    // The behaviour and status apply to the installer only. The manifest below is always served
    // with status 200, so a failing case gets past the check and fails in the download.
    server.serve("/dl/installer", {status, body, behaviour});
    // The signature field carries the whole signature file in base64, not its plain text. The
    // platform key has to be the target the updater searches for, which the first test reads in
    // the log.
    Json manifest = {
        {"version", offered_version},
        {"notes", "Faster receipts"},
        {"platforms",
         {{"windows-x86_64-nsis",
           {{"url", server.url("/dl/installer")}, {"signature", testing::base64(signature)}}}}}};
    server.serve(kManifestPath, {200, manifest.dump()});
  }

  // Runs after failed tests too. remove_all does not mind a folder that is already gone, so
  // attempts that cleaned up after themselves need no special case.
  void TearDown() override {
    // A started installer keeps its folder; the test removes it.
    for (const auto& folder : folders) std::filesystem::remove_all(folder);
  }

  // Built from the fields anew on each call, so a changed version or size cap reaches only
  // updaters built afterwards.
  UpdaterConfig config() {
    UpdaterConfig c;
    c.endpoints = {server.url(kManifestPath)};
    c.public_key = keys.setting();
    c.current_version = current_version;
    c.max_installer_bytes = max_installer_bytes;
    return c;
  }

  // The OS's steps, recording the download folder each attempt used.
  InstallerSteps recorded_steps() {
    // Starts from the system's real steps and replaces just the folder creation, so the installer
    // in these tests is started as a real process.
    InstallerSteps steps = system_installer_steps();
    // Passes the real result through unchanged and notes the folder only when it was made. The
    // list therefore tells both whether an attempt got as far as a folder and which folder to look
    // for later.
    steps.create_download_dir = [this]() -> Result<std::string> {
      auto made = platform::create_private_download_dir();
      if (made) folders.push_back(*made);
      return made;
    };
    return steps;
  }

  // The callbacks capture the fixture, so the service must not be used after the test ends. Each
  // test holds it in a local variable, which goes before the fixture does.
  std::shared_ptr<UpdateService> service() {
    UpdateServiceParts parts;
    parts.current_version = current_version;
    // limits, max_installer_bytes and the server address are read when this callback runs, not
    // when the fixture is made.
    parts.build_updater = [this] {
      return build_updater(config(), std::make_shared<CurlHttpClient>(limits), log.sink(),
                           recorded_steps());
    };
    // Counts instead of ending anything, since the real step would take the test process with it.
    // Tests expect 1 after a started installer and 0 after a refusal.
    parts.end_program = [this] { ++ends; };
    parts.log = log.sink();
    return UpdateService::create(std::move(parts));
  }

  // Whether the installer has written its marker (within a few seconds).
  bool installer_ran() const { return wait_for_file(marker); }

  // Polls up to 100 times, 50 ms apart, so it gives up after about 5 s. The size check matters
  // because the shell's redirection creates the file empty before echo writes to it; a reader
  // going by existence alone could find no process id in it.
  static bool wait_for_file(const std::string& path) {
    for (int i = 0; i < 100; ++i) {
      if (std::filesystem::exists(path) && std::filesystem::file_size(path) > 0) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  // With no folder recorded this checks nothing, which suits attempts refused before the download
  // began.
  void expect_folders_removed() {
    for (const auto& folder : folders) {
      EXPECT_FALSE(std::filesystem::exists(folder)) << folder;
    }
  }

  testing::TempFolder dir{"orv-update-test-"};
  TestHttpServer server;
  testing::RecordingLog log;
  MinisignKeys keys;
  std::string marker;
  std::string installer;
  std::string signature_file;
  // Filled by recorded_steps(), one entry for each folder made, in the order of the attempts.
  std::vector<std::string> folders;
  std::string current_version = "0.1.0";
  std::string offered_version = "0.2.0";
  int ends = 0;
  // Short, so that the failure cases end quickly. The last two values appear in the expected stall
  // message: less than 1 byte per second for 1 s.
  HttpLimits limits{2s, 1s, 1};
  // Takes the updater's own default, so that tests run with the normal cap unless they lower it
  // before calling service().
  std::uint64_t max_installer_bytes = UpdaterConfig{}.max_installer_bytes;
};

TEST_F(UpdaterInstallTest, VerifiedInstallerStartsAndTheProgramEnds) {
  publish(installer, signature_file);
  auto svc = service();
  auto reply = update_install_command(*svc);
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_TRUE(installer_ran());
  EXPECT_EQ(ends, 1);
  // The program is ending: no second install starts meanwhile.
  EXPECT_TRUE(svc->installing());
  // Compares the whole list, so the texts, their order and the absence of other messages all
  // count. A new log line on the install path has to be added here.
  EXPECT_EQ(log.messages(),
            (std::vector<std::string>{
                "Searching for updater target 'windows-x86_64-nsis' in release data",
                "installing update 0.1.0 -> 0.2.0",
                "update downloaded",
            }));
  // The installer runs from its folder, so the folder stays for it.
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(folders[0]));
}

TEST_F(UpdaterInstallTest, InstallDoesNotWaitForALongRunningInstaller) {
  // An installer that runs for 30 s (as one waiting for the program to end
  // would): it writes its process id, then sleeps.
  std::string slow = "#!/bin/sh\necho $$ > " + testing::shell_quote(marker) + "\nexec sleep 30\n";
  // $$ is the shell's process id, and exec puts sleep in the shell's place under the same id. The
  // number in the marker is therefore that of the process that sleeps for 30 s.
  testing::write_bytes(dir.file("slow.sh"), slow);
  auto signature = keys.sign(dir.file("slow.sh"), release_comment("0.2.0"));
  ASSERT_TRUE(signature);
  publish(slow, *signature);
  auto svc = service();
  auto started = std::chrono::steady_clock::now();
  auto reply = update_install_command(*svc);
  auto took = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(reply.ok()) << reply.error();
  // Generous: waiting for the installer would take the full 30 s.
  EXPECT_LT(took, 20s);
  EXPECT_EQ(ends, 1);
  ASSERT_TRUE(installer_ran());
  int pid = 0;
  std::ifstream(marker) >> pid;
  // This has to come before the kill calls: a failed read leaves 0, and kill with process id 0
  // signals the caller's whole process group. Signal 0 then sends nothing and only reports whether
  // the process exists, and SIGTERM ends the sleep early.
  ASSERT_GT(pid, 0);
  // Still running after the program has been told to end.
  EXPECT_EQ(::kill(pid, 0), 0);
  ::kill(pid, SIGTERM);
}

TEST_F(UpdaterInstallTest, InstallerThatCannotStartClearsTheFlagAndKeepsTheProgram) {
  // Signed and downloaded, but no program can run it.
  std::string unstartable = "#!/nonexistent/interpreter\n";
  testing::write_bytes(dir.file("unstartable.sh"), unstartable);
  auto signature = keys.sign(dir.file("unstartable.sh"), release_comment("0.2.0"));
  ASSERT_TRUE(signature);
  publish(unstartable, *signature);
  auto svc = service();
  auto reply = update_install_command(*svc);
  ASSERT_FALSE(reply.ok());
  // The script file is there, but the kernel reports a missing interpreter with the same error as
  // a missing file, hence this text.
  EXPECT_EQ(reply.error(), "could not start the installer: No such file or directory");
  EXPECT_FALSE(svc->installing());
  EXPECT_EQ(ends, 0);
  expect_folders_removed();

  // A later install runs.
  publish(installer, signature_file);
  // Uses the same service as the failed attempt, so it also proves that the failure left nothing
  // behind that blocks the next install.
  auto again = update_install_command(*svc);
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_TRUE(installer_ran());
}

TEST_F(UpdaterInstallTest, LegacySignatureOfTheWholeFileVerifies) {
  // minisign's legacy form signs the file's bytes themselves, while its newer form signs a hash of
  // them. The other tests sign without this flag, so the legacy branch of the check is covered
  // here.
  auto legacy = keys.sign(dir.file("installer.sh"), release_comment("0.2.0"), /*legacy=*/true);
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
  // An 'A' becomes 'B' and any other character becomes 'A', so the result differs from the input
  // whatever the random signature holds there.
  c = c == 'A' ? 'B' : 'A';
  return out;
}

TEST_F(UpdaterInstallTest, AnythingAlteredOrForeignIsRefusedAndNothingRuns) {
  auto other = MinisignKeys::make(dir, "stranger");
  ASSERT_TRUE(other);
  // The stranger signs the same bytes with the same trusted comment, so the key is the one thing
  // that can cause the refusal.
  testing::write_bytes(dir.file("other.sh"), installer);
  auto foreign = other->sign(dir.file("other.sh"), release_comment("0.2.0"));
  ASSERT_TRUE(foreign);

  std::string flipped_installer = installer;
  // Changes one bit of the character before the final newline. The length stays the same, so only
  // the content can give the change away.
  flipped_installer[flipped_installer.size() - 2] ^= 0x01;

  std::string altered_comment = signature_file;
  // Still names the offered version, so only the signature can refuse it.
  const std::string file_part = "file:orvane-till-0.2.0";
  // Only the file name part changes, to a text of the same length. The version after the product
  // name still reads 0.2.0, so the version check passes and the global signature has to catch the
  // change.
  altered_comment.replace(altered_comment.find(file_part), file_part.size(),
                          "file:orvane-till-0.2.1");

  struct Case {
    const char* name;
    // An empty error marks the foreign key case. Its message contains a key id that differs with
    // each generated key, so only the fixed start is compared.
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
  // One service takes all the cases, so each refusal has to clear the installing flag or the next
  // case would meet a different error.
  auto svc = service();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    publish(c.body, c.signature);
    auto reply = update_install_command(*svc);
    ASSERT_FALSE(reply.ok());
    if (c.error.empty()) {
      // rfind with position 0 can match only at the very start, which makes this a test for a
      // prefix.
      EXPECT_EQ(reply.error().rfind(
                    "the installer's signature could not be verified: the installer was signed "
                    "with another key (key id ",
                    0),
                0u)
          << reply.error();
    } else {
      EXPECT_EQ(reply.error(), c.error);
    }
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_FALSE(svc->installing());
  }
  EXPECT_EQ(ends, 0);
  expect_folders_removed();
}

bool installer_requested(const TestHttpServer& server) {
  // Looks at all the requests the server has recorded, so once an installer has been fetched this
  // stays true for the rest of the test.
  for (const auto& request : server.requests()) {
    if (request.target == "/dl/installer") return true;
  }
  return false;
}

// The manifest is not signed; the installer's trusted comment is. The till
// installs only the version the signature names, when it is the offered one
// and newer than the till's own; otherwise the installer is not even fetched.
TEST_F(UpdaterInstallTest, OnlyTheSignedVersionIsInstalledAndNeverAnOlderOne) {
  struct Case {
    const char* name;
    std::string till, offered, trusted_comment;
    std::string error;  // empty: installs
  };
  // The first case is both mismatched and older than the till, and the expected text shows that
  // the mismatch is reported. In the third case the offer itself is not newer, so the ordinary
  // check ends it before the signature matters. "1.3" fails because a semantic version needs three
  // numbers.
  const std::vector<Case> cases = {
      {"9.9.9 offered, 1.1.0 signed, on a 1.2.0 till", "1.2.0", "9.9.9", release_comment("1.1.0"),
       "the installer is signed as version 1.1.0, not the offered version 9.9.9, so it is not "
       "installed"},
      {"1.3.0 offered, 1.4.0 signed", "1.2.0", "1.3.0", release_comment("1.4.0"),
       "the installer is signed as version 1.4.0, not the offered version 1.3.0, so it is not "
       "installed"},
      {"1.1.0 offered and signed, on a 1.2.0 till", "1.2.0", "1.1.0", release_comment("1.1.0"),
       "This is already the latest version"},
      {"a comment in minisign's own form", "1.2.0", "1.3.0", "timestamp:1 file:installer.sh",
       "the installer's signature does not say which version it is (it does not start with the "
       "product name), so it is not installed"},
      {"a version that is no version", "1.2.0", "1.3.0", "Orvane Till 1.3, file:setup.exe",
       "the installer's signature does not say which version it is (its version is not a "
       "semantic version: unexpected end of input while parsing patch version number), so it "
       "is not installed"},
      {"no installer file named", "1.2.0", "1.3.0", "Orvane Till 1.3.0",
       "the installer's signature does not say which version it is (it names no installer "
       "file), so it is not installed"},
      {"the signed version offered", "1.2.0", "1.3.0", release_comment("1.3.0"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both versions have to be set before publish() writes the manifest and service() copies the
    // till's version, which is also why each case gets a service of its own.
    current_version = c.till;
    offered_version = c.offered;
    auto signature = keys.sign(dir.file("installer.sh"), c.trusted_comment);
    ASSERT_TRUE(signature);
    publish(installer, *signature);
    auto svc = service();
    auto reply = update_install_command(*svc);
    if (c.error.empty()) {
      ASSERT_TRUE(reply.ok()) << reply.error();
      EXPECT_TRUE(installer_ran());
      // The counter is not reset between cases. It reads 1 because the refused cases left it at 0
      // and a single case installs.
      EXPECT_EQ(ends, 1);
      continue;
    }
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error(), c.error);
    EXPECT_FALSE(svc->installing());
    // The refused cases come first: no installer has been fetched so far.
    EXPECT_FALSE(installer_requested(server));
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_EQ(ends, 0);
  }
}

// The same holds for an offer made to the updater directly: an older signed
// release is never installed, and never fetched.
TEST_F(UpdaterInstallTest, UpdaterRefusesAnOfferOfAnOlderSignedRelease) {
  // Goes past the service and the manifest, where such an offer would end as "already the latest
  // version", so that the updater's own comparison has to refuse it.
  current_version = "1.2.0";
  auto signature = keys.sign(dir.file("installer.sh"), release_comment("1.1.0"));
  ASSERT_TRUE(signature);
  // The installer is really there to fetch, so the missing request below is the updater's decision
  // and not a failed download.
  server.serve("/dl/installer", {200, installer});
  auto updater = build_updater(config(), std::make_shared<CurlHttpClient>(limits), log.sink(),
                               recorded_steps());
  ASSERT_TRUE(updater.ok()) << updater.error();
  // The offered and the signed version are both 1.1.0, so the mismatch check passes and only the
  // comparison with the till's 1.2.0 is left to refuse. The signature is in base64, as in a
  // manifest.
  AvailableUpdate offer{"1.1.0", "1.2.0", std::nullopt, server.url("/dl/installer"),
                        testing::base64(*signature)};
  auto installed = (*updater)->download_and_install(offer, [] {});
  ASSERT_FALSE(installed.ok());
  EXPECT_EQ(installed.error(),
            "the installer is signed as version 1.1.0, which is not newer than this till's "
            "version 1.2.0, so it is not installed");
  EXPECT_FALSE(installer_requested(server));
  // The refusal comes before the step that makes the download folder, so there is nothing to clean
  // up.
  EXPECT_TRUE(folders.empty());
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(UpdaterInstallTest, DownloadFailuresClearTheFlagAndALaterInstallSucceeds) {
  struct Case {
    const char* name;
    Behaviour behaviour;
    int status;
    // Only the start of the message is compared; what may follow it is left open.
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
  // The three failures and the final success share one service, so a flag left set by any of them
  // would show up in the next call.
  auto svc = service();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    publish(installer, signature_file, c.behaviour, c.status);
    auto reply = update_install_command(*svc);
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error().rfind(c.error_start, 0), 0u) << reply.error();
    EXPECT_FALSE(svc->installing());
    EXPECT_FALSE(std::filesystem::exists(marker));
  }
  expect_folders_removed();
  publish(installer, signature_file);
  auto reply = update_install_command(*svc);
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_TRUE(installer_ran());
}

TEST_F(UpdaterInstallTest, TricklingOrEndlessInstallerFailsWithinBoundedTimeAndSize) {
  limits = testing::kBoundedTestLimits;
  // 256 * 1024 is 262144 bytes, which the error message writes as 256 KB. The two arguments to
  // unbounded_bodies name the same cap and have to change with it.
  max_installer_bytes = 256 * 1024;
  auto cases = testing::unbounded_bodies("256 KB", 256);
  // This body is 262145 bytes long, a single byte over the cap, so it tests the exact edge as
  // well.
  cases.push_back({"declared larger than the cap", {200, std::string(256 * 1024 + 1, 'x')},
                   "the server sent more than 256 KB, the most this download may be"});
  auto svc = service();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    publish(installer, signature_file);
    // Has to come after publish(), which serves the good installer at the same path; this puts the
    // case's reply in its place and leaves the manifest valid.
    server.serve("/dl/installer", c.reply);
    auto started = std::chrono::steady_clock::now();
    auto reply = update_install_command(*svc);
    // Generous: an unbounded download would still be running after minutes.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error().rfind("could not download the installer: " + c.reason, 0), 0u)
        << reply.error();
    EXPECT_FALSE(svc->installing());
  }
  EXPECT_EQ(ends, 0);
  EXPECT_FALSE(std::filesystem::exists(marker));
  expect_folders_removed();
}

TEST_F(UpdaterInstallTest, SilentManifestServerClearsTheFlag) {
  // No installer is served, since the call must fail while still waiting for the manifest.
  server.serve(kManifestPath, {200, "", Behaviour::Hang});
  auto svc = service();
  auto reply = update_install_command(*svc);
  ASSERT_FALSE(reply.ok());
  // A manifest that cannot be fetched gives this general text, without the stall details that an
  // installer download reports.
  EXPECT_EQ(reply.error(), "Could not fetch a valid release JSON from the remote");
  EXPECT_FALSE(svc->installing());
}

TEST_F(UpdaterInstallTest, CheckCommandReportsTheOfferOverHttp) {
  publish(installer, signature_file);
  auto svc = service();
  auto reply = update_check_command(*svc);
  ASSERT_TRUE(reply.ok()) << reply.error();
  // Compared as text, so the order of the keys and the compact form count as well as the values.
  EXPECT_EQ(to_json_compact(*reply),
            R"({"current":"0.1.0","available":"0.2.0","notes":"Faster receipts"})");
  EXPECT_FALSE(std::filesystem::exists(marker));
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
  // The mask drops the file type bits. 0700 lets the owner read, write and enter, and gives group
  // and others nothing.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(info.st_uid, ::getuid());
  std::filesystem::remove_all(*first);
  std::filesystem::remove_all(*second);
}

}  // namespace
}  // namespace orv::core
