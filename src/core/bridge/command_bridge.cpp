#include "core/bridge/command_bridge.hpp"

#include <atomic>
#include <exception>
#include <memory>
#include <utility>

#include "core/bridge/argument_decoding.hpp"

namespace orv::core {
namespace {

void send_outcome(Responder& responder, CommandResult outcome) {
  if (outcome) {
    responder.resolve(*outcome);
  } else {
    responder.reject(Json(outcome.error()));
  }
}

// Answers the page exactly once. A task that ends without replying (dropped
// by a runtime that is shutting down, or a handler that lost its reply)
// rejects when the last copy of its reply goes away, so no page waits for ever.
class ReplyOnce {
 public:
  ReplyOnce(std::shared_ptr<Responder> responder, std::string command)
      : responder_(std::move(responder)), command_(std::move(command)) {}
  ReplyOnce(const ReplyOnce&) = delete;
  ReplyOnce& operator=(const ReplyOnce&) = delete;
  ~ReplyOnce() { send(fail("the command " + command_ + " ended without a reply")); }

  void send(CommandResult outcome) {
    if (sent_.exchange(true) || !responder_) return;
    try {
      send_outcome(*responder_, std::move(outcome));
    } catch (...) {
      // The page is gone; nothing else can be told.
    }
  }

 private:
  std::shared_ptr<Responder> responder_;
  std::string command_;
  std::atomic<bool> sent_{false};
};

std::string not_wired_text(const std::string& command) {
  return "the command " + command + " is not available: no handler was wired for it";
}

std::string failed_text(const std::string& command, const char* what) {
  return "the command " + command + " failed: " + what;
}

CommandContext context_of(const Bridge& bridge, const PageCall& call) {
  return CommandContext{&bridge.host, call.webview, &bridge.print_locks};
}

// Inline commands run to the end on the delivering thread.
template <typename Handler, typename Work>
void run_inline(const Bridge& bridge, const PageCall& call, const Handler& handler, Work work) {
  const CommandContext context = context_of(bridge, call);
  CommandResult outcome = [&]() -> CommandResult {
    if (auto caller = check_caller(bridge.host, call.webview, bridge.urls); !caller) {
      return fail(std::move(caller.error()));
    }
    if (!handler) return fail(not_wired_text(call.command));
    try {
      return work(context);
    } catch (const std::exception& error) {
      return fail(failed_text(call.command, error.what()));
    } catch (...) {
      return fail(failed_text(call.command, "unknown error"));
    }
  }();
  if (call.responder) {
    try {
      send_outcome(*call.responder, std::move(outcome));
    } catch (...) {
    }
  }
}

// Task commands: the caller check and the work run on the async runtime; the
// handler replies when it is done.
template <typename Handler, typename Work>
void run_task(const Bridge& bridge, const PageCall& call, const Handler& handler, Work work) {
  auto once = std::make_shared<ReplyOnce>(call.responder, call.command);
  CommandReply reply = [once](CommandResult outcome) { once->send(std::move(outcome)); };
  const CommandContext context = context_of(bridge, call);
  Host* host = &bridge.host;
  std::string command = call.command;
  const bool wired = static_cast<bool>(handler);
  auto task = [host, urls = bridge.urls, context, reply, command, wired,
               work = std::move(work)]() mutable {
    if (auto caller = check_caller(*host, context.webview, urls); !caller) {
      reply(fail(std::move(caller.error())));
      return;
    }
    if (!wired) {
      reply(fail(not_wired_text(command)));
      return;
    }
    try {
      work(context, reply);
    } catch (const std::exception& error) {
      reply(fail(failed_text(command, error.what())));
    } catch (...) {
      reply(fail(failed_text(command, "unknown error")));
    }
  };
  try {
    bridge.host.spawn(std::move(task));
  } catch (const std::exception& error) {
    reply(fail(failed_text(call.command, error.what())));
  }
}

void reject_now(const PageCall& call, std::string text) {
  if (!call.responder) return;
  try {
    call.responder->reject(Json(std::move(text)));
  } catch (...) {
  }
}

}  // namespace

const std::array<std::string_view, 15>& command_names() {
  static const std::array<std::string_view, 15> names = {
      "orv_alive",        "orv_info",         "orv_autostart",   "orv_get_settings",
      "orv_save_receipt_printer", "orv_reload", "orv_repair",    "orv_exit",
      "orv_list_printers", "orv_print",       "orv_open_drawer", "orv_status",
      "orv_test_print",   "orv_update_check", "orv_update_install"};
  return names;
}

bool dispatch_command(const Bridge& bridge, PageCall call) {
  const std::string& name = call.command;
  const CommandHandlers& h = bridge.handlers;
  const ArgumentReader args(call);

  // Commands without arguments ignore what a page sends, unless it could not
  // be read at all.
  auto simple_inline = [&](const InlineHandler& handler) {
    if (auto readable = args.readable(); !readable) {
      return reject_now(call, std::move(readable.error())), true;
    }
    run_inline(bridge, call, handler, [&](const CommandContext& context) { return handler(context); });
    return true;
  };
  auto simple_task = [&](const TaskHandler& handler) {
    if (auto readable = args.readable(); !readable) {
      return reject_now(call, std::move(readable.error())), true;
    }
    run_task(bridge, call, handler, [handler](const CommandContext& context, CommandReply reply) {
      handler(context, std::move(reply));
    });
    return true;
  };

  if (name == "orv_alive") return simple_inline(h.alive);
  if (name == "orv_info") return simple_inline(h.info);
  if (name == "orv_autostart") {
    auto enabled = args.optional_bool("enabled");
    if (!enabled) return reject_now(call, std::move(enabled.error())), true;
    run_inline(bridge, call, h.autostart, [&](const CommandContext& context) {
      return h.autostart(*enabled, context);
    });
    return true;
  }
  if (name == "orv_get_settings") return simple_inline(h.get_settings);
  if (name == "orv_save_receipt_printer") {
    auto receipt = args.optional_value("receipt", h.decode_receipt_printer);
    if (!receipt) return reject_now(call, std::move(receipt.error())), true;
    run_inline(bridge, call, h.save_receipt_printer, [&](const CommandContext& context) {
      return h.save_receipt_printer(std::move(*receipt), context);
    });
    return true;
  }
  if (name == "orv_reload") return simple_inline(h.reload);
  if (name == "orv_repair") return simple_inline(h.repair);
  if (name == "orv_exit") return simple_inline(h.exit);
  if (name == "orv_list_printers") return simple_task(h.list_printers);
  if (name == "orv_print") {
    auto target = args.target("target");
    if (!target) return reject_now(call, std::move(target.error())), true;
    // Receipt data is bounded by the argument text's size; decode_print_data
    // answers an oversized print with its own reply.
    auto data = args.string("dataB64", kMaxJsonTextBytes);
    if (!data) return reject_now(call, std::move(data.error())), true;
    auto handler = h.print;
    run_task(bridge, call, handler,
             [handler, target = std::move(*target), data = std::move(*data)](
                 const CommandContext& context, CommandReply reply) {
               handler(target, data, context, std::move(reply));
             });
    return true;
  }
  if (name == "orv_open_drawer") {
    auto target = args.target("target");
    if (!target) return reject_now(call, std::move(target.error())), true;
    auto pin = args.u8("pin");
    if (!pin) return reject_now(call, std::move(pin.error())), true;
    auto handler = h.open_drawer;
    run_task(bridge, call, handler,
             [handler, target = std::move(*target), pin = *pin](const CommandContext& context,
                                                                 CommandReply reply) {
               handler(target, pin, context, std::move(reply));
             });
    return true;
  }
  if (name == "orv_status") {
    auto target = args.target("target");
    if (!target) return reject_now(call, std::move(target.error())), true;
    auto handler = h.status;
    run_task(bridge, call, handler,
             [handler, target = std::move(*target)](const CommandContext& context,
                                                    CommandReply reply) {
               handler(target, context, std::move(reply));
             });
    return true;
  }
  if (name == "orv_test_print") {
    auto target = args.target("target");
    if (!target) return reject_now(call, std::move(target.error())), true;
    auto width = args.u8("width");
    if (!width) return reject_now(call, std::move(width.error())), true;
    auto stamp = args.string("stamp", kMaxShortTextBytes);
    if (!stamp) return reject_now(call, std::move(stamp.error())), true;
    auto handler = h.test_print;
    run_task(bridge, call, handler,
             [handler, target = std::move(*target), width = *width,
              stamp = std::move(*stamp)](const CommandContext& context, CommandReply reply) {
               handler(target, width, stamp, context, std::move(reply));
             });
    return true;
  }
  if (name == "orv_update_check") return simple_task(h.update_check);
  if (name == "orv_update_install") return simple_task(h.update_install);
  return false;
}

}  // namespace orv::core
