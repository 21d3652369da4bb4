// JSON reading and writing on nlohmann json, strict where the program's
// records need it: a duplicate key, text after the value, a wrong type, an
// integer out of range, an unknown enum or tag name and a missing member are
// all failures with a description; unknown members are ignored. Objects keep
// their members in insertion order, so records encode in their fixed order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/util/result.hpp"

namespace orv::core {

using Json = nlohmann::ordered_json;

// Parses one JSON text strictly: duplicate keys in any object and any
// non-white-space text after the value fail. The error is a description such
// as "duplicate field `kind` at line 1 column 20".
Result<Json> parse_json_strict(std::string_view text);

// Compact text (no spaces or line breaks), strings escaped as JSON requires,
// non-ASCII characters written as UTF-8.
std::string to_json_compact(const Json& value);

// Two-space indented text without a final newline.
std::string to_json_pretty(const Json& value);

// Typed member access for record decoders. Each fails with a decoder
// description naming the member and the problem (missing field `x`, invalid
// type: expected a string, integer 300 out of range for u8, ...).
Result<const Json*> require_member(const Json& object, std::string_view key);
Result<std::string> decode_string(const Json& value, std::string_view what);
Result<bool> decode_bool(const Json& value, std::string_view what);
Result<std::uint8_t> decode_u8(const Json& value, std::string_view what);
Result<std::uint16_t> decode_u16(const Json& value, std::string_view what);
Result<std::uint32_t> decode_u32(const Json& value, std::string_view what);
Result<void> expect_object(const Json& value, std::string_view what);

}  // namespace orv::core
