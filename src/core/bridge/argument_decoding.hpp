// Reading one page call's argument text, and decoding its arguments, each
// from its key in the argument object, with the rejection texts pages receive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/host/host.hpp"
#include "core/printing/target.hpp"
#include "core/settings/local_settings.hpp"
#include "core/util/json.hpp"
#include "core/util/result.hpp"

namespace orv::core {

// Reads a page call's argument text into `call`. Raw bytes mark the call as a
// bytes payload. Otherwise the text goes through the strict JSON reader (size
// and depth limits, no repeated keys, nothing after the value) and must hold
// an object; a text that cannot be read leaves `args` null with the reason in
// `args_error`, which the call is then rejected with.
void read_call_arguments(PageCall& call, std::string_view text, bool bytes_payload);

// Reads arguments of one call in table order; the first failure is the text
// the call is rejected with.
class ArgumentReader {
 public:
  ArgumentReader(const PageCall& call) : call_(call) {}  // NOLINT

  // For commands without arguments: fails only when the argument text could
  // not be read at all.
  Status readable() const;
  // The argument text was refused for its size before anything was read.
  bool too_large() const { return call_.args_too_large; }
  Result<Target> target(std::string_view key) const;
  // A string of at most `max_bytes` bytes.
  Result<std::string> string(std::string_view key, std::size_t max_bytes) const;
  Result<std::uint8_t> u8(std::string_view key) const;
  // Missing and null are alike: not given.
  Result<std::optional<bool>> optional_bool(std::string_view key) const;
  // Missing and null are alike: not given. A given value must be a receipt
  // printer record.
  Result<std::optional<ReceiptPrinter>> optional_receipt(std::string_view key) const;

 private:
  // The value under `key`, or the rejection text when it is missing, the
  // payload came as bytes or the argument text could not be read.
  Result<const Json*> required(std::string_view key) const;
  // nullptr when missing or null.
  Result<const Json*> optional(std::string_view key) const;
  // The rejection text when the arguments cannot be had at all.
  std::optional<std::string> unusable(std::string_view key) const;
  std::string invalid(std::string_view key, std::string_view reason) const;

  const PageCall& call_;
};

}  // namespace orv::core
