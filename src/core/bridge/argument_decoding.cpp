/*
 * Reads the argument text of a page call and hands out its arguments as typed values.
 * read_call_arguments comes first and leaves in the call either an object or the reason there is
 * none; it reports no failure itself. Each typed getter of ArgumentReader then finds its key
 * through required or optional, which both ask unusable first, and passes the value to a decoder.
 * Failures come back as finished rejection texts.
 */
#include "core/bridge/argument_decoding.hpp"

#include "core/settings/settings_commands.hpp"

namespace orv::core {

void read_call_arguments(PageCall& call, std::string_view text, bool bytes_payload) {
  // All argument fields are set before the first return, so a reused call keeps nothing from an
  // earlier text.
  call.args = nullptr;
  call.args_error.clear();
  call.bytes_payload = bytes_payload;
  call.args_too_large = false;
  if (bytes_payload) return;
  // Only marks the call; a text of exactly kMaxJsonTextBytes is not too large. The reader below
  // still runs and supplies the error text.
  call.args_too_large = text.size() > kMaxJsonTextBytes;
  auto parsed = parse_json_strict(text);
  if (!parsed) {
    call.args_error = "the argument text could not be read: " + parsed.error();
    return;
  }
  if (!parsed->is_object()) {
    const std::string found = parsed->is_null()    ? "null"
                              : parsed->is_array() ? "an array"
                                                   : std::string("a ") + parsed->type_name();
    call.args_error = "the arguments must be a JSON object, not " + found;
    return;
  }
  call.args = std::move(*parsed);
}

std::string ArgumentReader::invalid(std::string_view key, std::string_view reason) const {
  return "invalid args `" + std::string(key) + "` for command `" + call_.command +
         "`: " + std::string(reason);
}

std::optional<std::string> ArgumentReader::unusable(std::string_view key) const {
  // Tested first because a bytes payload leaves args_error empty and would otherwise look like a
  // missing key.
  if (call_.bytes_payload) {
    return invalid(key, "command " + call_.command + " expected a value for key " +
                            std::string(key) + " but the IPC call used a bytes payload");
  }
  if (!call_.args_error.empty()) return invalid(key, call_.args_error);
  return std::nullopt;
}

Status ArgumentReader::readable() const {
  // A bytes payload passes here, as a command without arguments has nothing to read from it.
  if (call_.bytes_payload || call_.args_error.empty()) return success();
  return fail("invalid args for command `" + call_.command + "`: " + call_.args_error);
}

// The pointer given back points into the call's args, so the call must stay alive and unchanged
// while it is used. A JSON null counts as present and goes on to the decoder, unlike in optional.
Result<const Json*> ArgumentReader::required(std::string_view key) const {
  if (auto refused = unusable(key)) return fail(std::move(*refused));
  if (call_.args.is_object()) {
    auto found = call_.args.find(std::string(key));
    if (found != call_.args.end()) return &*found;
  }
  return fail(invalid(key, "command " + call_.command + " missing required key " +
                               std::string(key)));
}

Result<const Json*> ArgumentReader::optional(std::string_view key) const {
  if (auto refused = unusable(key)) return fail(std::move(*refused));
  // A null pointer is a success that means not given; failure is kept for arguments that cannot be
  // read.
  if (!call_.args.is_object()) return static_cast<const Json*>(nullptr);
  auto found = call_.args.find(std::string(key));
  if (found == call_.args.end() || found->is_null()) return static_cast<const Json*>(nullptr);
  return &*found;
}

Result<Target> ArgumentReader::target(std::string_view key) const {
  auto value = required(key);
  // The lookup error is already a full rejection text and is passed on as it is; only the
  // decoder's reason below still needs the key and command added.
  if (!value) return fail(std::move(value.error()));
  auto decoded = target_from_json(**value);
  if (!decoded) return fail(invalid(key, decoded.error()));
  return std::move(*decoded);
}

Result<std::string> ArgumentReader::string(std::string_view key, std::size_t max_bytes) const {
  auto value = required(key);
  if (!value) return fail(std::move(value.error()));
  auto decoded = decode_string(**value, key, max_bytes);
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

// Callers must test for presence before the value: a missing key gives an empty optional, while
// false gives an optional that holds false.
Result<std::optional<bool>> ArgumentReader::optional_bool(std::string_view key) const {
  auto value = optional(key);
  if (!value) return fail(std::move(value.error()));
  if (*value == nullptr) return std::optional<bool>{};
  auto decoded = decode_bool(**value, key);
  if (!decoded) return fail(invalid(key, decoded.error()));
  return std::optional<bool>{*decoded};
}

Result<std::optional<ReceiptPrinter>> ArgumentReader::optional_receipt(std::string_view key) const {
  auto value = optional(key);
  if (!value) return fail(std::move(value.error()));
  // An absent value goes to the decoder too, as an empty optional, instead of returning early as
  // optional_bool does.
  auto decoded = receipt_argument_from_json(*value ? std::optional<Json>(**value) : std::nullopt);
  if (!decoded) return fail(invalid(key, decoded.error()));
  return decoded;
}

}  // namespace orv::core
