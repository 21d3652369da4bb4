#include "core/util/base64.hpp"

#include <array>

namespace orv::core {
namespace {

constexpr std::array<std::int8_t, 256> make_decode_table() {
  std::array<std::int8_t, 256> table{};
  for (auto& entry : table) entry = -1;
  constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < alphabet.size(); ++i) {
    table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
  }
  return table;
}

constexpr auto kDecodeTable = make_decode_table();

}  // namespace

std::optional<Bytes> decode_base64_strict(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  Bytes out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t group = 0; group < text.size(); group += 4) {
    const bool last = group + 4 == text.size();
    int values[4];
    int padding = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text[group + i];
      if (c == '=') {
        // Padding only at the end of the last group, at most two.
        if (!last || i < 2) return std::nullopt;
        ++padding;
        values[i] = 0;
        continue;
      }
      if (padding > 0) return std::nullopt;  // a symbol after "="
      const int value = kDecodeTable[static_cast<unsigned char>(c)];
      if (value < 0) return std::nullopt;
      values[i] = value;
    }
    const std::uint32_t bits = (static_cast<std::uint32_t>(values[0]) << 18) |
                               (static_cast<std::uint32_t>(values[1]) << 12) |
                               (static_cast<std::uint32_t>(values[2]) << 6) |
                               static_cast<std::uint32_t>(values[3]);
    out.push_back(static_cast<std::uint8_t>(bits >> 16));
    if (padding == 2) {
      if ((values[1] & 0x0F) != 0) return std::nullopt;  // unused low bits set
      continue;
    }
    out.push_back(static_cast<std::uint8_t>(bits >> 8));
    if (padding == 1) {
      if ((values[2] & 0x03) != 0) return std::nullopt;
      continue;
    }
    out.push_back(static_cast<std::uint8_t>(bits));
  }
  return out;
}

}  // namespace orv::core
