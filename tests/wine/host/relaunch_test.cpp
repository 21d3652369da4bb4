// Starting a program again: the new process runs the given executable with
// no arguments (its quoted path is the whole command line), and a program
// that is not there is a failure naming it. The started program is a small
// helper beside this test binary that writes its command line to the file
// named in its environment.
#include "host/webview2/relaunch.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/webview2/program_folder.hpp"
#include "platform/windows/util/win_text.hpp"

namespace orv::host {
namespace {

namespace fs = std::filesystem;

class RelaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto folder = program_folder();
    ASSERT_TRUE(folder) << folder.error();
    helper_ = *folder + L"\\orv_restart_helper.exe";
    ASSERT_TRUE(fs::exists(helper_)) << "helper not built beside the tests";
    marker_ = fs::temp_directory_path() /
              (L"orv-restart-" + std::to_wstring(GetCurrentProcessId()) + L".txt");
    fs::remove(marker_);
    SetEnvironmentVariableW(L"ORV_RESTART_MARKER", marker_.c_str());
  }
  void TearDown() override {
    SetEnvironmentVariableW(L"ORV_RESTART_MARKER", nullptr);
    std::error_code ignored;
    fs::remove(marker_, ignored);
  }

  // The helper's command line, once it has written all of it.
  std::string wait_for_marker() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      std::ifstream in(marker_, std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      const std::string written = text.str();
      if (!written.empty() && written.back() == '\n') return written.substr(0, written.size() - 1);
      Sleep(50);
    }
    return "(the helper never wrote its command line)";
  }

  std::wstring helper_;
  fs::path marker_;
};

TEST_F(RelaunchTest, StartsTheProgramWithItsQuotedPathAndNoArguments) {
  auto started = start_program(helper_);
  ASSERT_TRUE(started) << started.error();
  EXPECT_EQ(wait_for_marker(), "\"" + platform::to_utf8(helper_) + "\"");
}

TEST_F(RelaunchTest, AProgramThatIsNotThereIsAFailureNamingIt) {
  const std::wstring missing = helper_ + L".gone.exe";
  auto started = start_program(missing);
  ASSERT_FALSE(started);
  EXPECT_NE(started.error().find("could not start " + platform::to_utf8(missing) + ": "),
            std::string::npos)
      << started.error();
}

}  // namespace
}  // namespace orv::host
