/*
 * Turns base64 text into bounded, non-empty print bytes and limits the drawer pin to 0 or 1.
 */
#include "core/printing/print_data.hpp"

#include <string>

#include "core/util/base64.hpp"
#include "core/util/text.hpp"

namespace orv::core {

Result<Bytes, CheckFailure> decode_print_data(std::string_view text) {
  const std::string trimmed = trim_white_space(text);
  if (trimmed.size() > kMaxPrintBase64Length) return fail(CheckFailure::TooLarge);
  auto bytes = decode_base64_strict(trimmed);
  if (!bytes || bytes->empty()) return fail(CheckFailure::BadData);
  // Still needed after the length check: 349,528 characters are 87,382 groups of four, which can
  // hold 262,146 bytes, two over the limit.
  if (bytes->size() > kMaxPrintBytes) return fail(CheckFailure::TooLarge);
  return std::move(*bytes);
}

Result<std::uint8_t, PrintReply> check_drawer_pin(std::uint8_t pin) {
  if (pin == 0 || pin == 1) return pin;
  return fail(reply_failure("bad_data", kBadPinText));
}

}  // namespace orv::core
