#include "core/bridge/command_bridge.hpp"

#include <exception>
#include <memory>
#include <utility>

#include "core/bridge/argument_decoding.hpp"
#include "core/util/answer_once.hpp"

namespace orv::core {
namespace {

std::string not_wired_text(std::string_view command) {
  return "the command " + std::string(command) + " is not available: no handler was wired for it";
}

std::string failed_text(std::string_view command, const char* what) {
  return "the command " + std::string(command) + " failed: " + what;
}

// The call's reply: answers the page once, and rejects it when the last copy
// goes unanswered (a task dropped by a runtime that is shutting down, or work
// that lost its reply), so no page waits for ever.
CommandReply reply_once(const PageCall& call) {
  auto deliver = [responder = call.responder](CommandResult outcome) {
    if (!responder) return;
    if (outcome) {
      responder->resolve(*outcome);
    } else {
      responder->reject(Json(std::move(outcome.error())));
    }
  };
  auto once = std::make_shared<AnswerOnce<CommandResult>>(
      std::move(deliver), fail("the command " + call.command + " ended without a reply"));
  return [once](CommandResult outcome) { once->answer(std::move(outcome)); };
}

// The edge where code outside the bridge runs (the bound work, the host's
// task runtime): whatever it throws becomes the call's rejection.
template <typename Body>
void run_guarded(std::string_view command, const CommandReply& reply, Body&& body) {
  try {
    body();
  } catch (const std::exception& error) {
    reply(fail(failed_text(command, error.what())));
  } catch (...) {
    reply(fail(failed_text(command, "unknown error")));
  }
}

// One call with its arguments read: checks the caller, then runs the bound
// work. Copyable, so a job can carry it onto the blocking pool.
struct Call {
  const CommandEntry* entry;
  CommandWork work;
  CommandArguments arguments;
  CommandContext context;
  CommandReply reply;
  // The Bridge's, for an inline call; a call that runs later points at the
  // copy it carries (carried below), as it may outlive the Bridge.
  const ReferenceUrls* urls;
  std::shared_ptr<const ParsedUrlText> caller_page;

  void run() const {
    if (auto caller = check_caller(*context.host, context.webview, *urls, caller_page.get());
        !caller) {
      reply(fail(std::move(caller.error())));
      return;
    }
    if (!work) {
      reply(fail(not_wired_text(entry->name)));
      return;
    }
    run_guarded(entry->name, reply, [this] { work(arguments, context, reply); });
  }
};

// The call as work for a pool: it carries its own copy of the allowed pages.
std::function<void()> carried(Call call) {
  return [urls = *call.urls, call = std::move(call)]() mutable {
    call.urls = &urls;
    call.run();
  };
}

}  // namespace

CommandWork returning(ReturningWork work) {
  return [work = std::move(work)](const CommandArguments& arguments, const CommandContext& context,
                                  CommandReply reply) { reply(work(arguments, context)); };
}

void CommandBindings::bind(Command command, CommandWork work) {
  work_[static_cast<std::size_t>(command)] = std::move(work);
}

const CommandWork& CommandBindings::work(Command command) const {
  return work_[static_cast<std::size_t>(command)];
}

bool dispatch_command(const Bridge& bridge, PageCall call) {
  const CommandEntry* entry = find_command(call.command);
  if (entry == nullptr) return false;
  CommandReply reply = reply_once(call);
  auto arguments = read_arguments(*entry, ArgumentReader(call));
  if (!arguments) {
    reply(fail(std::move(arguments.error())));
    return true;
  }
  Call pending{entry,
               bridge.commands.work(entry->command),
               std::move(*arguments),
               CommandContext{&bridge.host, call.webview, &bridge.print_locks, bridge.printers,
                              entry->runs},
               reply,
               &bridge.urls,
               std::move(call.caller_page)};
  switch (entry->runs) {
    case Runs::Inline:
    case Runs::Queued:
      pending.run();
      break;
    case Runs::Blocking:
      run_guarded(entry->name, reply,
                  [&] { bridge.host.spawn_blocking(carried(std::move(pending))); });
      break;
  }
  return true;
}

}  // namespace orv::core
