// The program's side of page calls: the fixed table of fifteen commands, the
// decoding of their arguments in table order, the caller check that every
// command runs, and the reply shape (resolve with JSON, reject with a JSON
// string).
//
// The bridge owns no command behaviour except the five print commands; the
// application hands it the other commands' behaviour as a CommandHandlers
// record when it wires the host. A command whose handler was not wired is
// rejected with a clear text instead of doing nothing.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/host/host.hpp"
#include "core/printing/print_locks.hpp"
#include "core/printing/target.hpp"
#include "core/url/reference_urls.hpp"
#include "core/util/json.hpp"
#include "core/util/result.hpp"

namespace orv::core {

// What a command may use besides its decoded arguments. Copyable, so task
// commands can carry it onto the async runtime; the pointees live as long as
// the program.
struct CommandContext {
  Host* host = nullptr;
  WebViewRef webview;
  PrintLocks* print_locks = nullptr;
};

// A command's outcome: a JSON value to resolve with (null when it has nothing
// to return) or an error text to reject with.
using CommandResult = Result<Json>;
// Called exactly once by a task command when it ends.
using CommandReply = std::function<void(CommandResult)>;

using InlineHandler = std::function<CommandResult(const CommandContext&)>;
using TaskHandler = std::function<void(const CommandContext&, CommandReply)>;

// One member per command. Inline handlers run on the thread that delivered the
// call and return their outcome; task handlers run on the async runtime and
// reply through the CommandReply they are given (possibly later, from another
// thread).
struct CommandHandlers {
  // inline
  InlineHandler alive;
  InlineHandler info;
  std::function<CommandResult(std::optional<bool> enabled, const CommandContext&)> autostart;
  InlineHandler get_settings;
  // `receipt` is the argument's JSON value (an object), or nullopt when the key
  // is missing or null.
  std::function<CommandResult(std::optional<Json> receipt, const CommandContext&)>
      save_receipt_printer;
  // Decodes a non-null `receipt` argument strictly, before the caller check;
  // its error text becomes the reason of the "invalid args" rejection.
  std::function<Status(const Json& receipt)> decode_receipt_printer;
  InlineHandler reload;
  InlineHandler repair;
  InlineHandler exit;

  // task
  TaskHandler list_printers;
  std::function<void(const Target& target, const std::string& data_b64, const CommandContext&,
                     CommandReply)>
      print;
  std::function<void(const Target& target, std::uint8_t pin, const CommandContext&,
                     CommandReply)>
      open_drawer;
  std::function<void(const Target& target, const CommandContext&, CommandReply)> status;
  std::function<void(const Target& target, std::uint8_t width, const std::string& stamp,
                     const CommandContext&, CommandReply)>
      test_print;
  TaskHandler update_check;
  TaskHandler update_install;
};

// Fills in the five print commands (orv_print, orv_open_drawer, orv_status,
// orv_test_print, orv_list_printers) with the printing behaviour.
void add_print_handlers(CommandHandlers& handlers);

// Everything dispatch_command needs, given once at wiring time.
struct Bridge {
  Host& host;
  CommandHandlers handlers;
  PrintLocks& print_locks;
  // The pages allowed to call: the start page's origin and the site's.
  ReferenceUrls urls;
};

// The fifteen command names, in table order.
const std::array<std::string_view, 15>& command_names();

// Handles one page call. For one of the fifteen names it takes over the
// responder and returns true (inline commands have replied by then, task
// commands reply later); for any other name it returns false and leaves the
// responder untouched.
bool dispatch_command(const Bridge& bridge, PageCall call);

// Succeeds when the page the web view shows now is on the local origin or the
// site origin; otherwise logs "refused a bridge call from {url}" and fails
// with "This page can't use the till bridge". A URL the host cannot give or
// that does not parse fails with the host's or the parser's text.
Status check_caller(Host& host, const WebViewRef& webview, const ReferenceUrls& urls);

inline constexpr std::string_view kRefusedCallerText = "This page can't use the till bridge";

}  // namespace orv::core
