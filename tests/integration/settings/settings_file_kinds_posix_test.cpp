// Settings files that are not plain files, made for real in a temporary
// folder: a named pipe nobody writes to, links to an endless device and to
// files elsewhere, and links or pipes planted at the temporary file's name.
// None may hang the till, fill its memory or be written through.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/settings/settings_store.hpp"
#include "platform/settings/settings_files.hpp"
#include "support/log_capture.hpp"
#include "support/temp_folder.hpp"

namespace orv::core {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::write_bytes;

constexpr auto kPatience = std::chrono::seconds(10);
const char* const kSavedText = "{\n  \"version\": 1,\n  \"receipt\": null,\n  \"autostart\": false\n}";

class SettingsFileKinds : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(platform::create_folders(folder).ok()); }

  // Runs `work` on its own thread and waits a bounded time. A reader stuck
  // on a named pipe is set free by opening the pipe's other end, so a
  // failing test ends instead of hanging the run.
  bool finishes(const std::function<void()>& work, const std::string& pipe) {
    auto done = std::async(std::launch::async, work);
    if (done.wait_for(kPatience) == std::future_status::ready) return true;
    // A writer set free this way then writes into a pipe without a reader.
    std::signal(SIGPIPE, SIG_IGN);
    for (const std::string& end : {pipe, pipe + ".bad", tmp}) {
      const int fd = ::open(end.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) ::close(fd);
    }
    done.wait();
    return false;
  }
  static bool is_link(const std::string& path) { return fs::is_symlink(fs::symlink_status(path)); }
  static bool is_pipe(const std::string& path) { return fs::is_fifo(fs::symlink_status(path)); }

  testing::TempFolder temp;
  std::string folder = platform::join_path(temp.str(), "com.orvane.till");
  std::string file = platform::join_path(folder, "till-settings.json");
  std::string bad = file + ".bad";
  std::string tmp = file + ".tmp";
  std::string elsewhere = platform::join_path(temp.str(), "elsewhere.json");
};

TEST_F(SettingsFileKinds, WhatIsNotARegularFileIsSetAsideItselfWithOneWarning) {
  const struct {
    const char* name;
    std::function<void()> make;
    std::string why;
    std::function<bool(const std::string&)> bad_is;  // what till-settings.json.bad now is
  } cases[] = {
      {"a named pipe nobody writes to", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
       "a named pipe, not a regular file", is_pipe},
      {"a link to an endless device", [&] { fs::create_symlink("/dev/zero", file); },
       "a character device, not a regular file",
       [](const std::string& path) { return is_link(path) && fs::read_symlink(path) == "/dev/zero"; }},
      {"a link to a damaged file elsewhere",
       [&] {
         write_bytes(elsewhere, "{");
         fs::create_symlink(elsewhere, file);
       },
       "", [&](const std::string& path) { return is_link(path) && read_bytes(elsewhere) == "{"; }},
  };
  for (const auto& c : cases) {
    fs::remove(bad);
    c.make();
    testing::LogCapture log;
    LocalSettings read;
    ASSERT_TRUE(finishes([&] { read = read_settings(folder); }, file)) << c.name << ": reading hung";
    EXPECT_EQ(read, LocalSettings{}) << c.name;
    const auto messages = log.messages();
    ASSERT_EQ(messages.size(), 1u) << c.name;
    EXPECT_EQ(messages[0].rfind("settings file unreadable (" + c.why, 0), 0u) << messages[0];
    EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << c.name;
    EXPECT_TRUE(c.bad_is(bad)) << c.name;

    // The place is free again: the next save writes a plain file.
    auto written = update_settings(folder, [](LocalSettings& s) { s.autostart = false; });
    ASSERT_TRUE(written.ok()) << c.name << ": " << written.error();
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file))) << c.name;
    EXPECT_EQ(read_bytes(file), kSavedText) << c.name;
    fs::remove(file);
  }
  EXPECT_EQ(read_bytes(elsewhere), "{");
}

TEST_F(SettingsFileKinds, ALinkToAGoodFileIsReadThroughAndThenReplacedByASave) {
  write_bytes(elsewhere, R"({"version":1,"autostart":false})");
  fs::create_symlink(elsewhere, file);
  testing::LogCapture log;
  EXPECT_FALSE(read_settings(folder).autostart);
  EXPECT_TRUE(log.records().empty());

  ASSERT_TRUE(update_settings(folder, [](LocalSettings& s) { s.autostart = true; }).ok());
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
  EXPECT_EQ(read_bytes(elsewhere), R"({"version":1,"autostart":false})");
}

TEST_F(SettingsFileKinds, ATemporaryNameTakenAlreadyIsNeverWrittenThrough) {
  const std::string victim = platform::join_path(temp.str(), "victim.txt");
  const std::string absent = platform::join_path(temp.str(), "made-through-a-link.txt");
  const struct {
    const char* name;
    std::function<void()> plant;
  } cases[] = {
      {"a file left by an interrupted save", [&] { write_bytes(tmp, std::string(5000, 'x')); }},
      {"a link to another file", [&] { fs::create_symlink(victim, tmp); }},
      {"a second name of another file", [&] { fs::create_hard_link(victim, tmp); }},
      {"a link to a file that does not exist", [&] { fs::create_symlink(absent, tmp); }},
      {"a named pipe", [&] { ASSERT_EQ(::mkfifo(tmp.c_str(), 0600), 0); }},
  };
  for (const auto& c : cases) {
    write_bytes(victim, "someone else's file");
    c.plant();
    Result<LocalSettings> written = fail(std::string("not run"));
    ASSERT_TRUE(finishes([&] { written = update_settings(folder, [](LocalSettings& s) { s.autostart = false; }); },
                         tmp))
        << c.name << ": saving hung";
    ASSERT_TRUE(written.ok()) << c.name << ": " << written.error();
    EXPECT_EQ(read_bytes(file), kSavedText) << c.name;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file))) << c.name;
    EXPECT_FALSE(fs::exists(fs::symlink_status(tmp))) << c.name;
    EXPECT_EQ(read_bytes(victim), "someone else's file") << c.name;
    EXPECT_FALSE(fs::exists(absent)) << c.name;
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << c.name;
    fs::remove(file);
  }
}

TEST_F(SettingsFileKinds, AFileGrowingPastTheLimitWhileReadIsStillTooLarge) {
  // /proc files report a size of 0 and give their bytes only when read; a
  // link to one stands for a file that grows after it was looked at.
  const std::string self_map = "/proc/self/maps";
  if (!fs::exists(self_map)) GTEST_SKIP() << "no /proc here";
  auto read = platform::read_regular_file(self_map, 16);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().kind, platform::ReadFailureKind::TooLarge);
  EXPECT_EQ(read.error().text, "larger than 16 bytes");
}

}  // namespace
}  // namespace orv::core
