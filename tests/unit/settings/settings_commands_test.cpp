/*
 * Runs the settings commands against a real folder on disk and checks three things together: the
 * JSON reply, the bytes of the settings file and the log lines. A printer travels from JSON
 * through the decoder into save_receipt_printer_command, which cleans it, stores it and answers
 * with the full settings. A refused printer leaves neither a log line nor a write, while a failed
 * save logs one warning. The last two tests cover the argument decoder and the log text on their
 * own, without a folder.
 */
#include "core/settings/settings_commands.hpp"

#include <gtest/gtest.h>

#include "platform/settings/settings_files.hpp"
#include "support/log_capture.hpp"
#include "support/temp_folder.hpp"

namespace orv::core {
namespace {

using testing::exists;
using testing::read_bytes;

// The folder is just a path inside the temporary one and isn't created here, so a test can tell
// whether a command created it. Each member is built from the ones above it, so their order
// matters.
class SettingsCommands : public ::testing::Test {
 protected:
  testing::TempFolder temp;
  std::string folder = platform::join_path(temp.str(), "com.orvane.till");
  std::string file = platform::join_path(folder, "till-settings.json");
  SettingsFolder where() const { return folder; }

  // Uses EXPECT and falls back to a default printer because gtest's ASSERT macros can't be used in
  // a function that returns a value.
  static ReceiptPrinter printer_from(const char* json) {
    auto decoded = receipt_printer_from_json(Json::parse(json));
    EXPECT_TRUE(decoded.ok()) << (decoded.ok() ? "" : decoded.error());
    return decoded.ok() ? *decoded : ReceiptPrinter{};
  }
  // Filters by level and target, so records from other parts of the program don't disturb the
  // exact comparison of lines.
  std::vector<std::string> info_lines(const testing::LogCapture& log) const {
    std::vector<std::string> lines;
    for (const auto& r : log.records()) {
      if (r.level == log::Level::Info && r.target == "orv_till_lib::bridge") lines.push_back(r.message);
    }
    return lines;
  }
};

TEST_F(SettingsCommands, GetSettingsOnANewTillGivesTheDefaultsAndWritesNothing) {
  auto reply = get_settings_command(where());
  ASSERT_TRUE(reply.ok());
  // Compared as text, so the order of the keys is fixed along with their values.
  EXPECT_EQ(reply->dump(), R"({"version":1,"receipt":null,"autostart":true})");
  EXPECT_FALSE(exists(folder));
}

TEST_F(SettingsCommands, SavingAPrinterStoresItCleanedAndLogsIt) {
  testing::LogCapture log;
  // The drawer is left out on purpose: the reply must show it as "none". The label's runs and tab
  // shrink to single spaces, while the name keeps its inner double space.
  const ReceiptPrinter given = printer_from(
      R"({"target":{"kind":"windows","name":"  EPSON  TM-T20  "},"label":"  Front   bar\tprinter ","width":42})");
  auto reply = save_receipt_printer_command(given, where());
  ASSERT_TRUE(reply.ok()) << reply.error();
  const char* expected_reply =
      R"({"version":1,"receipt":{"target":{"kind":"windows","name":"EPSON  TM-T20"},)"
      R"("label":"Front bar printer","width":42,"drawer":"none"},"autostart":true})";
  EXPECT_EQ(reply->dump(), expected_reply);
  // The file is indented, so it is parsed and dumped again to compare it with the compact reply.
  EXPECT_EQ(Json::parse(read_bytes(file)).dump(), expected_reply);
  EXPECT_EQ(get_settings_command(where())->dump(), expected_reply);
  EXPECT_EQ(info_lines(log),
            std::vector<std::string>{"receipt printer set to Some(Windows { name: \"EPSON  TM-T20\" })"});
}

TEST_F(SettingsCommands, SavingNoneRemovesThePrinterAndKeepsAutostart) {
  // Autostart starts as false, which differs from the default, so a save that rebuilt the settings
  // from scratch would be noticed.
  ASSERT_TRUE(update_settings(where(), [](LocalSettings& s) {
                s.autostart = false;
                s.receipt = ReceiptPrinter{NetworkTarget{"10.0.0.5", 9100}, "Bar", 48, DrawerPin::Pin2};
              }).ok());
  testing::LogCapture log;
  // Two layers come back: the outer result says whether decoding worked, the inner optional
  // whether there is a printer. Here decoding succeeds and the printer is absent, which means
  // "remove it".
  auto decoded = receipt_argument_from_json(std::nullopt);
  ASSERT_TRUE(decoded.ok());
  auto reply = save_receipt_printer_command(*decoded, where());
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(reply->dump(), R"({"version":1,"receipt":null,"autostart":false})");
  EXPECT_EQ(read_bytes(file), "{\n  \"version\": 1,\n  \"receipt\": null,\n  \"autostart\": false\n}");
  EXPECT_EQ(info_lines(log), std::vector<std::string>{"receipt printer set to None"});
}

TEST_F(SettingsCommands, APrinterThatFailsItsCheckIsRefusedWithoutLogOrWrite) {
  // Puts a file in place first, so there are bytes to compare after the refusals.
  ASSERT_TRUE(update_settings(where(), [](LocalSettings& s) { s.autostart = false; }).ok());
  const std::string before = read_bytes(file);
  testing::LogCapture log;
  // Port 9099 is one below the accepted range; the host itself is fine.
  auto reply = save_receipt_printer_command(
      printer_from(R"({"target":{"kind":"network","host":"192.168.1.50","port":9099},"width":48})"), where());
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error(),
            "Network printers must use a local IP address (10.x, 172.16-31.x or 192.168.x) and a port "
            "from 9100 to 9109");
  auto unnamed = save_receipt_printer_command(printer_from(R"({"target":{"kind":"windows","name":" "},"width":48})"),
                                              where());
  ASSERT_FALSE(unnamed.ok());
  EXPECT_EQ(unnamed.error(), "No printer name was given");
  EXPECT_EQ(read_bytes(file), before);
  // A refusal isn't logged at any level; the caller learns of it from the reply.
  EXPECT_TRUE(log.records().empty());
}

TEST_F(SettingsCommands, AFailedSaveIsAWarningWithItsTextAndNeverLogsThePrinterAsSet) {
  // A file where the settings folder should be fails with the OS's error.
  testing::write_bytes(folder, "not a folder");
  const ReceiptPrinter printer{NetworkTarget{"192.168.1.50", 9100}, "Bar", 48, DrawerPin::None};
  // The first case fails before the disk is touched, because the folder itself is an error value.
  // The second has a path, but a file sits there.
  const struct {
    const char* name;
    SettingsFolder where;
    std::optional<ReceiptPrinter> receipt;
    std::string target;
    std::string reply_start;
  } cases[] = {
      {"unknown folder", fail(std::string("roaming folder unavailable")), std::nullopt, "None",
       "No settings folder: roaming folder unavailable"},
      {"unwritable folder", folder, printer, "Some(Network { host: \"192.168.1.50\", port: 9100 })",
       "Couldn't save the settings: "},
  };
  for (const auto& c : cases) {
    testing::LogCapture log;
    auto reply = save_receipt_printer_command(c.receipt, c.where);
    ASSERT_FALSE(reply.ok()) << c.name;
    // rfind with position 0 tests for a prefix. The rest of the second case's text comes from the
    // operating system and may differ between machines.
    EXPECT_EQ(reply.error().rfind(c.reply_start, 0), 0u) << reply.error();
    EXPECT_TRUE(info_lines(log).empty()) << c.name;
    const auto records = log.records();
    ASSERT_EQ(records.size(), 1u) << c.name;
    EXPECT_EQ(records[0].level, log::Level::Warn) << c.name;
    EXPECT_EQ(records[0].target, "orv_till_lib::bridge") << c.name;
    EXPECT_EQ(records[0].message, "receipt printer not set to " + c.target + ": " + reply.error()) << c.name;
  }
  // The failed save must not replace or remove the file that stood in its way.
  EXPECT_EQ(read_bytes(folder), "not a folder");
}

TEST(ReceiptArgument, NullAndMissingMeanRemoveAndObjectsDecodeStrictly) {
  auto missing = receipt_argument_from_json(std::nullopt);
  ASSERT_TRUE(missing.ok());
  EXPECT_FALSE(missing->has_value());
  auto null = receipt_argument_from_json(Json(nullptr));
  ASSERT_TRUE(null.ok());
  EXPECT_FALSE(null->has_value());

  // Label and drawer may be missing and get defaults, but the width may not: the first bad case
  // below differs from this one just by lacking it.
  auto object = receipt_argument_from_json(Json::parse(R"({"target":{"kind":"windows","name":"P"},"width":32})"));
  ASSERT_TRUE(object.ok()) << object.error();
  ASSERT_TRUE(object->has_value());
  EXPECT_EQ((*object)->label, "");
  EXPECT_EQ((*object)->drawer, DrawerPin::None);

  for (const char* bad : {R"({"target":{"kind":"windows","name":"P"}})", R"("P")", R"(5)", R"([])"}) {
    EXPECT_FALSE(receipt_argument_from_json(Json::parse(bad)).ok()) << bad;
  }
}

TEST(ReceiptTargetLogText, WritesTheTargetInItsDebugForm) {
  const struct {
    std::optional<ReceiptPrinter> printer;
    const char* text;
  } cases[] = {
      {std::nullopt, "None"},
      {ReceiptPrinter{InstalledTarget{"Kitchen"}, "", 48, DrawerPin::None},
       "Some(Windows { name: \"Kitchen\" })"},
      {ReceiptPrinter{NetworkTarget{"192.168.1.50", 9100}, "", 48, DrawerPin::None},
       "Some(Network { host: \"192.168.1.50\", port: 9100 })"},
      {ReceiptPrinter{InstalledTarget{"Say \"hi\" C:\\x\nnext"}, "", 48, DrawerPin::None},
       "Some(Windows { name: \"Say \\\"hi\\\" C:\\\\x\\nnext\" })"},
      {ReceiptPrinter{InstalledTarget{"Caf\xC3\xA9"}, "", 48, DrawerPin::None},
       "Some(Windows { name: \"Caf\xC3\xA9\" })"},
  };
  // Quotes, backslashes and line breaks in a name are escaped, so one printer stays on one log
  // line; the two bytes of the accented letter pass through unchanged.
  for (const auto& c : cases) EXPECT_EQ(receipt_target_log_text(c.printer), c.text);
}

}  // namespace
}  // namespace orv::core
