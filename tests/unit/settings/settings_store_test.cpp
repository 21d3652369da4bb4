/*
 * Exercises reading and updating the settings file through the real file system. A read falls back
 * to the defaults when there is nothing usable, and moves a damaged file to a ".bad" name so that
 * the next save can start afresh. An update reads the current settings, applies the caller's
 * change and writes the result, which it also returns. The tests look at the returned value, the
 * bytes on disk and the log together, since several cases differ just in whether something was
 * moved or reported.
 */
#include "core/settings/settings_store.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/settings/settings_files.hpp"
#include "support/log_capture.hpp"
#include "support/temp_folder.hpp"

namespace orv::core {
namespace {

using testing::exists;
using testing::read_bytes;
using testing::write_bytes;

// Label, drawer and autostart all differ from their defaults, so a member lost during an update
// can't go unnoticed.
const char* kNetworkPrinterFile =
    R"({"version":1,"receipt":{"target":{"kind":"network","host":"192.168.1.50","port":9100},)"
    R"("label":"Bar","width":42,"drawer":"pin2"},"autostart":false})";

class SettingsStore : public ::testing::Test {
 protected:
  testing::TempFolder temp;
  // The settings folder does not exist until something is written.
  std::string folder = platform::join_path(temp.str(), "com.orvane.till");
  std::string file = platform::join_path(folder, "till-settings.json");
  // An unreadable settings file is moved to this name, replacing whatever was there.
  std::string bad = file + ".bad";
  // Must be gone after a save, and one left behind earlier must not disturb the next save.
  std::string tmp = file + ".tmp";

  // Creates the folder first, because the fixture leaves it missing. A failed ASSERT in here ends
  // this helper, not the test that called it.
  void put(const std::string& bytes) {
    ASSERT_TRUE(platform::create_folders(folder).ok());
    write_bytes(file, bytes);
  }
  SettingsFolder where() const { return folder; }
  std::vector<testing::LogCapture::Record> warnings(const testing::LogCapture& log) const {
    std::vector<testing::LogCapture::Record> found;
    for (const auto& record : log.records()) {
      if (record.level == log::Level::Warn) found.push_back(record);
    }
    return found;
  }
};

TEST_F(SettingsStore, NoFileReadsTheDefaultsAndCreatesNothing) {
  testing::LogCapture log;
  const LocalSettings settings = read_settings(where());
  EXPECT_EQ(settings, LocalSettings{});
  EXPECT_EQ(settings.version, 1u);
  EXPECT_FALSE(settings.receipt.has_value());
  EXPECT_TRUE(settings.autostart);
  // Reading must have no side effect on disk: the folder appears with the first save.
  EXPECT_FALSE(exists(folder));
  EXPECT_TRUE(log.records().empty());
}

TEST_F(SettingsStore, UnparsableFilesAreMovedAsideWithOneWarning) {
  // The version is the one member that must be present; other tests read files without a receipt
  // or autostart. A repeated key is refused instead of letting one of the values win, and 0 isn't
  // taken for false.
  const std::pair<const char*, const char*> cases[] = {
      {"open brace alone", "{"},
      {"empty file", ""},
      {"version missing", R"({"receipt":null,"autostart":false})"},
      {"duplicated key", R"({"version":1,"autostart":false,"autostart":true})"},
      {"text after the object", R"({"version":1,"autostart":false}])"},
      {"wrong type", R"({"version":1,"autostart":0})"},
  };
  for (const auto& [name, text] : cases) {
    put(text);
    write_bytes(bad, "an older damaged file");  // replaced by the newer one
    testing::LogCapture log;
    EXPECT_EQ(read_settings(where()), LocalSettings{}) << name;
    EXPECT_FALSE(exists(file)) << name;
    // The damaged bytes are kept exactly, in place of the older file.
    EXPECT_EQ(read_bytes(bad), text) << name;
    const auto warned = warnings(log);
    ASSERT_EQ(warned.size(), 1u) << name;
    EXPECT_EQ(warned[0].target, "orv_till_lib::settings");
    // The reason between the parentheses isn't fixed here, just the text before and after it.
    EXPECT_EQ(warned[0].message.rfind("settings file unreadable (", 0), 0u) << warned[0].message;
    const std::string ending = "); starting from defaults";
    // Ensures there is some reason between the two parts, and keeps the subtraction in the next
    // check from wrapping below zero.
    ASSERT_GT(warned[0].message.size(), std::string("settings file unreadable (").size() + ending.size());
    EXPECT_EQ(warned[0].message.substr(warned[0].message.size() - ending.size()), ending);
  }
}

TEST_F(SettingsStore, WhatIsNotASettingsRecordIsSetAsideWithOneWarningAndTheNextSaveStartsAfresh) {
  // Valid settings padded past the size limit: read whole, they would parse.
  std::string oversized = R"({"version":1,"receipt":null,"autostart":false})";
  // One byte over the limit. Spaces after the object are valid JSON, so size is the sole reason to
  // refuse it.
  oversized.resize(kMaxSettingsFileBytes + 1, ' ');
  const struct {
    const char* name;
    // A step instead of plain bytes, because one case has to make a folder where the file belongs.
    // The garbage case passes its length of 11, since the text holds zero bytes and a plain
    // literal would end at the first one.
    std::function<void()> make;
    std::string why;
  } cases[] = {
      {"binary garbage", [&] { put(std::string("\x7f" "ELF\x02\x01\x00\x00\xff\xfe\x80", 11)); },
       "not UTF-8 text"},
      {"text that is not UTF-8",
       [&] { put("{\"version\":1,\"receipt\":null,\"autostart\":false,\"x\":\"\xC3\x28\"}"); },
       "not UTF-8 text"},
      {"a folder in place of the file",
       [&] { ASSERT_TRUE(platform::create_folders(platform::join_path(file, "inside")).ok()); },
       "a folder, not a regular file"},
      {"a file past the size limit", [&] { put(oversized); }, "larger than 1048576 bytes"},
  };
  for (const auto& c : cases) {
    // The folder case leaves a folder under the ".bad" name, and the next round couldn't write its
    // older damaged file there without this.
    std::filesystem::remove_all(std::filesystem::path(bad));
    std::filesystem::remove_all(std::filesystem::path(file));
    c.make();
    // Has to be noted before the read, which moves the entry away. A folder has no bytes to
    // compare, so its content is checked by the name inside it.
    const bool was_folder = std::filesystem::is_directory(std::filesystem::path(file));
    const std::string before = was_folder ? "" : read_bytes(file);
    write_bytes(bad, "an older damaged file");  // replaced by the newer one
    {
      testing::LogCapture log;
      EXPECT_EQ(read_settings(where()), LocalSettings{}) << c.name;
      // The second read finds no file any more and stays silent, so the two reads together give
      // one message.
      EXPECT_EQ(read_settings(where()), LocalSettings{}) << c.name;
      EXPECT_EQ(log.messages(), std::vector<std::string>{"settings file unreadable (" + c.why +
                                                         "); starting from defaults"})
          << c.name;
      EXPECT_EQ(warnings(log).size(), 1u) << c.name;
    }
    EXPECT_FALSE(exists(file)) << c.name;
    if (was_folder) {
      // The folder was moved whole, with what it held.
      EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(bad) / "inside")) << c.name;
    } else {
      EXPECT_EQ(read_bytes(bad), before) << c.name;
    }

    // The set-aside file has no say in this save: the result is the defaults plus this one change.
    auto written = update_settings(where(), [](LocalSettings& s) { s.autostart = false; });
    ASSERT_TRUE(written.ok()) << c.name << ": " << written.error();
    EXPECT_EQ(read_bytes(file), "{\n  \"version\": 1,\n  \"receipt\": null,\n  \"autostart\": false\n}")
        << c.name;
  }
}

TEST_F(SettingsStore, ASettingsFileThatCannotBeOpenedGivesTheDefaultsQuietly) {
  // A file where the settings folder should be: the settings file cannot be
  // opened, and nothing there is moved.
  write_bytes(folder, "not a folder");
  testing::LogCapture log;
  EXPECT_EQ(read_settings(where()), LocalSettings{});
  // Unlike a damaged file, one that can't be reached isn't reported or moved.
  EXPECT_TRUE(log.records().empty());
  EXPECT_EQ(read_bytes(folder), "not a folder");
}

TEST_F(SettingsStore, OtherVersionsReadAsOneAndTheNextSaveWritesOne) {
  put(R"({"version":7,"autostart":false})");
  const LocalSettings settings = read_settings(where());
  // The number 7 is dropped but the rest of the file counts: autostart stays false.
  EXPECT_EQ(settings.version, 1u);
  EXPECT_FALSE(settings.autostart);

  // A change that does nothing still writes, which is how the file gets version 1 and the receipt
  // key it lacked.
  auto written = update_settings(where(), [](LocalSettings&) {});
  ASSERT_TRUE(written.ok()) << written.error();
  EXPECT_EQ(written->version, 1u);
  EXPECT_EQ(read_bytes(file), "{\n  \"version\": 1,\n  \"receipt\": null,\n  \"autostart\": false\n}");
}

TEST_F(SettingsStore, StoredPrintersAreCleanedOnRead) {
  put(R"({"version":1,"receipt":{"target":{"kind":"windows","name":"  Kitchen  "},)"
      R"("label":" Front   bar ","width":40}})");
  const LocalSettings settings = read_settings(where());
  ASSERT_TRUE(settings.receipt.has_value());
  // The same cleaning as on a save: 40 isn't a supported width and becomes 48, the name is
  // trimmed, the label's run collapses and the missing drawer becomes None.
  EXPECT_EQ(*settings.receipt,
            (ReceiptPrinter{InstalledTarget{"Kitchen"}, "Front bar", 48, DrawerPin::None}));
  EXPECT_TRUE(settings.autostart);
}

TEST_F(SettingsStore, AStoredPrinterThatFailsItsCheckReadsAsNoneUntilTheNextSave) {
  const std::string stored =
      R"({"version":1,"receipt":{"target":{"kind":"network","host":"8.8.8.8","port":9100},"width":48},)"
      R"("autostart":false})";
  put(stored);
  testing::LogCapture log;
  const LocalSettings settings = read_settings(where());
  // Just the printer is dropped; autostart from the same file is still honoured.
  EXPECT_FALSE(settings.receipt.has_value());
  EXPECT_FALSE(settings.autostart);
  EXPECT_TRUE(log.records().empty());
  // The refused printer stays in the file as long as it is merely read.
  EXPECT_EQ(read_bytes(file), stored);

  // An update starts from the cleaned settings, so even an empty change replaces the stored
  // printer with null for good.
  ASSERT_TRUE(update_settings(where(), [](LocalSettings&) {}).ok());
  EXPECT_EQ(read_bytes(file), "{\n  \"version\": 1,\n  \"receipt\": null,\n  \"autostart\": false\n}");
}

TEST_F(SettingsStore, UpdateCreatesTheFolderAndReturnsWhatItWrote) {
  auto written = update_settings(where(), [](LocalSettings& s) {
    s.receipt = ReceiptPrinter{NetworkTarget{"10.0.0.7", 9109}, "Bar", 42, DrawerPin::Pin5};
  });
  ASSERT_TRUE(written.ok()) << written.error();
  // Reading back gives an equal value, so the caller can use the returned settings without another
  // read.
  EXPECT_EQ(read_settings(where()), *written);
  EXPECT_FALSE(exists(tmp));
  // The file ends with the closing brace, with no line break after it.
  EXPECT_EQ(read_bytes(file).back(), '}');
}

TEST_F(SettingsStore, UpdateKeepsWhatTheChangeDoesNotTouch) {
  put(kNetworkPrinterFile);
  auto written = update_settings(where(), [](LocalSettings& s) { s.autostart = true; });
  ASSERT_TRUE(written.ok()) << written.error();
  ASSERT_TRUE(written->receipt.has_value());
  EXPECT_EQ(written->receipt->label, "Bar");
  EXPECT_EQ(written->receipt->drawer, DrawerPin::Pin2);
  EXPECT_TRUE(written->autostart);
}

TEST_F(SettingsStore, UnknownFolderReadsDefaultsAndFailsUpdates) {
  // Stands for a folder the system couldn't name. Reads carry on with defaults, while updates fail
  // and pass the reason on after a fixed prefix.
  const SettingsFolder unknown = fail(std::string("no roaming folder"));
  EXPECT_EQ(read_settings(unknown), LocalSettings{});
  auto written = update_settings(unknown, [](LocalSettings& s) { s.autostart = false; });
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), "No settings folder: no roaming folder");
}

TEST_F(SettingsStore, AFileWhereTheFolderShouldBeFailsTheSaveWithTheOsError) {
  write_bytes(folder, "not a folder");
  auto written = update_settings(where(), [](LocalSettings& s) { s.autostart = false; });
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().rfind("Couldn't save the settings: ", 0), 0u) << written.error();
  // The operating system's own text must follow the prefix; its wording isn't fixed.
  EXPECT_GT(written.error().size(), std::string("Couldn't save the settings: ").size());
  EXPECT_EQ(read_bytes(folder), "not a folder");
}

TEST_F(SettingsStore, AStaleTemporaryFileIsOverwritten) {
  put(kNetworkPrinterFile);
  // Far longer than the new settings, so writing over its start without cutting it would leave a
  // tail of x in the file.
  write_bytes(tmp, std::string(5000, 'x'));
  auto written = update_settings(where(), [](LocalSettings& s) { s.receipt.reset(); });
  ASSERT_TRUE(written.ok()) << written.error();
  EXPECT_EQ(read_bytes(file), "{\n  \"version\": 1,\n  \"receipt\": null,\n  \"autostart\": false\n}");
}

TEST_F(SettingsStore, ConcurrentChangesToDifferentMembersAllSurvive) {
  // Each thread flips its own printer label while others flip autostart; with
  // the lock every change is applied to the latest file.
  constexpr int kRounds = 25;
  // Atomic because both threads count into it. Failures are checked after the joins, on the main
  // thread.
  std::atomic<int> failures{0};
  std::thread printer_writer([&] {
    for (int i = 0; i < kRounds; ++i) {
      auto written = update_settings(where(), [i](LocalSettings& s) {
        s.receipt =
            ReceiptPrinter{InstalledTarget{"P"}, "round " + std::to_string(i), 48, DrawerPin::None};
      });
      if (!written) ++failures;
    }
  });
  std::thread autostart_writer([&] {
    for (int i = 0; i < kRounds; ++i) {
      auto written = update_settings(where(), [i](LocalSettings& s) { s.autostart = i % 2 == 1; });
      if (!written) ++failures;
    }
  });
  printer_writer.join();
  autostart_writer.join();
  EXPECT_EQ(failures.load(), 0);
  // Each thread's last change must be present whichever finished first: the label is "round 24",
  // and autostart is false because 24 is even. If the read and write of an update could interleave
  // with another's, an old copy of the other member might be written back.
  const LocalSettings last = read_settings(where());
  ASSERT_TRUE(last.receipt.has_value());
  EXPECT_EQ(last.receipt->label, "round " + std::to_string(kRounds - 1));
  EXPECT_EQ(last.autostart, (kRounds - 1) % 2 == 1);
}

TEST_F(SettingsStore, FolderNamesOutsideAsciiWork) {
  // Has a space, a two-byte and a three-byte UTF-8 character, and doesn't exist until the update
  // creates it.
  const SettingsFolder accented = platform::join_path(temp.str(), "Kass\xC3\xA9 \xE6\x97\xA5");
  auto written = update_settings(accented, [](LocalSettings& s) { s.autostart = false; });
  ASSERT_TRUE(written.ok()) << written.error();
  EXPECT_FALSE(read_settings(accented).autostart);
}

}  // namespace
}  // namespace orv::core
