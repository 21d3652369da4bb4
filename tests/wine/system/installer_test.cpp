// Starting a downloaded installer on Windows. This test program stands in for
// the installer: started with ORV_FAKE_INSTALLER_MARKER set, it writes its
// process id and command line to that file, sleeps ORV_FAKE_INSTALLER_SLEEP_MS
// (none when unset) and exits. The program never waits for its installer, so
// the tests wait for the marker instead.
#include "platform/system/installer.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/updates/update_service.hpp"
#include "core/updates/update_wiring.hpp"

namespace orv::platform {
namespace {

using namespace std::chrono_literals;

std::wstring read_env(const wchar_t* name) {
  wchar_t buffer[1024];
  DWORD length = GetEnvironmentVariableW(name, buffer, 1024);
  return length > 0 && length < 1024 ? std::wstring(buffer, length) : std::wstring();
}

// Runs before main: the fake installer's whole life.
[[maybe_unused]] const bool kFakeInstaller = [] {
  std::wstring marker = read_env(L"ORV_FAKE_INSTALLER_MARKER");
  if (marker.empty()) return false;
  // Written aside and renamed, so the test never reads half a marker.
  std::wstring partial = marker + L".partial";
  {
    std::ofstream out(std::filesystem::path(partial), std::ios::binary);
    std::wstring command_line = GetCommandLineW();
    out << GetCurrentProcessId() << "\n"
        << std::string(command_line.begin(), command_line.end());  // ASCII in these tests
  }
  MoveFileExW(partial.c_str(), marker.c_str(), MOVEFILE_REPLACE_EXISTING);
  std::wstring sleep_ms = read_env(L"ORV_FAKE_INSTALLER_SLEEP_MS");
  if (!sleep_ms.empty()) Sleep(static_cast<DWORD>(_wtoi(sleep_ms.c_str())));
  ExitProcess(0);
  return true;
}();

struct Marker {
  DWORD pid = 0;
  std::string command_line;
};

class WindowsInstallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto dir = create_private_download_dir();
    ASSERT_TRUE(dir.ok()) << dir.error();
    folder = std::filesystem::path(*dir);
    wchar_t self[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    ASSERT_GT(length, 0u);
    installer = folder / installer_file_name();
    std::error_code error;
    std::filesystem::copy_file(std::filesystem::path(std::wstring(self, length)), installer, error);
    ASSERT_FALSE(error) << error.message();
  }
  void TearDown() override {
    SetEnvironmentVariableW(L"ORV_FAKE_INSTALLER_MARKER", nullptr);
    SetEnvironmentVariableW(L"ORV_FAKE_INSTALLER_SLEEP_MS", nullptr);
    // The installer file can only go once no fake installer runs from it.
    for (DWORD pid : started) end_process(pid);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  // Starts the installer with its marker at `name` in the folder.
  core::Status start(const std::string& mode, const std::string& name) {
    std::filesystem::path marker = folder / name;
    SetEnvironmentVariableW(L"ORV_FAKE_INSTALLER_MARKER", marker.wstring().c_str());
    return start_installer(installer.string(), mode);
  }

  // The marker the fake installer wrote, once it is there (within 20 s).
  std::optional<Marker> wait_marker(const std::string& name) {
    std::filesystem::path marker = folder / name;
    for (int i = 0; i < 400; ++i) {
      if (std::filesystem::exists(marker)) {
        std::ifstream in(marker, std::ios::binary);
        Marker read;
        in >> read.pid;
        in.get();
        std::getline(in, read.command_line, '\0');
        // Wine may show the renamed marker before its text: read it again.
        if (read.pid == 0 || read.command_line.empty()) {
          std::this_thread::sleep_for(50ms);
          continue;
        }
        started.push_back(read.pid);
        return read;
      }
      std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
  }

  // Success while the process runs; otherwise why not (the system's error
  // when it cannot be opened, or the code it ended with), so a failure here
  // says whether the installer ended early or was never found.
  static ::testing::AssertionResult is_running(DWORD pid) {
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process) {
      return ::testing::AssertionFailure()
             << "process " << pid << " cannot be opened (error " << GetLastError() << ")";
    }
    const DWORD waited = WaitForSingleObject(process, 0);
    DWORD exit_code = 0;
    const bool has_code = GetExitCodeProcess(process, &exit_code) != 0;
    CloseHandle(process);
    if (waited == WAIT_TIMEOUT) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << "process " << pid << " has ended";
    if (has_code) failure << " with exit code " << exit_code;
    return failure;
  }

  static void end_process(DWORD pid) {
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
    if (!process) return;
    TerminateProcess(process, 1);
    WaitForSingleObject(process, 10'000);
    CloseHandle(process);
  }

  std::filesystem::path folder, installer;
  std::vector<DWORD> started;
};

TEST_F(WindowsInstallerTest, InstallModeBecomesTheInstallersSwitch) {
  struct Case {
    const char* mode;
    const char* switch_text;  // empty: no switch
  };
  const Case cases[] = {{"passive", " /P"}, {"quiet", " /S"}, {"basicUi", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const std::string marker = std::string("marker-") + c.mode + ".txt";
    auto ran = start(c.mode, marker);
    ASSERT_TRUE(ran.ok()) << ran.error();
    auto written = wait_marker(marker);
    ASSERT_TRUE(written) << "the installer did not run";
    const std::string& command_line = written->command_line;
    bool has_p = command_line.find(" /P") != std::string::npos;
    bool has_s = command_line.find(" /S") != std::string::npos;
    EXPECT_EQ(has_p, std::string(c.switch_text) == " /P") << command_line;
    EXPECT_EQ(has_s, std::string(c.switch_text) == " /S") << command_line;
  }
}

TEST_F(WindowsInstallerTest, StartReturnsWhileTheInstallerStillRuns) {
  // An installer that takes 30 s, as one waiting for the program to end would.
  SetEnvironmentVariableW(L"ORV_FAKE_INSTALLER_SLEEP_MS", L"30000");
  auto before = std::chrono::steady_clock::now();
  auto ran = start("passive", "marker.txt");
  auto took = std::chrono::steady_clock::now() - before;
  ASSERT_TRUE(ran.ok()) << ran.error();
  // Generous: waiting for the installer would take the full 30 s.
  EXPECT_LT(took, 20s);
  auto written = wait_marker("marker.txt");
  ASSERT_TRUE(written) << "the installer did not run";
  EXPECT_TRUE(is_running(written->pid)) << "the installer should still be running";
}

// The install routine with the real Windows start of an installer at `path`
// (download and signature check, which need the network and libsodium, are
// the Linux tests' part).
class StartingUpdater : public core::Updater {
 public:
  explicit StartingUpdater(std::string path) : path_(std::move(path)) {}
  core::Result<std::optional<core::AvailableUpdate>> check() override {
    return std::optional<core::AvailableUpdate>(
        core::AvailableUpdate{"0.2.0", "0.1.0", std::nullopt, "https://u.example/i", "c2ln"});
  }
  core::Status download_and_install(const core::AvailableUpdate&,
                                    const std::function<void()>& on_downloaded) override {
    on_downloaded();
    return start_installer(path_, "passive");
  }

 private:
  std::string path_;
};

std::shared_ptr<core::UpdateService> service_starting(const std::string& path, int& ends) {
  core::UpdateServiceParts parts;
  parts.current_version = "0.1.0";
  parts.build_updater = [path]() -> core::Result<std::unique_ptr<core::Updater>> {
    return std::unique_ptr<core::Updater>(std::make_unique<StartingUpdater>(path));
  };
  parts.end_program = [&ends] { ++ends; };
  return core::UpdateService::create(std::move(parts));
}

TEST_F(WindowsInstallerTest, InstallEndsTheProgramWithoutWaitingForTheInstaller) {
  SetEnvironmentVariableW(L"ORV_FAKE_INSTALLER_SLEEP_MS", L"30000");
  SetEnvironmentVariableW(L"ORV_FAKE_INSTALLER_MARKER", (folder / "marker.txt").wstring().c_str());
  int ends = 0;
  auto service = service_starting(installer.string(), ends);
  auto before = std::chrono::steady_clock::now();
  auto installed = service->install();
  auto took = std::chrono::steady_clock::now() - before;
  ASSERT_TRUE(installed.ok()) << installed.error();
  // Generous: waiting for the installer would take the full 30 s.
  EXPECT_LT(took, 20s);
  EXPECT_EQ(ends, 1);
  EXPECT_TRUE(service->installing());  // the program is ending
  auto written = wait_marker("marker.txt");
  ASSERT_TRUE(written) << "the installer did not run";
  EXPECT_TRUE(is_running(written->pid));
}

TEST_F(WindowsInstallerTest, InstallerThatCannotStartReleasesTheFlag) {
  int ends = 0;
  auto service = service_starting((folder / "missing.exe").string(), ends);
  auto installed = service->install();
  ASSERT_FALSE(installed.ok());
  EXPECT_EQ(installed.error().rfind("could not start the installer: ", 0), 0u) << installed.error();
  EXPECT_FALSE(service->installing());
  EXPECT_EQ(ends, 0);
  // Released: the next attempt runs (and fails the same way) instead of
  // being refused as already under way.
  auto again = service->install();
  ASSERT_FALSE(again.ok());
  EXPECT_NE(again.error(), "An update is already being installed");
}

TEST_F(WindowsInstallerTest, MissingInstallerCannotStart) {
  auto ran = start_installer((folder / "missing.exe").string(), "passive");
  ASSERT_FALSE(ran.ok());
  EXPECT_EQ(ran.error().rfind("could not start the installer: ", 0), 0u) << ran.error();
}

TEST(WindowsDownloadDir, EachCallMakesANewFolderInTheTempFolder) {
  auto first = create_private_download_dir();
  auto second = create_private_download_dir();
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_NE(*first, *second);
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(*first)));
  wchar_t temp[MAX_PATH + 1];
  DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  std::filesystem::path temp_path(std::wstring(temp, length));
  EXPECT_EQ(std::filesystem::path(*first).parent_path().wstring(),
            temp_path.parent_path().wstring());
  std::filesystem::remove_all(std::filesystem::path(*first));
  std::filesystem::remove_all(std::filesystem::path(*second));
}

// The Windows program installs its own updates, with the NSIS installer
// that the release manifest files under "windows-x86_64-nsis".
TEST(WindowsSelfUpdate, TheBuildsUpdaterLooksForTheNsisInstaller) {
  auto config = core::updater_config_from_build();
  EXPECT_TRUE(config.installs_itself);
  EXPECT_EQ(config.target, "windows");
  EXPECT_EQ(config.arch, "x86_64");
  EXPECT_EQ(config.bundle_type, "nsis");
}

}  // namespace
}  // namespace orv::platform
