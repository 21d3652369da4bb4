/*
 * Turns a transfer request into one compact JSON object and back, and a transfer's outcome into an
 * answer line and back. The encoding and decoding halves sit together because they must agree on
 * every key, word and unit: times travel as whole seconds, sizes as byte counts. Decoding stops at
 * the first member that is missing or malformed and returns that error, so a caller never receives
 * a partly filled request. The functions keep no state between calls.
 */
#include "platform/posix/updates/fetch_protocol.hpp"

#include <chrono>
#include <limits>
#include <utility>

#include "core/util/json.hpp"

namespace orv::core {
namespace {

// Accepts only a number the parser stored as unsigned, so -1, 1.5 and "5" are all refused instead
// of being converted. The callers rely on this and check nothing but an upper bound.
Result<std::uint64_t> decode_count(const Json& object, std::string_view key) {
  auto member = require_member(object, key);
  if (!member) return fail(member.error());
  if (!(*member)->is_number_unsigned()) {
    return fail("invalid type for `" + std::string(key) + "`, expected a whole number");
  }
  return (*member)->get<std::uint64_t>();
}

Result<std::chrono::seconds> decode_seconds(const Json& object, std::string_view key) {
  auto count = decode_count(object, key);
  if (!count) return fail(count.error());
  // The bound keeps the later conversion to a signed count from overflowing: 2147483647 passes,
  // 2147483648 is refused.
  if (*count > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
    return fail("invalid value for `" + std::string(key) + "`");
  }
  return std::chrono::seconds(static_cast<std::chrono::seconds::rep>(*count));
}

Result<std::string> decode_text(const Json& object, std::string_view key) {
  auto member = require_member(object, key);
  if (!member) return fail(member.error());
  return decode_string(**member, key);
}

}  // namespace

// Writes all members for both kinds, because the decoder requires each of them: a Get still
// carries its `path`, normally empty.
std::string encode_fetch_request(const FetchRequest& request) {
  Json headers = Json::array();
  // Each header becomes a two-element list, not an object member, which keeps the order and lets a
  // name occur twice.
  for (const auto& [name, value] : request.headers) headers.push_back(Json::array({name, value}));
  const HttpLimits& l = request.limits;
  Json limits = {{"connect_s", l.connect_timeout.count()},
                 {"stall_s", l.stall_time.count()},
                 {"stall_bytes_per_s", l.stall_bytes_per_second},
                 {"get_s", l.get_time_limit.count()},
                 {"download_s", l.download_time_limit.count()}};
  Json text = {{"kind", request.kind == FetchRequest::Kind::Get ? "get" : "download"},
               {"url", request.url},
               {"headers", std::move(headers)},
               {"max_bytes", request.max_bytes},
               {"path", request.path},
               {"limits", std::move(limits)}};
  return to_json_compact(text);
}

Result<FetchRequest> decode_fetch_request(std::string_view text) {
  // The length is checked before parsing, so an oversized text costs no parsing work; exactly
  // 65536 bytes still pass.
  if (text.size() > kMaxFetchRequestBytes) return fail(std::string("the request is too long"));
  auto parsed = parse_json_strict(text);
  if (!parsed) return fail(parsed.error());
  const Json& json = *parsed;
  if (auto object = expect_object(json, "struct FetchRequest"); !object)
    return fail(object.error());
  FetchRequest request;
  auto kind_member = require_member(json, "kind");
  if (!kind_member) return fail(kind_member.error());
  // The result is the position in this list, so "get" gives 0 and "download" gives 1. Reordering
  // the words would swap the kinds below.
  auto kind = decode_enum(**kind_member, "kind", {"get", "download"});
  if (!kind) return fail(kind.error());
  request.kind = *kind == 0 ? FetchRequest::Kind::Get : FetchRequest::Kind::Download;
  auto url = decode_text(json, "url");
  if (!url) return fail(url.error());
  request.url = std::move(*url);
  auto path = decode_text(json, "path");
  if (!path) return fail(path.error());
  request.path = std::move(*path);
  auto max_bytes = decode_count(json, "max_bytes");
  if (!max_bytes) return fail(max_bytes.error());
  request.max_bytes = *max_bytes;

  auto headers = require_member(json, "headers");
  if (!headers) return fail(headers.error());
  if (!(*headers)->is_array())
    return fail(std::string("invalid type for `headers`, expected a list"));
  for (const Json& pair : **headers) {
    // The size is tested before the elements are read: `["Accept"]` fails here and never reaches
    // `pair[1]`.
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
      return fail(std::string("invalid header, expected a name and a value"));
    }
    request.headers.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
  }

  auto limits = require_member(json, "limits");
  if (!limits) return fail(limits.error());
  if (auto object = expect_object(**limits, "struct HttpLimits"); !object)
    return fail(object.error());
  HttpLimits& l = request.limits;
  // The four time limits share a type, so one loop fills them through pointers into `request`. The
  // stall rate is a plain number and is read separately below.
  for (auto [key, field] : {std::pair{"connect_s", &l.connect_timeout},
                            {"stall_s", &l.stall_time},
                            {"get_s", &l.get_time_limit},
                            {"download_s", &l.download_time_limit}}) {
    auto seconds = decode_seconds(**limits, key);
    if (!seconds) return fail(seconds.error());
    *field = *seconds;
  }
  auto rate = decode_count(**limits, "stall_bytes_per_s");
  if (!rate) return fail(rate.error());
  // The same bound as for the times makes the value fit a `long` even where that type has 32 bits.
  if (*rate > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
    return fail(std::string("invalid value for `stall_bytes_per_s`"));
  }
  l.stall_bytes_per_second = static_cast<long>(*rate);
  return request;
}

// A failure carries only `error`, without a byte count. The newline marks where the JSON ends:
// compact output has none of its own, since one inside a string is escaped. A five-byte body thus
// follows `{"status":200,"body_bytes":5}` and a newline.
std::string encode_fetch_answer(const Result<long>& status, std::uint64_t body_bytes) {
  Json answer = status ? Json{{"status", *status}, {"body_bytes", body_bytes}}
                       : Json{{"error", status.error()}};
  return to_json_compact(answer) + "\n";
}

// Splits the output at its first newline, so a body may itself contain newlines or any other
// bytes.
Result<FetchAnswer> decode_fetch_answer(std::string_view output) {
  const auto end = output.find('\n');
  if (end == std::string_view::npos) {
    return fail(std::string("the download helper ended without an answer"));
  }
  auto parsed = parse_json_strict(output.substr(0, end));
  if (!parsed || !parsed->is_object()) {
    return fail(std::string("the download helper's answer could not be read"));
  }
  const Json& head = *parsed;
  // Looked at before the status, because a failure answer has neither a status nor a byte count
  // and would otherwise be reported as unreadable.
  if (const Json* error = find_member(head, "error"); error != nullptr && error->is_string()) {
    return fail(error->get<std::string>());
  }
  const Json* status = find_member(head, "status");
  auto body_bytes = decode_count(head, "body_bytes");
  if (status == nullptr || !status->is_number_integer() || !body_bytes) {
    return fail(std::string("the download helper's answer could not be read"));
  }
  const std::string_view body = output.substr(end + 1);
  // The count exposes a helper that died midway: with `body_bytes` 5 and only "hell" received, the
  // text says 4 of 5 bytes. Extra bytes are refused below, so a returned body has exactly the
  // announced length.
  if (body.size() < *body_bytes) {
    return fail("the download helper's answer was cut short: " + std::to_string(body.size()) +
                " of " + std::to_string(*body_bytes) + " bytes");
  }
  if (body.size() > *body_bytes) {
    return fail("the download helper's answer held " + std::to_string(body.size()) +
                " bytes, not the " + std::to_string(*body_bytes) + " it gave");
  }
  return FetchAnswer{status->get<long>(), std::string(body)};
}

}  // namespace orv::core
