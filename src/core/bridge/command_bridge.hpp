// The program's side of page calls: one path from a page call to its answer
// for every command of the command table. Each call has its arguments read
// first (a failure rejects it at once), then the caller check, then the work
// the program bound to the command, inline or on the blocking pool as the
// table says; the reply resolves with JSON or rejects with a JSON string.
// Work that runs on the blocking pool carries what it needs with it, so it
// may outlive the call's Bridge.
//
// The bridge binds the five print commands itself (bind_print_commands); the
// application binds the others. A command with no work bound is rejected with
// a clear text instead of doing nothing.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "core/bridge/command_table.hpp"
#include "core/host/host.hpp"
#include "core/printing/installed_printers.hpp"
#include "core/printing/print_locks.hpp"
#include "core/url/reference_urls.hpp"
#include "core/util/json.hpp"
#include "core/util/result.hpp"

namespace orv::core {

// What a command may use besides its decoded arguments. Copyable, so blocking
// commands can carry it onto the blocking pool; the pointees live as long as
// the program.
struct CommandContext {
  Host* host = nullptr;
  WebViewRef webview;
  PrintLocks* print_locks = nullptr;
  // The installed printers the host made; null: none (every operation on
  // one is Unsupported).
  InstalledPrinters* printers = nullptr;
  // Where the work runs now: Blocking work is on a blocking pool thread
  // already and does its blocking there instead of starting another job.
  Runs runs = Runs::Inline;
};

// A command's outcome: a JSON value to resolve with (null when it has nothing
// to return) or an error text to reject with.
using CommandResult = Result<Json>;
// Answers the call. The first answer counts and later ones are ignored; a
// call whose every copy of its reply is gone unanswered is rejected.
using CommandReply = std::function<void(CommandResult)>;

// What a command does with its decoded arguments. It answers through the
// reply it is given: an inline command before it returns, a blocking or
// queued command possibly later and from another thread.
using CommandWork =
    std::function<void(const CommandArguments&, const CommandContext&, CommandReply)>;
// Work that answers by returning its outcome.
using ReturningWork = std::function<CommandResult(const CommandArguments&, const CommandContext&)>;
CommandWork returning(ReturningWork work);

// The work bound to each command of the table; unbound to begin with.
class CommandBindings {
 public:
  void bind(Command command, CommandWork work);
  // Empty when nothing was bound to `command`.
  const CommandWork& work(Command command) const;

 private:
  std::array<CommandWork, kCommandCount> work_;
};

// Binds the five print commands (orv_print, orv_open_drawer, orv_status,
// orv_test_print, orv_list_printers) to the printing behaviour.
void bind_print_commands(CommandBindings& commands);

// Everything dispatch_command needs, given once at wiring time.
struct Bridge {
  Host& host;
  CommandBindings commands;
  PrintLocks& print_locks;
  // The pages allowed to call: the start page's origin and the site's.
  ReferenceUrls urls;
  // The installed printers of this OS, as the host made them.
  InstalledPrinters* printers = nullptr;
};

// Handles one page call. For a name of the command table it takes over the
// responder and returns true (inline commands have replied by then, the
// others reply later); for any other name it returns false and leaves the
// responder untouched.
bool dispatch_command(const Bridge& bridge, PageCall call);

// Succeeds when the page the web view shows now is on the local origin or the
// site origin; otherwise logs "refused a bridge call from {url}" and fails
// with "This page can't use the till bridge". A URL the host cannot give or
// that does not parse fails with the host's or the parser's text.
// `page_at_call`, when given, is the page's URL as parsed when the call came
// in; it is used only while the web view still shows that very text.
Status check_caller(Host& host, const WebViewRef& webview, const ReferenceUrls& urls,
                    const ParsedUrlText* page_at_call = nullptr);

inline constexpr std::string_view kRefusedCallerText = "This page can't use the till bridge";

}  // namespace orv::core
