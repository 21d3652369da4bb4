/*
 * Drives autostart_command and apply_autostart with a fake OS facility that only records calls,
 * and with real settings files in a temporary folder. A command given a choice saves it first and
 * then asks the facility to enable or disable; a command given nullopt only reads the saved
 * choice. The tests check the reply, the recorded calls, the stored settings and the captured log
 * against each other. A failed save is an error that never reaches the facility, while a failing
 * facility only leads to a warning.
 */
#include "core/device/autostart.hpp"

#include <gtest/gtest.h>

#include "platform/settings/settings_files.hpp"
#include "support/log_capture.hpp"
#include "support/temp_folder.hpp"

namespace orv::core {
namespace {

// Records what the program asks of the OS; fails when told to.
class RecordingAutostart final : public platform::Autostart {
 public:
  std::vector<std::string> calls;
  // When set, enable and disable return this text as their error; is_enabled ignores it.
  std::optional<std::string> failure;

  Status enable() override { return answer("enable"); }
  Status disable() override { return answer("disable"); }
  // Recorded like the others, so a command that consulted the OS for a read would show up in
  // calls.
  Result<bool> is_enabled() override {
    calls.emplace_back("is_enabled");
    return false;
  }

 private:
  Status answer(const char* call) {
    // Recorded before the failure check, so a refused request still counts as asked.
    calls.emplace_back(call);
    if (failure) return fail(*failure);
    return success();
  }
};

class AutostartCommand : public ::testing::Test {
 protected:
  // Must stay declared before folder, whose initializer uses its path. Nothing creates folder
  // itself up front, which lets a test check that a read leaves it missing.
  testing::TempFolder temp;
  std::string folder = platform::join_path(temp.str(), "com.orvane.till");
  std::string file = platform::join_path(folder, "till-settings.json");
  RecordingAutostart facility;
  SettingsFolder where() const { return folder; }

  // Keeps only Warn records, so lines logged at other levels do not upset a test's count.
  std::vector<testing::LogCapture::Record> warnings(const testing::LogCapture& log) const {
    std::vector<testing::LogCapture::Record> found;
    for (const auto& r : log.records()) {
      if (r.level == log::Level::Warn) found.push_back(r);
    }
    return found;
  }
};

TEST_F(AutostartCommand, ReadingOnANewTillIsTrueAndAsksNothingOfTheOs) {
  auto reply = autostart_command(std::nullopt, facility, where());
  ASSERT_TRUE(reply.ok());
  EXPECT_EQ(*reply, Json(true));
  EXPECT_TRUE(facility.calls.empty());
  // A read must not create the settings folder as a side effect.
  EXPECT_FALSE(testing::exists(folder));
}

TEST_F(AutostartCommand, ReadingGivesTheSavedChoice) {
  // The saved value is false because a missing file reads as true; only a real read of the file
  // can give false.
  ASSERT_TRUE(update_settings(where(), [](LocalSettings& s) { s.autostart = false; }).ok());
  auto reply = autostart_command(std::nullopt, facility, where());
  ASSERT_TRUE(reply.ok());
  EXPECT_EQ(*reply, Json(false));
  EXPECT_TRUE(facility.calls.empty());
}

TEST_F(AutostartCommand, SettingSavesThenAppliesAndRepliesWithTheChoice) {
  // False comes first: the unsaved default is true, so both passes have to change what is stored.
  for (const bool enabled : {false, true}) {
    facility.calls.clear();
    auto reply = autostart_command(enabled, facility, where());
    ASSERT_TRUE(reply.ok()) << reply.error();
    EXPECT_EQ(*reply, Json(enabled));
    EXPECT_EQ(facility.calls, std::vector<std::string>{enabled ? "enable" : "disable"});
    EXPECT_EQ(read_settings(where()).autostart, enabled);
  }
}

// The autostart choice shares its file with the receipt printer, so saving one has to carry the
// other over unchanged.
TEST_F(AutostartCommand, SettingKeepsTheReceiptPrinter) {
  const ReceiptPrinter printer{NetworkTarget{"10.0.0.5", 9100}, "Bar", 42, DrawerPin::Pin2};
  ASSERT_TRUE(update_settings(where(), [&](LocalSettings& s) { s.receipt = printer; }).ok());
  ASSERT_TRUE(autostart_command(false, facility, where()).ok());
  const LocalSettings stored = read_settings(where());
  EXPECT_EQ(stored.receipt, printer);
  EXPECT_FALSE(stored.autostart);
}

TEST_F(AutostartCommand, AFailingFacilityIsLoggedAndTheSavedChoiceStillReplied) {
  // The save has already succeeded when the facility refuses, so the reply is still the saved
  // false and the refusal shows only in the log.
  facility.failure = "access denied";
  testing::LogCapture log;
  auto reply = autostart_command(false, facility, where());
  ASSERT_TRUE(reply.ok());
  EXPECT_EQ(*reply, Json(false));
  EXPECT_FALSE(read_settings(where()).autostart);
  const auto warned = warnings(log);
  ASSERT_EQ(warned.size(), 1u);
  EXPECT_EQ(warned[0].target, "orv_till_lib::bridge");
  EXPECT_EQ(warned[0].message, "could not set start-with-Windows to false: access denied");
}

TEST_F(AutostartCommand, NoSettingsFolderFailsAndLeavesTheOsAlone) {
  // A SettingsFolder can hold an error in place of a path; its text ends up behind "No settings
  // folder: ".
  const SettingsFolder unknown = fail(std::string("no roaming folder"));
  auto reply = autostart_command(true, facility, unknown);
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error(), "No settings folder: no roaming folder");
  EXPECT_TRUE(facility.calls.empty());

  // Reading tolerates the missing folder and falls back to the default, true.
  auto read = autostart_command(std::nullopt, facility, unknown);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(*read, Json(true));
}

TEST_F(AutostartCommand, AFailedSaveFailsAndLeavesTheOsAlone) {
  // A plain file at the folder's path keeps the settings folder from being created, so the save
  // fails.
  testing::write_bytes(folder, "a file where the folder belongs");
  auto reply = autostart_command(false, facility, where());
  ASSERT_FALSE(reply.ok());
  // Compares only the start of the text, since the rest is the reason for the failure.
  EXPECT_EQ(reply.error().rfind("Couldn't save the settings: ", 0), 0u) << reply.error();
  EXPECT_TRUE(facility.calls.empty());
}

TEST(ApplyAutostart, AsksForTheChoiceAndWarnsWithTheValueWritten) {
  for (const bool enabled : {true, false}) {
    RecordingAutostart facility;
    facility.failure = "registry unavailable";
    testing::LogCapture log;
    apply_autostart(facility, enabled);
    EXPECT_EQ(facility.calls, std::vector<std::string>{enabled ? "enable" : "disable"});
    const auto records = log.records();
    // Counts records of every level, so the warning must be the only line logged.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, log::Level::Warn);
    EXPECT_EQ(records[0].message, std::string("could not set start-with-Windows to ") +
                                      (enabled ? "true" : "false") + ": registry unavailable");
  }
  // With no failure set, the same call must log nothing.
  RecordingAutostart working;
  testing::LogCapture log;
  apply_autostart(working, true);
  EXPECT_TRUE(log.records().empty());
}

}  // namespace
}  // namespace orv::core
