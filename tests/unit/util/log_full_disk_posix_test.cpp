// till.log on a disk that is full: /dev/full takes no byte and fails every
// write with ENOSPC, as a full file system does. A link named till.log that
// points at it stands for the full disk; putting a plain file in its place
// is the space coming back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "core/util/log.hpp"
#include "core/util/log_rotating_file.hpp"
#include "log_test_folder.hpp"

namespace orv::core::log {
namespace {

namespace fs = std::filesystem;
using orv::testing::LogFolder;

class FullLogDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "this system has no /dev/full";
    fill_disk();
  }
  void fill_disk() { fs::create_symlink("/dev/full", till_log()); }
  void free_space() { fs::remove(till_log()); }
  fs::path till_log() const { return folder_.path() / "till.log"; }

  LogFolder folder_;
};

TEST_F(FullLogDisk, IsReportedOnceAndWritingGoesOnWhenSpaceComesBack) {
  std::vector<std::string> reports;
  RotatingFileOptions options;
  options.dir = folder_.path();
  options.report_problem = [&reports](std::string_view message) { reports.emplace_back(message); };
  options.max_bytes = 20;
  const auto now = std::chrono::system_clock::now();
  options.now = [now] { return now; };
  auto opened = RotatingFile::open(std::move(options));
  ASSERT_TRUE(opened.ok()) << opened.error();
  auto file = std::move(opened).value();

  file->append("[1] lost\n");
  file->append("[2] lost\n");
  file->append("[3] lost\n");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0],
            "cannot write to till.log (No space left on device); records go to standard output "
            "only until the file can be written again");

  free_space();
  file->append("[4] kept\n");
  file->append("[5] kept\n");
  EXPECT_EQ(folder_.read("till.log"), "[4] kept\n[5] kept\n");
  EXPECT_EQ(reports.size(), 1u);

  // A later problem is said again, once: here the next record needs a
  // rotation, and the dated name and its .bak name are taken by folders.
  const fs::path dated = folder_.path() / dated_file_name(now);
  fs::create_directories(dated);
  fs::create_directories(fs::path(dated) += ".bak");
  folder_.write(dated_file_name(now) + ".bak/inside", "x");
  file->append("[6] lost\n");
  file->append("[7] lost\n");
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[1].rfind("cannot write to till.log (cannot rotate it: ", 0), 0u) << reports[1];
  EXPECT_EQ(folder_.read("till.log"), "[4] kept\n[5] kept\n");
}

// Standard error of this process redirected into a file for as long as it
// lives.
class StandardErrorToFile {
 public:
  explicit StandardErrorToFile(const fs::path& path) {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
  }
  ~StandardErrorToFile() {
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }

 private:
  int saved_;
};

TEST_F(FullLogDisk, TheProgramsLogSaysSoOnceOnStandardError) {
  LogFolder errors;
  const fs::path error_file = errors.path() / "stderr.txt";
  {
    StandardErrorToFile redirect(error_file);
    ASSERT_TRUE(open_log_file(folder_.str()).ok());
    for (int i = 0; i < 5; ++i) info(kLib, "record " + std::to_string(i));
    close_log_file();
  }
  const std::string said = errors.read("stderr.txt");
  const std::string message =
      "[WARN][orv_till_lib] cannot write to till.log (No space left on device); records go to "
      "standard output only until the file can be written again\n";
  ASSERT_GE(said.size(), message.size()) << said;
  EXPECT_EQ(said.substr(said.size() - message.size()), message) << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line only: " << said;
}

}  // namespace
}  // namespace orv::core::log
