// The page call messages of the WebView2 host. The page's invoke function
// posts
//   {"id": "<token>:<n>", "command": "<name>", "args": "<JSON text>", "bytes": false}
// (args "{}" when the call has none; bytes true and args "" for a call whose
// argument is not an object), and the host answers that id with
//   {"id": "<same id>", "ok": true|false, "value": <JSON value>}.
// Portable: the engine's text goes in and out as UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/util/json.hpp"
#include "host/common/page_call_gate.hpp"

namespace orv::host {

// What a web message from the page holds.
struct WebMessage {
  // The call's id; empty when the message has no readable one, which leaves
  // nobody to answer.
  std::string id;
  // The call, when the message is a well-formed one.
  std::optional<IncomingCall> call;
  // Why it is not, for the log and (when there is an id) the rejection.
  std::string problem;
};

// Reads `json_text` (the engine's get_WebMessageAsJson) as a call made in the
// window `window_label` by the page at `page_url`.
WebMessage read_web_message(std::string_view json_text, const std::string& window_label,
                            const std::string& page_url);

// The rejection a malformed call with a readable id gets: "bad page call: {problem}".
std::string bad_call_text(const std::string& problem);

// The answer to call `id`, as the JSON text to post back.
std::string web_message_answer(const std::string& id, bool ok, const orv::core::Json& value);

}  // namespace orv::host
