// Strict JSON parsing, the two writers and the typed decode helpers.
#include "core/util/json.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace orv::core {
namespace {

TEST(ParseJsonStrict, KeepsMembersInTheirOrder) {
  const Result<Json> parsed = parse_json_strict(R"( {"b": 1, "a": [true, null, "x"], "c": {}} )");
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_EQ(to_json_compact(*parsed), R"({"b":1,"a":[true,null,"x"],"c":{}})");
}

TEST(ParseJsonStrict, AcceptsWhiteSpaceAroundTheValueAndEqualKeysInSeparateObjects) {
  for (const char* text : {"\n\t {} \r\n", "[{\"a\":1},{\"a\":2}]", "{\"a\":{\"a\":{\"a\":1}}}",
                           "\"just a string\"", "42"}) {
    const Result<Json> parsed = parse_json_strict(text);
    EXPECT_TRUE(parsed.ok()) << text << ": " << parsed.error();
  }
}

struct ParseFailure {
  std::string text;
  std::string error;
};

void PrintTo(const ParseFailure& c, std::ostream* out) { *out << c.text; }

class ParseJsonStrictRefuses : public ::testing::TestWithParam<ParseFailure> {};

TEST_P(ParseJsonStrictRefuses, WithADescriptionAndPlace) {
  const Result<Json> parsed = parse_json_strict(GetParam().text);
  ASSERT_FALSE(parsed.ok()) << GetParam().text;
  EXPECT_EQ(parsed.error(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseJsonStrictRefuses,
    ::testing::Values(
        ParseFailure{R"({"kind":"a","kind":"b"})", "duplicate field `kind` at line 1 column 18"},
        ParseFailure{R"({"a":{"x":1,"x":2}})", "duplicate field `x` at line 1 column 15"},
        ParseFailure{"{\n  \"version\": 1,\n  \"version\": 1\n}",
                     "duplicate field `version` at line 3 column 11"},
        ParseFailure{R"([{"t":{"k":1}},{"t":{"k":1,"k":2}}])",
                     "duplicate field `k` at line 1 column 30"},
        ParseFailure{"{\"a\\n\":1,\"a\\n\":2}", "duplicate field `a\\n` at line 1 column 14"},
        ParseFailure{"{} x", "trailing characters at line 1 column 4"},
        ParseFailure{"{\"a\":1}{\"b\":2}", "trailing characters at line 1 column 8"},
        ParseFailure{"{}\n\n  }", "trailing characters at line 3 column 3"},
        ParseFailure{"1 2", "trailing characters at line 1 column 3"},
        ParseFailure{"[1e400]", "number overflow parsing '1e400' at line 1 column 6"},
        ParseFailure{"tru", "syntax error while parsing value - invalid literal; "
                            "last read: 'tru' at line 1 column 4"},
        ParseFailure{std::string("{}\0{\"a\":1}", 10), "trailing characters at line 1 column 3"},
        ParseFailure{std::string("{\"a\":1}\n\0", 9), "trailing characters at line 2 column 1"}));

TEST(ParseJsonStrict, RefusesMalformedTextWithThePlace) {
  for (const std::string text : {"", "{", "{\"a\":}", "[1,]", "{'a':1}", "tru", "\"\xFF\"",
                                 "\"\\ud800\"", "{\"a\" 1}", "01"}) {
    const Result<Json> parsed = parse_json_strict(text);
    ASSERT_FALSE(parsed.ok()) << text;
    EXPECT_NE(parsed.error().find(" at line 1 column "), std::string::npos) << parsed.error();
    EXPECT_EQ(parsed.error().find("json.exception"), std::string::npos) << parsed.error();
  }
}

TEST(ParseJsonStrict, LimitsNestingTo128Levels) {
  const std::string deepest_allowed = std::string(128, '[') + std::string(128, ']');
  EXPECT_TRUE(parse_json_strict(deepest_allowed).ok());

  const std::string too_deep = std::string(129, '[') + std::string(129, ']');
  const Result<Json> parsed = parse_json_strict(too_deep);
  ASSERT_FALSE(parsed.ok());
  EXPECT_EQ(parsed.error(), "nesting deeper than 128 arrays or objects at line 1 column 129");

  const std::string very_deep(100000, '[');
  EXPECT_FALSE(parse_json_strict(very_deep).ok());
}

TEST(ParseJsonStrict, ReadsTextsUpToTheSizeLimitAndRefusesLongerOnesUnread) {
  const std::string largest = "\"" + std::string(kMaxJsonTextBytes - 2, 'a') + "\"";
  EXPECT_TRUE(parse_json_strict(largest).ok());

  // One byte more is refused, even though it would be valid JSON.
  const Result<Json> parsed = parse_json_strict(largest + " ");
  ASSERT_FALSE(parsed.ok());
  EXPECT_EQ(parsed.error(), "the JSON text is too large: 2097153 bytes, at most 2097152 are read");
}

TEST(ParseJsonStrict, ErrorsQuoteAtMostAShortPieceOfTheInput) {
  // Each error would otherwise quote the long token or key in full.
  const std::string long_text(500000, 'x');
  for (const std::string& text :
       {"\"" + long_text + "\x01\"", "1" + std::string(400000, '0') + "e999",
        "{\"" + long_text + "\":1,\"" + long_text + "\":2}", "[\"" + long_text}) {
    const Result<Json> parsed = parse_json_strict(text);
    ASSERT_FALSE(parsed.ok());
    EXPECT_LT(parsed.error().size(), 300u) << parsed.error().substr(0, 400);
    EXPECT_NE(parsed.error().find(" at line 1 column "), std::string::npos) << parsed.error();
  }
}

TEST(DecodeString, RefusesTextsOverTheGivenLength) {
  EXPECT_EQ(*decode_string(Json("abcd"), "name", 4), "abcd");
  const Result<std::string> long_text = decode_string(Json("abcde"), "name", 4);
  ASSERT_FALSE(long_text.ok());
  EXPECT_EQ(long_text.error(), "invalid length: string of 5 bytes, expected at most 4 bytes for `name`");
  // A wrong type is still a wrong type.
  EXPECT_EQ(decode_string(Json(5), "name", 4).error(), "invalid type: integer `5`, expected a string for `name`");
}

Json sample_settings() {
  Json target = Json::object();
  target["kind"] = "network";
  target["host"] = "192.168.1.50";
  target["port"] = 9100;
  Json receipt = Json::object();
  receipt["target"] = target;
  receipt["label"] = "Küche \"Bar\"";
  receipt["width"] = 48;
  receipt["drawer"] = "none";
  Json settings = Json::object();
  settings["version"] = 1;
  settings["receipt"] = receipt;
  settings["autostart"] = true;
  settings["printers"] = Json::array();
  return settings;
}

TEST(ToJsonPretty, IndentsByTwoSpacesWithoutAFinalNewline) {
  EXPECT_EQ(to_json_pretty(sample_settings()),
            "{\n"
            "  \"version\": 1,\n"
            "  \"receipt\": {\n"
            "    \"target\": {\n"
            "      \"kind\": \"network\",\n"
            "      \"host\": \"192.168.1.50\",\n"
            "      \"port\": 9100\n"
            "    },\n"
            "    \"label\": \"Küche \\\"Bar\\\"\",\n"
            "    \"width\": 48,\n"
            "    \"drawer\": \"none\"\n"
            "  },\n"
            "  \"autostart\": true,\n"
            "  \"printers\": []\n"
            "}");
}

TEST(ToJsonCompact, WritesNoSpacesAndKeepsUtf8) {
  EXPECT_EQ(to_json_compact(sample_settings()),
            R"({"version":1,"receipt":{"target":{"kind":"network","host":"192.168.1.50",)"
            R"("port":9100},"label":"Küche \"Bar\"","width":48,"drawer":"none"},)"
            R"("autostart":true,"printers":[]})");
}

TEST(ToJsonCompact, EscapesWhatJsonRequires) {
  Json value = Json::object();
  value["text"] = std::string("a\\b\n\t\x01/名", 10);
  value["none"] = nullptr;
  EXPECT_EQ(to_json_compact(value), R"({"text":"a\\b\n\t\u0001/名","none":null})");
}

TEST(JsonWriters, ReplaceBytesThatAreNotUtf8InsteadOfThrowing) {
  const Json value = std::string("ok\xFF");
  EXPECT_EQ(to_json_compact(value), "\"ok\xEF\xBF\xBD\"");
  EXPECT_EQ(to_json_pretty(value), "\"ok\xEF\xBF\xBD\"");
}

TEST(JsonWriters, PrettyTextParsesBackToTheSameValue) {
  const Result<Json> parsed = parse_json_strict(to_json_pretty(sample_settings()));
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_EQ(*parsed, sample_settings());
}

// One decode helper applied to one JSON text, with what it should give: the
// decoded value written back as JSON, or the error text.
struct DecodeCase {
  std::string name;
  std::function<Result<Json>(const Json&)> decode;
  std::string input;
  std::string expected_value;  // empty when an error is expected
  std::string expected_error;
};

template <typename T>
std::function<Result<Json>(const Json&)> as_json(Result<T> (*decode)(const Json&, std::string_view),
                                                 std::string what) {
  return [decode, what](const Json& value) -> Result<Json> {
    Result<T> decoded = decode(value, what);
    if (!decoded.ok()) {
      return fail(decoded.error());
    }
    return Json(*decoded);
  };
}

const auto u8 = as_json<std::uint8_t>(&decode_u8, "");
const auto u8_width = as_json<std::uint8_t>(&decode_u8, "width");
const auto u16 = as_json<std::uint16_t>(&decode_u16, "");
const auto u32 = as_json<std::uint32_t>(&decode_u32, "");
const auto text = as_json<std::string>(&decode_string, "");
const auto text_name = as_json<std::string>(&decode_string, "name");
const auto flag = as_json<bool>(&decode_bool, "");

class DecodeHelpers : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeHelpers, DecodeOrDescribeTheProblem) {
  const DecodeCase& c = GetParam();
  const Result<Json> input = parse_json_strict(c.input);
  ASSERT_TRUE(input.ok()) << input.error();
  const Result<Json> decoded = c.decode(*input);
  if (c.expected_error.empty()) {
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(to_json_compact(*decoded), c.expected_value);
  } else {
    ASSERT_FALSE(decoded.ok()) << to_json_compact(*decoded);
    EXPECT_EQ(decoded.error(), c.expected_error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeHelpers,
    ::testing::Values(
        DecodeCase{"u8_zero", u8, "0", "0", ""}, DecodeCase{"u8_max", u8, "255", "255", ""},
        DecodeCase{"u8_above", u8, "300", "", "invalid value: integer `300`, expected u8"},
        DecodeCase{"u8_negative", u8, "-1", "", "invalid value: integer `-1`, expected u8"},
        DecodeCase{"u8_fraction", u8, "4.5", "",
                   "invalid type: floating point `4.5`, expected u8"},
        DecodeCase{"u8_whole_float", u8, "4.0", "",
                   "invalid type: floating point `4.0`, expected u8"},
        DecodeCase{"u8_exponent", u8, "1e2", "",
                   "invalid type: floating point `100.0`, expected u8"},
        DecodeCase{"u8_string", u8, R"("x")", "", R"(invalid type: string "x", expected u8)"},
        DecodeCase{"u8_bool", u8, "true", "", "invalid type: boolean `true`, expected u8"},
        DecodeCase{"u8_null", u8, "null", "", "invalid type: null, expected u8"},
        DecodeCase{"u8_object", u8, "{}", "", "invalid type: map, expected u8"},
        DecodeCase{"u8_array", u8, "[1]", "", "invalid type: sequence, expected u8"},
        DecodeCase{"u8_named", u8_width, R"("48")", "",
                   R"(invalid type: string "48", expected u8 for `width`)"},
        DecodeCase{"u16_max", u16, "65535", "65535", ""},
        DecodeCase{"u16_above", u16, "65536", "", "invalid value: integer `65536`, expected u16"},
        DecodeCase{"u32_max", u32, "4294967295", "4294967295", ""},
        DecodeCase{"u32_above", u32, "4294967296", "",
                   "invalid value: integer `4294967296`, expected u32"},
        DecodeCase{"u32_huge", u32, "18446744073709551616", "",
                   "invalid type: floating point `1.8446744073709552e+19`, expected u32"},
        DecodeCase{"string", text, R"(" Bar ")", R"(" Bar ")", ""},
        DecodeCase{"string_number", text, "5", "", "invalid type: integer `5`, expected a string"},
        DecodeCase{"string_null_named", text_name, "null", "",
                   "invalid type: null, expected a string for `name`"},
        DecodeCase{"bool", flag, "false", "false", ""},
        DecodeCase{"bool_string", flag, R"("a\"b\n")", "",
                   R"(invalid type: string "a\"b\n", expected a boolean)"},
        DecodeCase{"bool_number", flag, "1", "", "invalid type: integer `1`, expected a boolean"}),
    [](const ::testing::TestParamInfo<DecodeCase>& param_info) { return param_info.param.name; });

// Values built in code hold signed integers where parsed ones hold unsigned;
// both must decode alike.
TEST(DecodeUnsigned, AcceptsSignedStorageInRange) {
  const Result<std::uint8_t> small = decode_u8(Json(std::int64_t{48}), "width");
  ASSERT_TRUE(small.ok()) << small.error();
  EXPECT_EQ(*small, 48);
  const Result<std::uint8_t> negative_zero = decode_u8(*parse_json_strict("-0"), "");
  ASSERT_TRUE(negative_zero.ok()) << negative_zero.error();
  EXPECT_EQ(*negative_zero, 0);
  const Result<std::uint16_t> port = decode_u16(Json(9100), "port");
  ASSERT_TRUE(port.ok()) << port.error();
  EXPECT_EQ(*port, 9100);

  const Result<std::uint8_t> too_big = decode_u8(Json(std::int64_t{256}), "");
  ASSERT_FALSE(too_big.ok());
  EXPECT_EQ(too_big.error(), "invalid value: integer `256`, expected u8");
  const Result<std::uint32_t> negative = decode_u32(Json(std::int64_t{-5}), "");
  ASSERT_FALSE(negative.ok());
  EXPECT_EQ(negative.error(), "invalid value: integer `-5`, expected u32");
}

TEST(RequireMember, FindsTheMemberOrNamesTheMissingOne) {
  const Json object = *parse_json_strict(R"({"kind":"windows","name":null})");
  const Result<const Json*> kind = require_member(object, "kind");
  ASSERT_TRUE(kind.ok()) << kind.error();
  EXPECT_EQ(**kind, "windows");

  const Result<const Json*> name = require_member(object, "name");
  ASSERT_TRUE(name.ok()) << name.error();
  EXPECT_TRUE((*name)->is_null());

  const Result<const Json*> port = require_member(object, "port");
  ASSERT_FALSE(port.ok());
  EXPECT_EQ(port.error(), "missing field `port`");

  const Result<const Json*> not_object = require_member(Json::array(), "kind");
  ASSERT_FALSE(not_object.ok());
  EXPECT_EQ(not_object.error(), "invalid type: sequence, expected an object");
}

TEST(FindMember, ReturnsNothingForAMissingMemberOrANonObject) {
  const Json object = *parse_json_strict(R"({"receipt":null,"autostart":false})");
  ASSERT_NE(find_member(object, "receipt"), nullptr);
  EXPECT_TRUE(find_member(object, "receipt")->is_null());
  ASSERT_NE(find_member(object, "autostart"), nullptr);
  EXPECT_EQ(*find_member(object, "autostart"), false);
  EXPECT_EQ(find_member(object, "Autostart"), nullptr);
  EXPECT_EQ(find_member(Json("receipt"), "receipt"), nullptr);
}

TEST(ExpectObject, RefusesOtherValuesNamingTheRecordExpected) {
  EXPECT_TRUE(expect_object(Json::object(), "struct Target").ok());
  const Status refused = expect_object(Json("windows"), "struct Target");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), R"(invalid type: string "windows", expected struct Target)");
  const Status unnamed = expect_object(Json::array(), "");
  ASSERT_FALSE(unnamed.ok());
  EXPECT_EQ(unnamed.error(), "invalid type: sequence, expected an object");
}

struct EnumCase {
  std::string input;
  std::size_t index;
  std::string error;
};

void PrintTo(const EnumCase& c, std::ostream* out) { *out << c.input; }

class DecodeEnum : public ::testing::TestWithParam<EnumCase> {};

TEST_P(DecodeEnum, MatchesNamesExactly) {
  const Json value = *parse_json_strict(GetParam().input);
  const Result<std::size_t> decoded = decode_enum(value, "", {"windows", "network"});
  if (GetParam().error.empty()) {
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(*decoded, GetParam().index);
  } else {
    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ(decoded.error(), GetParam().error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeEnum,
    ::testing::Values(
        EnumCase{R"("windows")", 0, ""}, EnumCase{R"("network")", 1, ""},
        EnumCase{R"("Windows")", 0, "unknown variant `Windows`, expected one of `windows`, `network`"},
        EnumCase{R"("usb\nx")", 0, "unknown variant `usb\\nx`, expected one of `windows`, `network`"},
        EnumCase{"3", 0, "invalid type: integer `3`, expected one of `windows`, `network`"},
        EnumCase{"null", 0, "invalid type: null, expected one of `windows`, `network`"}));

TEST(DecodeEnum, NamesTheMemberWhenAsked) {
  const Result<std::size_t> decoded = decode_enum(Json("pin9"), "drawer", {"none", "pin2", "pin5"});
  ASSERT_FALSE(decoded.ok());
  EXPECT_EQ(decoded.error(),
            "unknown variant `pin9`, expected one of `none`, `pin2`, `pin5` for `drawer`");
}

}  // namespace
}  // namespace orv::core
