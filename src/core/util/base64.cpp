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
  if (text.empty()) return Bytes{};
  // Receipts run to hundreds of kilobytes: every group but the last holds
  // four symbols and no padding ("=" is not in the table), so those are
  // decoded straight into place with one check per group.
  const std::size_t full_groups = text.size() / 4 - 1;
  Bytes out(full_groups * 3);
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  std::uint8_t* to = out.data();
  for (std::size_t group = 0; group < full_groups; ++group, in += 4, to += 3) {
    const std::int32_t a = kDecodeTable[in[0]];
    const std::int32_t b = kDecodeTable[in[1]];
    const std::int32_t c = kDecodeTable[in[2]];
    const std::int32_t d = kDecodeTable[in[3]];
    if ((a | b | c | d) < 0) return std::nullopt;
    const auto bits = static_cast<std::uint32_t>((a << 18) | (b << 12) | (c << 6) | d);
    to[0] = static_cast<std::uint8_t>(bits >> 16);
    to[1] = static_cast<std::uint8_t>(bits >> 8);
    to[2] = static_cast<std::uint8_t>(bits);
  }

  // The last group, which may end in one or two "=".
  int values[4];
  int padding = 0;
  for (int i = 0; i < 4; ++i) {
    const unsigned char c = in[i];
    if (c == '=') {
      if (i < 2) return std::nullopt;  // at most two, at the end
      ++padding;
      values[i] = 0;
      continue;
    }
    if (padding > 0) return std::nullopt;  // a symbol after "="
    const int value = kDecodeTable[c];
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
    return out;
  }
  out.push_back(static_cast<std::uint8_t>(bits >> 8));
  if (padding == 1) {
    if ((values[2] & 0x03) != 0) return std::nullopt;
    return out;
  }
  out.push_back(static_cast<std::uint8_t>(bits));
  return out;
}

}  // namespace orv::core
