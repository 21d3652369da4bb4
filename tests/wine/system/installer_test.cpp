// Starting a downloaded installer on Windows. This test program stands in for
// the installer: started with ORV_FAKE_INSTALLER_MARKER set, it writes its
// command line to that file and exits at once with ORV_FAKE_INSTALLER_EXIT.
#include "platform/system/installer.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace orv::platform {
namespace {

std::wstring read_env(const wchar_t* name) {
  wchar_t buffer[1024];
  DWORD length = GetEnvironmentVariableW(name, buffer, 1024);
  return length > 0 && length < 1024 ? std::wstring(buffer, length) : std::wstring();
}

// Runs before main: the fake installer's whole life.
[[maybe_unused]] const bool kFakeInstaller = [] {
  std::wstring marker = read_env(L"ORV_FAKE_INSTALLER_MARKER");
  if (marker.empty()) return false;
  std::ofstream out(std::filesystem::path(marker), std::ios::binary);
  std::wstring command_line = GetCommandLineW();
  out << std::string(command_line.begin(), command_line.end());  // ASCII in these tests
  out.close();
  ExitProcess(static_cast<UINT>(_wtoi(read_env(L"ORV_FAKE_INSTALLER_EXIT").c_str())));
  return true;
}();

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
    marker = folder / "marker.txt";
    SetEnvironmentVariableW(L"ORV_FAKE_INSTALLER_MARKER", marker.wstring().c_str());
  }
  void TearDown() override {
    SetEnvironmentVariableW(L"ORV_FAKE_INSTALLER_MARKER", nullptr);
    SetEnvironmentVariableW(L"ORV_FAKE_INSTALLER_EXIT", nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  std::string marker_text() {
    std::ifstream in(marker, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  std::filesystem::path folder, installer, marker;
};

TEST_F(WindowsInstallerTest, InstallModeBecomesTheInstallersSwitch) {
  struct Case {
    const char* mode;
    const char* switch_text;  // empty: no switch
  };
  const Case cases[] = {{"passive", " /P"}, {"quiet", " /S"}, {"basicUi", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    std::filesystem::remove(marker);
    SetEnvironmentVariableW(L"ORV_FAKE_INSTALLER_EXIT", L"0");
    auto ran = run_installer(installer.string(), c.mode);
    ASSERT_TRUE(ran.ok()) << ran.error();
    std::string command_line = marker_text();
    ASSERT_FALSE(command_line.empty()) << "the installer did not run";
    bool has_p = command_line.find(" /P") != std::string::npos;
    bool has_s = command_line.find(" /S") != std::string::npos;
    EXPECT_EQ(has_p, std::string(c.switch_text) == " /P") << command_line;
    EXPECT_EQ(has_s, std::string(c.switch_text) == " /S") << command_line;
  }
}

TEST_F(WindowsInstallerTest, NonZeroExitIsAFailure) {
  SetEnvironmentVariableW(L"ORV_FAKE_INSTALLER_EXIT", L"3");
  auto ran = run_installer(installer.string(), "passive");
  ASSERT_FALSE(ran.ok());
  EXPECT_EQ(ran.error(), "the installer ended with status 3");
  EXPECT_FALSE(marker_text().empty());
}

TEST_F(WindowsInstallerTest, MissingInstallerCannotStart) {
  auto ran = run_installer((folder / "missing.exe").string(), "passive");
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

}  // namespace
}  // namespace orv::platform
