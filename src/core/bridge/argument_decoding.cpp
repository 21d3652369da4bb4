#include "core/bridge/argument_decoding.hpp"

namespace orv::core {

std::string ArgumentReader::invalid(std::string_view key, std::string_view reason) const {
  return "invalid args `" + std::string(key) + "` for command `" + call_.command +
         "`: " + std::string(reason);
}

Result<const Json*> ArgumentReader::required(std::string_view key) const {
  if (call_.bytes_payload) {
    return fail(invalid(key, "command " + call_.command + " expected a value for key " +
                                 std::string(key) + " but the IPC call used a bytes payload"));
  }
  if (call_.args.is_object()) {
    auto found = call_.args.find(std::string(key));
    if (found != call_.args.end()) return &*found;
  }
  return fail(invalid(key, "command " + call_.command + " missing required key " +
                               std::string(key)));
}

Result<const Json*> ArgumentReader::optional(std::string_view key) const {
  if (call_.bytes_payload) {
    return fail(invalid(key, "command " + call_.command + " expected a value for key " +
                                 std::string(key) + " but the IPC call used a bytes payload"));
  }
  if (!call_.args.is_object()) return static_cast<const Json*>(nullptr);
  auto found = call_.args.find(std::string(key));
  if (found == call_.args.end() || found->is_null()) return static_cast<const Json*>(nullptr);
  return &*found;
}

Result<Target> ArgumentReader::target(std::string_view key) const {
  auto value = required(key);
  if (!value) return fail(std::move(value.error()));
  auto decoded = target_from_json(**value);
  if (!decoded) return fail(invalid(key, decoded.error()));
  return std::move(*decoded);
}

Result<std::string> ArgumentReader::string(std::string_view key) const {
  auto value = required(key);
  if (!value) return fail(std::move(value.error()));
  auto decoded = decode_string(**value, key);
  if (!decoded) return fail(invalid(key, decoded.error()));
  return std::move(*decoded);
}

Result<std::uint8_t> ArgumentReader::u8(std::string_view key) const {
  auto value = required(key);
  if (!value) return fail(std::move(value.error()));
  auto decoded = decode_u8(**value, key);
  if (!decoded) return fail(invalid(key, decoded.error()));
  return *decoded;
}

Result<std::optional<bool>> ArgumentReader::optional_bool(std::string_view key) const {
  auto value = optional(key);
  if (!value) return fail(std::move(value.error()));
  if (*value == nullptr) return std::optional<bool>{};
  auto decoded = decode_bool(**value, key);
  if (!decoded) return fail(invalid(key, decoded.error()));
  return std::optional<bool>{*decoded};
}

Result<std::optional<Json>> ArgumentReader::optional_value(
    std::string_view key, const std::function<Status(const Json&)>& decode) const {
  auto value = optional(key);
  if (!value) return fail(std::move(value.error()));
  if (*value == nullptr) return std::optional<Json>{};
  if (decode) {
    if (auto checked = decode(**value); !checked) return fail(invalid(key, checked.error()));
  }
  return std::optional<Json>{**value};
}

}  // namespace orv::core
