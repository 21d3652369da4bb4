// A writer killed at any moment never leaves a settings file that is half
// old and half new: the reader always finds one whole version.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <random>

#include "core/settings/settings_store.hpp"
#include "platform/settings/settings_files.hpp"
#include "support/temp_folder.hpp"

namespace orv::core {
namespace {

LocalSettings version_with(const std::string& word, bool autostart) {
  LocalSettings settings;
  // A label near its longest and a long printer name make each write span
  // more than one small block of bytes.
  settings.receipt = ReceiptPrinter{InstalledTarget{std::string(200, word[0])},
                                    std::string(60, word[0]), 42, DrawerPin::Pin5};
  settings.autostart = autostart;
  return settings;
}

TEST(InterruptedWriter, TheFileAlwaysHoldsOneWholeVersion) {
  testing::TempFolder temp;
  const std::string file = platform::join_path(platform::join_path(temp.str(), "com.orvane.till"),
                                               "till-settings.json");
  const LocalSettings first = version_with("a", true);
  const LocalSettings second = version_with("b", false);
  ASSERT_TRUE(save_settings(file, first).ok());

  std::mt19937 random(20261215);
  std::uniform_int_distribution<int> delay_us(0, 4000);
  constexpr int kKills = 150;
  int killed_while_running = 0;
  for (int round = 0; round < kKills; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Alternate the two versions for as long as the parent lets us live.
      for (int i = 0;; ++i) (void)save_settings(file, i % 2 == 0 ? second : first);
    }
    ::usleep(static_cast<useconds_t>(delay_us(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) ++killed_while_running;

    auto parsed = parse_settings_file_text(testing::read_bytes(file));
    ASSERT_TRUE(parsed.ok()) << "round " << round << ": " << parsed.error();
    ASSERT_TRUE(*parsed == first || *parsed == second) << "round " << round;
  }
  EXPECT_EQ(killed_while_running, kKills);
}

}  // namespace
}  // namespace orv::core
