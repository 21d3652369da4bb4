/*
 * Pins down the text of the local settings file and how it is read back, along with the receipt
 * printer record inside it. Writing gives one fixed layout, while reading takes members in any
 * order, fills in defaults for optional ones and refuses a malformed record. The same receipt
 * record is also decoded and encoded alone as a JSON value. Decoding checks types and number
 * sizes, not whether a version or width is supported.
 */
#include "core/settings/local_settings.hpp"

#include <gtest/gtest.h>

namespace orv::core {
namespace {

// Member order, two-space indents and the lack of a final line break are all part of the
// comparison. The version is never set here, so the 1 comes from the default.
TEST(SettingsFileText, WritesTheFixedLayoutByteForByte) {
  LocalSettings settings;
  settings.receipt = ReceiptPrinter{NetworkTarget{"192.168.1.50", 9100}, "Bar printer", 42, DrawerPin::Pin5};
  settings.autostart = false;
  EXPECT_EQ(settings_file_text(settings),
            "{\n"
            "  \"version\": 1,\n"
            "  \"receipt\": {\n"
            "    \"target\": {\n"
            "      \"kind\": \"network\",\n"
            "      \"host\": \"192.168.1.50\",\n"
            "      \"port\": 9100\n"
            "    },\n"
            "    \"label\": \"Bar printer\",\n"
            "    \"width\": 42,\n"
            "    \"drawer\": \"pin5\"\n"
            "  },\n"
            "  \"autostart\": false\n"
            "}");
}

// A missing printer is written as an explicit null rather than left out, and a default record has
// autostart on.
TEST(SettingsFileText, WritesNoPrinterAsNullAndTextAsUtf8WithJsonEscapes) {
  LocalSettings settings;
  EXPECT_EQ(settings_file_text(settings),
            "{\n  \"version\": 1,\n  \"receipt\": null,\n  \"autostart\": true\n}");

  // The label is split after \xBC because a hex escape takes in as many hex digits as follow, and
  // the c of "che" is one. In "Caf\xC3\xA9" the space ends the escape, so no split is needed.
  settings.receipt = ReceiptPrinter{InstalledTarget{"Caf\xC3\xA9 \"Kitchen\"\\2"},
                                    "K\xC3\xBC"
                                    "che",
                                    32, DrawerPin::Pin2};
  const std::string text = settings_file_text(settings);
  // The name is the last member of the target, so a line break and no comma follows it. Quotes and
  // backslashes are escaped, while the é stays as its two UTF-8 bytes.
  EXPECT_NE(text.find("\"kind\": \"windows\",\n      \"name\": \"Caf\xC3\xA9 \\\"Kitchen\\\"\\\\2\"\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\"label\": \"K\xC3\xBC" "che\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"drawer\": \"pin2\""), std::string::npos) << text;
}

TEST(SettingsFileText, ReadsBackWhatItWrites) {
  LocalSettings settings;
  // An empty label and no drawer are the values used when those members are missing, so they must
  // survive the trip however they are written.
  settings.receipt = ReceiptPrinter{InstalledTarget{"EPSON TM-T20"}, "", 48, DrawerPin::None};
  settings.autostart = false;
  auto parsed = parse_settings_file_text(settings_file_text(settings));
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_EQ(*parsed, settings);
}

// The name is there to tell cases apart in failure messages and plays no part in the reading.
struct ReadCase {
  const char* name;
  const char* text;
  LocalSettings expected;
};

// Builds the expected record for cases with a printer; the defaults match what a version 1 file
// without autostart reads as.
LocalSettings with_printer(ReceiptPrinter printer, bool autostart = true, std::uint32_t version = 1) {
  LocalSettings settings;
  settings.version = version;
  settings.receipt = std::move(printer);
  settings.autostart = autostart;
  return settings;
}

// A record can decode and still hold values the program may not support: version 7 and width 40
// come back as they stand, so callers have to judge them. The largest version, 4294967295, is the
// highest value that 32 bits hold.
TEST(SettingsFileText, ReadsValidFilesWithTheirDefaults) {
  const ReadCase cases[] = {
      {"version only", R"({"version":1})", LocalSettings{}},
      {"autostart missing reads true", R"({"version":1,"receipt":null})", LocalSettings{}},
      {"autostart false", R"({"version":1,"autostart":false})",
       LocalSettings{1, std::nullopt, false}},
      {"other version kept by the decoder", R"({"version":7})",
       LocalSettings{7, std::nullopt, true}},
      {"white space around the object", " \n\t{\"version\":1}\r\n ", LocalSettings{}},
      {"unknown members ignored", R"({"version":1,"theme":"dark","receipt":null,"extra":[1,2]})",
       LocalSettings{}},
      {"drawer and label missing",
       R"({"version":1,"receipt":{"target":{"kind":"windows","name":"P"},"width":32}})",
       with_printer({InstalledTarget{"P"}, "", 32, DrawerPin::None})},
      {"members in any order",
       R"({"autostart":false,"receipt":{"drawer":"pin2","width":48,"label":"L",)"
       R"("target":{"port":9101,"host":"10.0.0.9","kind":"network"}},"version":1})",
       with_printer({NetworkTarget{"10.0.0.9", 9101}, "L", 48, DrawerPin::Pin2}, false)},
      {"width outside the three is still decoded",
       R"({"version":1,"receipt":{"target":{"kind":"windows","name":"P"},"width":40}})",
       with_printer({InstalledTarget{"P"}, "", 40, DrawerPin::None})},
      {"largest version", R"({"version":4294967295})",
       LocalSettings{4294967295u, std::nullopt, true}},
  };
  for (const auto& c : cases) {
    auto parsed = parse_settings_file_text(c.text);
    // This has to stop the test on failure, since the next line dereferences the result.
    ASSERT_TRUE(parsed.ok()) << c.name << ": " << parsed.error();
    EXPECT_EQ(*parsed, c.expected) << c.name;
  }
}

// Missing and null are different things: a file without autostart reads as true, but a null
// autostart is refused. Numbers that don't fit are refused rather than wrapped; version 4294967296
// would become 0 in 32 bits and width 256 would become 0 in 8. Duplicates are caught at each of
// the three levels, and text after the object fails the whole file.
TEST(SettingsFileText, RefusesFilesThatAreNotAValidRecord) {
  // Stops straight after the receipt key, so what a case appends begins with the receipt's value.
  const std::string with_receipt = std::string(R"({"version":1,"receipt":)");
  const std::pair<const char*, std::string> cases[] = {
      {"open brace alone", "{"},
      {"empty", ""},
      {"white space only", "  \n"},
      {"version missing", R"({"receipt":null,"autostart":true})"},
      {"version negative", R"({"version":-1})"},
      {"version too large", R"({"version":4294967296})"},
      {"version fractional", R"({"version":1.5})"},
      {"version a string", R"({"version":"1"})"},
      {"version null", R"({"version":null})"},
      {"duplicate version", R"({"version":1,"version":1})"},
      {"duplicate in receipt", with_receipt + R"({"target":{"kind":"windows","name":"P"},"width":48,"width":48}})"},
      {"duplicate in target", with_receipt + R"({"target":{"kind":"windows","name":"P","name":"Q"},"width":48}})"},
      {"text after the object", R"({"version":1} x)"},
      {"second object after", R"({"version":1}{})"},
      {"not an object", R"([{"version":1}])"},
      {"autostart a string", R"({"version":1,"autostart":"yes"})"},
      {"autostart null", R"({"version":1,"autostart":null})"},
      {"receipt a string", R"({"version":1,"receipt":"P"})"},
      {"receipt without target", with_receipt + R"({"width":48}})"},
      {"receipt without width", with_receipt + R"({"target":{"kind":"windows","name":"P"}})"},
      {"width over 255", with_receipt + R"({"target":{"kind":"windows","name":"P"},"width":256}})"},
      {"width negative", with_receipt + R"({"target":{"kind":"windows","name":"P"},"width":-1}})"},
      {"label a number", with_receipt + R"({"target":{"kind":"windows","name":"P"},"width":48,"label":5}})"},
      {"unknown drawer", with_receipt + R"({"target":{"kind":"windows","name":"P"},"width":48,"drawer":"pin3"}})"},
      {"drawer in capitals", with_receipt + R"({"target":{"kind":"windows","name":"P"},"width":48,"drawer":"PIN2"}})"},
      {"unknown target kind", with_receipt + R"({"target":{"kind":"usb","name":"P"},"width":48}})"},
      {"port out of range", with_receipt + R"({"target":{"kind":"network","host":"10.0.0.1","port":65536},"width":48}})"},
  };
  for (const auto& [name, text] : cases) {
    auto parsed = parse_settings_file_text(text);
    EXPECT_FALSE(parsed.ok()) << name;
    if (!parsed.ok()) {
      // A refusal has to carry some text, but the wording is left open here.
      EXPECT_FALSE(parsed.error().empty()) << name;
    }
  }
}

// The host keeps its spaces, since decoding doesn't trim, and a missing drawer reads as none.
// Width has no default, so leaving it out is an error.
TEST(ReceiptPrinterJson, DecodesTheCommandArgumentStrictly) {
  auto decoded = receipt_printer_from_json(Json::parse(R"({"target":{"kind":"network","host":" 10.1.2.3 ","port":9100},"width":32,"label":"Bar"})"));
  ASSERT_TRUE(decoded.ok()) << decoded.error();
  EXPECT_EQ(*decoded, (ReceiptPrinter{NetworkTarget{" 10.1.2.3 ", 9100}, "Bar", 32, DrawerPin::None}));

  auto without_width = receipt_printer_from_json(Json::parse(R"({"target":{"kind":"windows","name":"P"}})"));
  ASSERT_FALSE(without_width.ok());
  // The message must name the missing member, and for a bad value, as below, the value itself.
  EXPECT_NE(without_width.error().find("width"), std::string::npos) << without_width.error();

  auto bad_drawer = receipt_printer_from_json(
      Json::parse(R"({"target":{"kind":"windows","name":"P"},"width":48,"drawer":"left"})"));
  ASSERT_FALSE(bad_drawer.ok());
  EXPECT_NE(bad_drawer.error().find("left"), std::string::npos) << bad_drawer.error();
}

// The limit at decoding is a coarse one: a label of 4096 bytes still passes and is left for later
// tidying, and 4097 is the first length refused.
TEST(ReceiptPrinterJson, RefusesAnAbsurdlyLongLabelButKeepsLongOnesForTidying) {
  // Starts from a record that is valid without a label, so the label's length alone can cause a
  // refusal. Each L is one byte, so the count given is the size in bytes.
  const auto with_label = [](std::size_t bytes) {
    Json object = Json::parse(R"({"target":{"kind":"windows","name":"P"},"width":48})");
    object["label"] = std::string(bytes, 'L');
    return receipt_printer_from_json(object);
  };
  ASSERT_TRUE(with_label(4096).ok());
  const auto absurd = with_label(4097);
  ASSERT_FALSE(absurd.ok());
  EXPECT_EQ(absurd.error(), "invalid length: string of 4097 bytes, expected at most 4096 bytes for `label`");
}

TEST(ReceiptPrinterJson, EncodesMembersInOrder) {
  // The order is the one the settings file uses, target, label, width and drawer, but this form is
  // compact, without line breaks or spaces.
  const Json json = receipt_printer_to_json({InstalledTarget{"P"}, "L", 48, DrawerPin::Pin2});
  EXPECT_EQ(json.dump(), R"({"target":{"kind":"windows","name":"P"},"label":"L","width":48,"drawer":"pin2"})");
}

}  // namespace
}  // namespace orv::core
