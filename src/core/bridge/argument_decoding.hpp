// Decoding of one page call's arguments, each from its key in the argument
// object, with the rejection texts pages receive.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/host/host.hpp"
#include "core/printing/target.hpp"
#include "core/util/json.hpp"
#include "core/util/result.hpp"

namespace orv::core {

// Reads arguments of one call in table order; the first failure is the text
// the call is rejected with.
class ArgumentReader {
 public:
  ArgumentReader(const PageCall& call) : call_(call) {}  // NOLINT

  Result<Target> target(std::string_view key) const;
  Result<std::string> string(std::string_view key) const;
  Result<std::uint8_t> u8(std::string_view key) const;
  // Missing and null are alike: not given.
  Result<std::optional<bool>> optional_bool(std::string_view key) const;
  // Missing and null are alike: not given. A given value must pass `decode`.
  Result<std::optional<Json>> optional_value(std::string_view key,
                                             const std::function<Status(const Json&)>& decode) const;

 private:
  // The value under `key`, or the rejection text when it is missing or the
  // payload came as bytes.
  Result<const Json*> required(std::string_view key) const;
  // nullptr when missing or null.
  Result<const Json*> optional(std::string_view key) const;
  std::string invalid(std::string_view key, std::string_view reason) const;

  const PageCall& call_;
};

}  // namespace orv::core
