// Base64 as RFC 4648 writes it, read strictly: receipt data from pages and
// the update signatures both come in it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace orv::core {

using Bytes = std::vector<std::uint8_t>;

// Strict RFC 4648 base64 (standard alphabet, padding required, unused bits
// zero, nothing else in the text). nullopt on any decoding error.
std::optional<Bytes> decode_base64_strict(std::string_view text);

}  // namespace orv::core
