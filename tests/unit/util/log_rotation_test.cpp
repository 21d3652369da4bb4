// till.log and its dated files, with real files in a temporary folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/util/log_rotating_file.hpp"
#include "log_test_folder.hpp"

namespace orv::core::log {
namespace {

namespace fs = std::filesystem;
using orv::testing::local_time_point;
using orv::testing::LogFolder;

// A clock that a test moves by hand; `step` is added after every reading.
struct FakeClock {
  std::chrono::system_clock::time_point now = local_time_point(2025, 3, 1, 14, 5, 9);
  std::chrono::seconds step{0};
  WallClock function() {
    return [this] {
      const auto reading = now;
      now += step;
      return reading;
    };
  }
};

std::unique_ptr<RotatingFile> open_in(const LogFolder& folder, FakeClock& clock,
                                      std::uint64_t max_bytes = kMaxLogFileBytes) {
  RotatingFileOptions options;
  options.dir = folder.path();
  options.max_bytes = max_bytes;
  options.now = clock.function();
  auto file = RotatingFile::open(std::move(options));
  EXPECT_TRUE(file.ok()) << (file.ok() ? "" : file.error());
  return file.ok() ? std::move(file).value() : nullptr;
}

std::string line_of(std::size_t index, std::size_t length) {
  std::string line = "[" + std::to_string(index) + "]";
  line.resize(length - 1, static_cast<char>('a' + index % 26));
  line += '\n';
  return line;
}

TEST(LogRotation, NeverGrowsANonEmptyFilePastTheLimitKeepsFiveAndLosesNothingRecent) {
  LogFolder folder;
  FakeClock clock;
  clock.step = std::chrono::seconds(1);
  auto file = open_in(folder, clock);
  ASSERT_TRUE(file);

  std::mt19937 random(20250301);
  std::uniform_int_distribution<std::size_t> small(20, 400);
  std::vector<std::string> written;
  std::uint64_t total = 0;
  // About seven limits' worth: several rotations, including lines that are
  // large compared with the limit and lines exactly hitting it.
  for (std::size_t i = 0; total < 7 * kMaxLogFileBytes; ++i) {
    const std::size_t length = i % 97 == 0 ? 700'000 : small(random);
    const std::uint64_t before = fs::file_size(folder.path() / "till.log");
    written.push_back(line_of(i, length));
    file->append(written.back());
    total += length;

    const std::uint64_t after = fs::file_size(folder.path() / "till.log");
    if (before > 0) {
      ASSERT_LE(after, kMaxLogFileBytes) << "line " << i;
    }
    // Either appended to the file or started a fresh one with this line.
    ASSERT_TRUE(after == before + length || after == length) << "line " << i;
    ASSERT_LE(folder.dated_names().size(), kKeptDatedFiles) << "line " << i;
  }
  ASSERT_EQ(folder.dated_names().size(), kKeptDatedFiles);

  // The kept dated files (oldest name first) and till.log hold the most
  // recent lines, whole and in order.
  std::string kept;
  for (const auto& name : folder.dated_names()) {
    const std::string content = folder.read(name);
    EXPECT_LE(content.size(), kMaxLogFileBytes) << name;
    kept += content;
  }
  kept += folder.read("till.log");
  std::string expected_tail;
  for (auto it = written.rbegin(); it != written.rend() && expected_tail.size() < kept.size();
       ++it) {
    expected_tail.insert(0, *it);
  }
  EXPECT_EQ(kept.size(), expected_tail.size());
  EXPECT_TRUE(kept == expected_tail);
}

struct BoundaryCase {
  const char* name;
  std::uint64_t existing;  // bytes in till.log before the write
  std::uint64_t incoming;  // bytes written
  bool rotates;
};

class LogRotationBoundary : public ::testing::TestWithParam<BoundaryCase> {};

TEST_P(LogRotationBoundary, RotatesOnlyWhenANonEmptyFileWouldPassTheLimit) {
  const BoundaryCase& c = GetParam();
  LogFolder folder;
  const std::string existing(c.existing, 'e');
  if (c.existing > 0) folder.write("till.log", existing);
  FakeClock clock;
  auto file = open_in(folder, clock);
  ASSERT_TRUE(file);

  const std::string incoming(c.incoming, 'n');
  file->append(incoming);

  if (c.rotates) {
    EXPECT_EQ(folder.read("till_2025-03-01_14-05-09.log"), existing);
    EXPECT_EQ(folder.read("till.log"), incoming);
  } else {
    EXPECT_TRUE(folder.dated_names().empty());
    EXPECT_EQ(folder.read("till.log"), existing + incoming);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LogRotationBoundary,
    ::testing::Values(BoundaryCase{"ExactlyToTheLimit", kMaxLogFileBytes - 10, 10, false},
                      BoundaryCase{"OneByteOver", kMaxLogFileBytes - 10, 11, true},
                      BoundaryCase{"OneByteFileThenFullLimit", 1, kMaxLogFileBytes, true},
                      BoundaryCase{"EmptyFileTakesAnOversizedWrite", 0, kMaxLogFileBytes + 5,
                                   false},
                      BoundaryCase{"OversizedFileFromBefore", kMaxLogFileBytes + 100, 1, true}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(LogRotation, ATakenDatedNameIsFirstRenamedToBak) {
  LogFolder folder;
  FakeClock clock;  // the same stamp for every rotation
  auto file = open_in(folder, clock, 100);
  ASSERT_TRUE(file);

  const std::string first(80, '1'), second(80, '2'), third(80, '3');
  file->append(first);
  file->append(second);  // rotation 1: till_…09.log holds `first`
  file->append(third);   // rotation 2: that name is taken

  EXPECT_EQ(folder.read("till_2025-03-01_14-05-09.log.bak"), first);
  EXPECT_EQ(folder.read("till_2025-03-01_14-05-09.log"), second);
  EXPECT_EQ(folder.read("till.log"), third);

  // A third time within the same second: the .bak name is taken too and is
  // replaced, so rotation (and the size limit) keeps working.
  const std::string fourth(80, '4');
  file->append(fourth);
  EXPECT_EQ(folder.read("till_2025-03-01_14-05-09.log.bak"), second);
  EXPECT_EQ(folder.read("till_2025-03-01_14-05-09.log"), third);
  EXPECT_EQ(folder.read("till.log"), fourth);
}

TEST(LogRotation, DeletesTheOldestDatedFilesAndLeavesOtherFilesAlone) {
  LogFolder folder;
  // Seven older dated files, written an hour apart; their ages, not their
  // names, say which are oldest (the last one's name sorts first).
  const auto base = fs::file_time_type::clock::now() - std::chrono::hours(24);
  const std::vector<std::string> older = {
      "till_2025-02-01_10-00-00.log", "till_2025-02-02_10-00-00.log",
      "till_2025-02-03_10-00-00.log", "till_2025-02-04_10-00-00.log",
      "till_2025-02-05_10-00-00.log", "till_2025-02-06_10-00-00.log",
      "till_2000-01-01_00-00-00.log"};
  for (std::size_t i = 0; i < older.size(); ++i) {
    folder.write(older[i], "old " + std::to_string(i));
    fs::last_write_time(folder.path() / older[i], base + std::chrono::hours(i));
  }
  const std::vector<std::string> unrelated = {"till.log.old", "till_notes.txt", "other.log",
                                              "till_2025-01-01_00-00-00.log.bak"};
  for (const auto& name : unrelated) folder.write(name, "keep me");

  FakeClock clock;
  auto file = open_in(folder, clock, 50);
  ASSERT_TRUE(file);
  file->append(std::string(40, 'a'));
  file->append(std::string(40, 'b'));  // rotates

  const std::vector<std::string> expected_dated = {
      "till_2000-01-01_00-00-00.log", "till_2025-02-04_10-00-00.log",
      "till_2025-02-05_10-00-00.log", "till_2025-02-06_10-00-00.log",
      "till_2025-03-01_14-05-09.log"};
  EXPECT_EQ(folder.dated_names(), expected_dated);
  for (const auto& name : unrelated) EXPECT_EQ(folder.read(name), "keep me") << name;
  EXPECT_EQ(folder.read("till_2025-03-01_14-05-09.log"), std::string(40, 'a'));
}

TEST(LogRotation, TheFileJustRotatedStaysWhenTheClockWentBack) {
  LogFolder folder;
  // Files from a clock that ran ahead: every name sorts after the new one.
  for (int day = 1; day <= 5; ++day) {
    const std::string name = "till_2030-01-0" + std::to_string(day) + "_00-00-00.log";
    folder.write(name, "ahead");
    fs::last_write_time(folder.path() / name,
                        fs::file_time_type::clock::now() - std::chrono::hours(10 - day));
  }
  FakeClock clock;
  auto file = open_in(folder, clock, 50);
  ASSERT_TRUE(file);
  file->append(std::string(40, 'a'));
  file->append(std::string(40, 'b'));

  const auto dated = folder.dated_names();
  ASSERT_EQ(dated.size(), kKeptDatedFiles);
  EXPECT_EQ(dated.front(), "till_2025-03-01_14-05-09.log");
  EXPECT_EQ(folder.read("till_2025-03-01_14-05-09.log"), std::string(40, 'a'));
  // The oldest of the five ran-ahead files went.
  EXPECT_FALSE(fs::exists(folder.path() / "till_2030-01-01_00-00-00.log"));
}

TEST(LogRotation, WhenRotationIsImpossibleNothingIsOverwrittenAndTheLimitHolds) {
  LogFolder folder;
  FakeClock clock;
  // The dated name is taken, and so is its .bak name, by a folder that
  // cannot be replaced by a file.
  folder.write("till_2025-03-01_14-05-09.log", "earlier");
  fs::create_directory(folder.path() / "till_2025-03-01_14-05-09.log.bak");
  folder.write("till_2025-03-01_14-05-09.log.bak/inside", "x");

  auto file = open_in(folder, clock, 100);
  ASSERT_TRUE(file);
  file->append(std::string(80, 'a'));
  file->append(std::string(80, 'b'));  // cannot rotate: dropped from the file

  EXPECT_EQ(folder.read("till_2025-03-01_14-05-09.log"), "earlier");
  EXPECT_EQ(folder.read("till.log"), std::string(80, 'a'));

  // Once the way is clear the next write rotates as usual.
  fs::remove_all(folder.path() / "till_2025-03-01_14-05-09.log.bak");
  file->append(std::string(80, 'c'));
  EXPECT_EQ(folder.read("till_2025-03-01_14-05-09.log.bak"), "earlier");
  EXPECT_EQ(folder.read("till_2025-03-01_14-05-09.log"), std::string(80, 'a'));
  EXPECT_EQ(folder.read("till.log"), std::string(80, 'c'));
}

TEST(LogRotation, OpenFailsWhenTheFolderCannotBeMade) {
  LogFolder folder;
  folder.write("not-a-folder", "file");
  RotatingFileOptions options;
  options.dir = folder.path() / "not-a-folder" / "logs";
  const auto file = RotatingFile::open(std::move(options));
  ASSERT_FALSE(file.ok());
  EXPECT_NE(file.error().find("cannot create the log folder"), std::string::npos) << file.error();
}

}  // namespace
}  // namespace orv::core::log
