// The receipt data of orv_print and the drawer pin of orv_open_drawer, checked
// before any printer is contacted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/printing/print_reply.hpp"
#include "core/util/base64.hpp"
#include "core/util/result.hpp"

namespace orv::core {

inline constexpr std::size_t kMaxPrintBytes = 262'144;
// The base64 length of kMaxPrintBytes: anything longer cannot fit.
inline constexpr std::size_t kMaxPrintBase64Length = 349'528;

// Trimmed, size-checked, strictly decoded, non-empty receipt data.
Result<Bytes, CheckFailure> decode_print_data(std::string_view text);

// Pin 0 is connector 0 (drawer kick pin 2), pin 1 connector 1 (pin 5).
Result<std::uint8_t, PrintReply> check_drawer_pin(std::uint8_t pin);

}  // namespace orv::core
