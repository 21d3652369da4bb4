// A till that the system's package manager updates (the Linux package) never
// looks for, fetches or runs an installer: the update service, given a real
// updater over an HTTP client that records every request and a manifest that
// offers a newer installer, asks for nothing, says once in the log how the
// till is updated, tells the menu so, and refuses an install. The same
// service on a till that installs its own updates fetches both, which shows
// the recording client sees what is asked of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/updates/update_service.hpp"
#include "core/updates/updater.hpp"
#include "support/base64.hpp"
#include "support/temp_folder.hpp"
#include "support/update_fakes.hpp"

namespace orv::core {
namespace {

using testing::LogRecord;
using testing::ManualScheduler;
using testing::RecordingLog;

// A signature file of the right shape for release 0.2.0; it signs nothing,
// so an installer checked against it is refused after its download.
std::string release_signature() {
  std::string line = "ED" + std::string(8, '\x01') + std::string(64, '\x02');
  std::string file =
      "untrusted comment: signature\n" + testing::base64(line) +
      "\ntrusted comment: Orvane Till 0.2.0, file:orvane-till-0.2.0-x64-setup.exe\n" +
      testing::base64(std::string(64, '\x03')) + "\n";
  return testing::base64(file);
}

// Serves a manifest that offers 0.2.0 and an installer; records each request.
class RecordingHttpClient : public HttpClient {
 public:
  Result<HttpResponse> get(const std::string& url, const HttpHeaders&, std::uint64_t) override {
    requests.push_back("GET " + url);
    Json manifest = {{"version", "0.2.0"},
                     {"notes", "Faster receipts"},
                     {"platforms",
                      {{"windows-x86_64-nsis",
                        {{"url", "https://updates.orvane.example/setup.exe"},
                         {"signature", release_signature()}}}}}};
    return HttpResponse{200, manifest.dump()};
  }
  Result<long> download(const std::string& url, const HttpHeaders&, const std::string& path,
                        std::uint64_t) override {
    requests.push_back("DOWNLOAD " + url);
    std::ofstream(path, std::ios::binary) << "MZ installer";
    return 200L;
  }
  std::vector<std::string> requests;
};

class UpdatedBySystemTest : public ::testing::Test {
 protected:
  std::shared_ptr<UpdateService> service(bool updated_by_system) {
    UpdateServiceParts parts;
    parts.current_version = "0.1.0";
    parts.updated_by_system = updated_by_system;
    parts.build_updater = [this] {
      UpdaterConfig config;
      config.endpoints = {"https://updates.orvane.example/latest.json"};
      config.public_key = testing::kKeySetting;
      config.current_version = "0.1.0";
      InstallerSteps steps;
      steps.create_download_dir = [this]() -> Result<std::string> {
        std::filesystem::create_directories(folder.file("download"));
        return folder.file("download");
      };
      steps.file_name = "installer";
      steps.start = [this](const std::string&, std::string_view) {
        ++installers_started;
        return success();
      };
      return build_updater(config, http, log.sink(), std::move(steps));
    };
    parts.end_program = [this] { ++ends; };
    parts.scheduler = scheduler;
    parts.log = log.sink();
    return UpdateService::create(std::move(parts));
  }

  testing::TempFolder folder{"orv-updated-by-system-"};
  std::shared_ptr<RecordingHttpClient> http = std::make_shared<RecordingHttpClient>();
  std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
  RecordingLog log;
  int installers_started = 0;
  int ends = 0;
};

TEST_F(UpdatedBySystemTest, NeverAsksForAManifestOrAnInstaller) {
  auto svc = service(true);

  svc->start_background_loop();
  EXPECT_EQ(log.records(),
            (std::vector<LogRecord>{
                {log::Level::Info,
                 "this till is updated through the system's package manager: it does not look "
                 "for or install updates itself"}}));
  // No loop: nothing is checked at start or every 30 minutes after.
  EXPECT_TRUE(scheduler->pending.empty());

  auto checked = update_check_command(*svc);
  ASSERT_TRUE(checked.ok()) << checked.error();
  EXPECT_EQ(to_json_compact(*checked),
            R"({"current":"0.1.0","available":null,"notes":null,"updatedBy":"system"})");

  auto installed = update_install_command(*svc);
  ASSERT_FALSE(installed.ok());
  EXPECT_EQ(installed.error(), "This till is updated through the computer's own software updates");
  EXPECT_FALSE(svc->installing());
  // Even a cycle run by hand does nothing.
  svc->run_cycle(true);

  EXPECT_TRUE(http->requests.empty());
  EXPECT_EQ(installers_started, 0);
  EXPECT_EQ(ends, 0);
  EXPECT_EQ(log.records().size(), 1u);
}

TEST_F(UpdatedBySystemTest, ATillThatInstallsItsOwnUpdatesFetchesBoth) {
  auto svc = service(false);
  svc->start_background_loop();
  EXPECT_EQ(scheduler->pending.size(), 1u);

  auto checked = update_check_command(*svc);
  ASSERT_TRUE(checked.ok()) << checked.error();
  EXPECT_EQ(to_json_compact(*checked),
            R"({"current":"0.1.0","available":"0.2.0","notes":"Faster receipts"})");
  // The stand-in installer is not what the signature signs: refused after
  // its download, and never started.
  EXPECT_FALSE(update_install_command(*svc).ok());
  EXPECT_EQ(http->requests,
            (std::vector<std::string>{"GET https://updates.orvane.example/latest.json",
                                      "GET https://updates.orvane.example/latest.json",
                                      "DOWNLOAD https://updates.orvane.example/setup.exe"}));
  EXPECT_EQ(installers_started, 0);
}

}  // namespace
}  // namespace orv::core
