// JSON reading and writing on nlohmann json, strict where the program's
// records need it: a duplicate key, text after the value, a wrong type, an
// integer out of range, an unknown enum or tag name and a missing member are
// all failures with a description; unknown members are ignored. Objects keep
// their members in insertion order, so records encode in their fixed order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/util/result.hpp"

namespace orv::core {

using Json = nlohmann::ordered_json;

// The limits of parse_json_strict, the one reader of JSON from outside the
// program (page calls, the settings file, the update manifest). The size is
// far above the largest legal page call (a 256 KB print is about 350 KB of
// base64); the depth keeps copying and writing a value off the stack's edge.
inline constexpr std::size_t kMaxJsonTextBytes = 2 * 1024 * 1024;
inline constexpr std::size_t kMaxJsonDepth = 128;

// The most a short text a page sends (a printer name or address, a receipt
// label, a test-page stamp) may hold when decoded: far more than any legal
// one with white space around it, so only absurd texts are refused there and
// the field's own rules judge the rest.
inline constexpr std::size_t kMaxShortTextBytes = 4096;

// Parses one JSON text strictly: duplicate keys in any object and any
// non-white-space text after the value fail, and so does nesting deeper than
// kMaxJsonDepth arrays or objects (refused while reading, before a deeper
// value exists). A text longer than kMaxJsonTextBytes is refused unread. The
// error is a description with the place in the text, such as
// "duplicate field `kind` at line 1 column 20" or
// "trailing characters at line 1 column 5", and is never longer than a few
// hundred bytes whatever the input.
Result<Json> parse_json_strict(std::string_view text);

// Compact text (no spaces or line breaks), strings escaped as JSON requires,
// non-ASCII characters written as UTF-8. Bytes in a string that are not
// UTF-8 are written as U+FFFD (never an exception).
std::string to_json_compact(const Json& value);

// Two-space indented text without a final newline.
std::string to_json_pretty(const Json& value);

// Typed member access for record decoders. Each fails with a decoder
// description of the problem, worded the way JSON decoders commonly put it:
//   missing field `kind`
//   invalid type: string "x", expected u8
//   invalid value: integer `300`, expected u8
//   unknown variant `foo`, expected one of `windows`, `network`
// `what` names the value being decoded (usually the member's key, such as
// "width"); when it is not empty the description ends with " for `what`",
// so a message about a nested record says which member was wrong. Pass an
// empty text where the caller already names the value (a command argument).
// Integers must be whole JSON numbers in range: 4.5, 4.0 and -1 are refused.
// expect_object is the exception: its `what` describes the record expected,
// such as "struct Target" ("invalid type: string \"x\", expected struct
// Target"); an empty text gives "expected an object".
Result<const Json*> require_member(const Json& object, std::string_view key);
Result<std::string> decode_string(const Json& value, std::string_view what);
// A string of at most `max_bytes` bytes (UTF-8); a longer one fails with
// "invalid length: string of 5000 bytes, expected at most 4096 bytes".
Result<std::string> decode_string(const Json& value, std::string_view what,
                                  std::size_t max_bytes);
Result<bool> decode_bool(const Json& value, std::string_view what);
Result<std::uint8_t> decode_u8(const Json& value, std::string_view what);
Result<std::uint16_t> decode_u16(const Json& value, std::string_view what);
Result<std::uint32_t> decode_u32(const Json& value, std::string_view what);
Result<void> expect_object(const Json& value, std::string_view what);

// The member `key` of an object, or nullptr when it is missing or the value
// is not an object. For optional members; a null member is returned as is.
const Json* find_member(const Json& object, std::string_view key);

// A string that must be one of `names` (letter case counts); returns the
// index of the name it matched.
Result<std::size_t> decode_enum(const Json& value, std::string_view what,
                                std::initializer_list<std::string_view> names);

}  // namespace orv::core
