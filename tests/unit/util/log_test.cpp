// The program's log as other modules use it: records reach till.log as whole
// lines, and the capture seam sees them.
#include "core/util/log.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "log_test_folder.hpp"
#include "support/log_capture.hpp"

namespace orv::core::log {
namespace {

using Recorder = orv::testing::LogCapture;
using Record = Recorder::Record;

// Splits on "\n" only, so a final newline adds no empty element: "a\nb\n" gives two lines.
// folder_.read() keeps the raw bytes, so a "\r" written to the file would show up here and fail
// the comparisons.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class LogFile : public ::testing::Test {
 protected:
  // Runs even when an ASSERT has ended the test early, and before folder_ is destroyed. The log is
  // therefore closed by the time the folder is removed, which matters on Windows, where an open
  // file can block deletion. Most tests have closed it already, so close_log_file() must accept a
  // repeated call.
  void TearDown() override { close_log_file(); }
  orv::testing::LogFolder folder_;
};

TEST_F(LogFile, WritesEachRecordAsOneLineInTillLogAndToTheCapture) {
  const auto logs = folder_.path() / "Orvane" / "logs";  // created on demand
  ASSERT_TRUE(open_log_file(logs.string()).ok());
  Recorder recorder;

  info(kLib, "Orvane Till 0.1.0 on Windows 11 Pro (TILL-01), site https://till.orvane.example/");
  // The braces must come out unchanged: the message is plain text, not a format string.
  warn(kBridge, "print failed: {} is not a printer");
  // The two sinks differ here: the file gets one space for each of "\r" and "\n", hence the two
  // spaces in rest, while the capture receives the message unaltered.
  error(kShell, "browser process exited\r\nrestarting");
  close_log_file();
  // Logged with no file open, so the file ends up with three lines and the capture with four
  // records.
  info(kLib, "after the file was closed");

  const std::vector<std::string> lines = lines_of(folder_.read("Orvane/logs/till.log"));
  ASSERT_EQ(lines.size(), 3u);
  // Checks only the shape of the stamp, since its value depends on the clock. The match is 22
  // characters long, 12 for the date and 10 for the time, and its length is where the comparison
  // with rest starts.
  const std::regex stamp(R"(^\[\d{4}-\d{2}-\d{2}\]\[\d{2}:\d{2}:\d{2}\])");
  const std::vector<std::string> rest = {
      "[INFO][orv_till_lib] Orvane Till 0.1.0 on Windows 11 Pro (TILL-01), site "
      "https://till.orvane.example/",
      "[WARN][orv_till_lib::bridge] print failed: {} is not a printer",
      "[ERROR][orv_till_lib::shell] browser process exited  restarting"};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::smatch match;
    ASSERT_TRUE(std::regex_search(lines[i], match, stamp)) << lines[i];
    EXPECT_EQ(lines[i].substr(match.length()), rest[i]);
  }

  const std::vector<Record> expected = {
      {Level::Info, "orv_till_lib",
       "Orvane Till 0.1.0 on Windows 11 Pro (TILL-01), site https://till.orvane.example/"},
      {Level::Warn, "orv_till_lib::bridge", "print failed: {} is not a printer"},
      {Level::Error, "orv_till_lib::shell", "browser process exited\r\nrestarting"},
      {Level::Info, "orv_till_lib", "after the file was closed"}};
  EXPECT_EQ(recorder.records(), expected);
}

TEST_F(LogFile, AFolderThatCannotBeMadeFailsAndRecordsStillFlow) {
  // A plain file in the middle of the path makes creating the folder fail whatever rights the test
  // runs with.
  folder_.write("blocker", "a file where the folder should go");
  const auto status = open_log_file((folder_.path() / "blocker" / "logs").string());
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.error().find("cannot create the log folder"), std::string::npos);

  Recorder recorder;
  warn(kSettings, "settings file unreadable, using defaults");
  EXPECT_EQ(recorder.records(),
            (std::vector<Record>{
                {Level::Warn, "orv_till_lib::settings", "settings file unreadable, using defaults"}}));
}

TEST_F(LogFile, RecordsFromManyThreadsStayWholeLines) {
  ASSERT_TRUE(open_log_file(folder_.path().string()).ok());
  constexpr int kThreads = 4;
  constexpr int kRecords = 250;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      // Odd threads log to bridge and even ones to updates, so writes to two targets compete for
      // the same file.
      const std::string target = t % 2 ? std::string(kBridge) : std::string(kUpdates);
      for (int i = 0; i < kRecords; ++i) {
        // Each thread fills the tail with 100 copies of its own letter, so a line mixed from two
        // threads cannot match the pattern below.
        info(target, "thread " + std::to_string(t) + " record " + std::to_string(i) + " " +
                         std::string(100, static_cast<char>('a' + t)));
      }
    });
  }
  // All writers must have ended before the file is closed, or late records would be missing from
  // the count of 4 * 250 = 1000.
  for (auto& thread : threads) thread.join();
  close_log_file();

  const std::string text = folder_.read("till.log");
  const auto lines = lines_of(text);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kRecords));
  // The back-reference \3{99} demands 99 more copies of the letter just captured, 100 in all, up
  // to the end of the line.
  const std::regex whole(
      R"(^\[\d{4}-\d{2}-\d{2}\]\[\d{2}:\d{2}:\d{2}\]\[INFO\]\[orv_till_lib::(bridge|updates)\] thread (\d) record \d+ ([a-d])\3{99}$)");
  std::vector<int> per_thread(kThreads, 0);
  for (const auto& line : lines) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, whole)) << line;
    ++per_thread[std::stoi(match[2])];
  }
  EXPECT_EQ(per_thread, std::vector<int>(kThreads, kRecords));
}

TEST_F(LogFile, AFailingCaptureDoesNotKeepTheRecordFromTheFile) {
  ASSERT_TRUE(open_log_file(folder_.path().string()).ok());
  set_capture([](Level, std::string_view, std::string_view) { throw std::runtime_error("boom"); });
  EXPECT_NO_THROW(info(kBridge, "printed on the kitchen printer"));
  // An empty function removes the throwing capture, which the fixture's TearDown would not do.
  set_capture({});
  close_log_file();
  const auto lines = lines_of(folder_.read("till.log"));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("[INFO][orv_till_lib::bridge] printed on the kitchen printer"),
            std::string::npos)
      << lines[0];
}

TEST_F(LogFile, ReopeningAppendsToTheExistingFile) {
  // The earlier line is the evidence: opening with truncation would leave one line instead of two.
  folder_.write("till.log", "[2025-03-01][14:05:09][INFO][orv_till_lib] earlier run\n");
  ASSERT_TRUE(open_log_file(folder_.path().string()).ok());
  info(kLib, "this run");
  close_log_file();
  const auto lines = lines_of(folder_.read("till.log"));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "[2025-03-01][14:05:09][INFO][orv_till_lib] earlier run");
  EXPECT_NE(lines[1].find("[INFO][orv_till_lib] this run"), std::string::npos) << lines[1];
}

}  // namespace
}  // namespace orv::core::log
