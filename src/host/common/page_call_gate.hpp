// The host end of the page's invoke function, whatever the web engine: each
// call is checked against the access list for the window and the page's
// top-level URL, then handed to the command handler with a responder that
// answers the page exactly once.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "core/host/host.hpp"
#include "core/util/json.hpp"
#include "host/common/access_list.hpp"

namespace orv::host {

using CommandHandler = std::function<bool(orv::core::PageCall)>;

// One page call as a host received it.
struct IncomingCall {
  std::string window_label;  // "main"
  std::string page_url;      // the top-level page's URL as the engine reports it
  std::string command;
  std::string args_text;  // JSON text of the argument object (ignored when bytes)
  bool bytes = false;     // the page sent raw bytes instead of an object
};

// Takes the answer to the page: called exactly once per call, from any thread.
using PageAnswerSink = std::function<void(bool ok, const orv::core::Json& value)>;

// Refuses argument text over kMaxCallArgumentBytes (oversized_call_text),
// applies the access list, then hands the call to the handler with a responder
// that answers exactly once. Refusals answer "Command {c} not allowed by ACL" /
// "Command {c} not found"; a handler that throws answers "command {c} failed";
// a responder dropped unanswered answers "the command ended without a reply".
void deliver_page_call(const AccessList& access, const CommandHandler& handler, IncomingCall call,
                       PageAnswerSink answer);

// The most argument text (UTF-8 bytes of its JSON) one page call may carry:
// the strict reader's own limit. The page's invoke function is given the same
// number (call_limit_script) and refuses a larger call before sending it.
inline constexpr std::size_t kMaxCallArgumentBytes = orv::core::kMaxJsonTextBytes;

// The refusal of a call whose argument text is over kMaxCallArgumentBytes:
// "invalid args for command `{command}`: the argument text is over the limit
// of 2097152 bytes". The page's invoke function builds the same text.
std::string oversized_call_text(const std::string& command);

// Whether UTF-16 text (as a web engine hands it over) would be more than
// `limit` bytes as UTF-8, told without converting it: the length alone
// decides most texts, and only one that might fit either way is counted.
// A lone surrogate counts as the three bytes of its replacement character.
bool utf8_size_over(std::u16string_view text, std::size_t limit);

// Puts the call limit into a host's invoke script in place of its marker
// __ORV_CALL_LIMIT__ (the first one; the script holds it once).
std::string call_limit_script(std::string script);

// The text "Command {command} not allowed by ACL" / "... not found".
std::string not_allowed_text(const std::string& command);
std::string not_found_text(const std::string& command);

}  // namespace orv::host
