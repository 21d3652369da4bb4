// The host end of the page's invoke function, whatever the web engine: each
// call is checked against the access list for the window and the page's
// top-level URL, then handed to the command handler with a responder that
// answers the page exactly once.
#pragma once

#include <functional>
#include <string>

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

// Applies the access list, then hands the call to the handler with a responder
// that answers exactly once. Refusals answer "Command {c} not allowed by ACL" /
// "Command {c} not found"; a handler that throws answers "command {c} failed";
// a responder dropped unanswered answers "the command ended without a reply".
void deliver_page_call(const AccessList& access, const CommandHandler& handler, IncomingCall call,
                       PageAnswerSink answer);

// The text "Command {command} not allowed by ACL" / "... not found".
std::string not_allowed_text(const std::string& command);
std::string not_found_text(const std::string& command);

}  // namespace orv::host
