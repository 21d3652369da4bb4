/*
 * Turns the JSON text of a page's message into a call for the host, and a call's outcome back into
 * JSON text. Reading stops at the first member that fails, and the result then carries a problem
 * instead of a call. The id ties the two directions together: it is copied unchanged into the
 * answer.
 */
#include "host/webview2/web_message.hpp"

#include <utility>

namespace orv::host {

using orv::core::Json;

namespace {

WebMessage refused(std::string id, std::string problem) {
  WebMessage message;
  message.id = std::move(id);
  message.problem = std::move(problem);
  return message;
}

// The member `key` as a string, or why it is not one.
orv::core::Result<std::string> string_member(const Json& body, std::string_view key) {
  auto member = orv::core::require_member(body, key);
  if (!member.ok()) return orv::core::fail(member.error());
  return orv::core::decode_string(**member, key);
}

}  // namespace

WebMessage read_web_message(std::string_view json_text, const std::string& window_label,
                            const std::string& page_url) {
  auto parsed = orv::core::parse_json_strict(json_text);
  if (!parsed.ok()) return refused("", "the message is not JSON: " + parsed.error());
  const Json& body = *parsed;
  if (!body.is_object()) return refused("", "the message is not an object");
  // Read before the other members, so that a later failure can still be answered: {"id": "t:1",
  // "command": "open"} stops at bytes with id "t:1", a problem and no call.
  auto id = string_member(body, "id");
  if (!id.ok()) return refused("", id.error());
  if (id->empty()) return refused("", "the message has an empty id");

  auto command = string_member(body, "command");
  if (!command.ok()) return refused(*id, command.error());
  auto bytes = orv::core::require_member(body, "bytes");
  if (!bytes.ok()) return refused(*id, bytes.error());
  auto is_bytes = orv::core::decode_bool(**bytes, "bytes");
  if (!is_bytes.ok()) return refused(*id, is_bytes.error());
  auto args = string_member(body, "args");
  if (!args.ok()) return refused(*id, args.error());

  IncomingCall call;
  // Label and address come from the caller; members of the same name in the message are ignored.
  call.window_label = window_label;
  call.page_url = page_url;
  call.command = std::move(*command);
  call.bytes = *is_bytes;
  // With bytes true, args must still be present as a string, but its text is dropped.
  if (!call.bytes) call.args_text = std::move(*args);
  WebMessage message;
  message.id = std::move(*id);
  message.call = std::move(call);
  return message;
}

std::string bad_call_text(const std::string& problem) {
  return "bad page call: " + problem;
}

std::string web_message_answer(const std::string& id, bool ok, const Json& value) {
  Json answer = Json::object();
  answer["id"] = id;
  answer["ok"] = ok;
  answer["value"] = value;
  // Bytes that are not UTF-8 in a value are replaced, never thrown on.
  return orv::core::to_json_compact(answer);
}

}  // namespace orv::host
