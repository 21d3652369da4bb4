// The work of the five print commands: the printing behaviour with the host's
// blocking pool, the PrintLocks table and the application's version. The
// printer commands are queued from the thread the call arrived on (their
// table entries say so), so their printer work goes to the blocking pool; the
// listing runs on the blocking pool already and does its work where it is.
#include "core/bridge/command_bridge.hpp"
#include "core/printing/print_commands.hpp"

namespace orv::core {
namespace {

PrintServices services_of(const CommandContext& context) {
  PrintServices services;
  Host* host = context.host;
  if (context.runs == Runs::Blocking) {
    services.spawn_blocking = [](std::function<void()> job) { job(); };
  } else {
    services.spawn_blocking = [host](std::function<void()> job) {
      host->spawn_blocking(std::move(job));
    };
  }
  services.locks = context.print_locks;
  services.printers = context.printers;
  services.version = host->version();
  return services;
}

PrintReplyFn reply_with_json(CommandReply reply) {
  return [reply = std::move(reply)](PrintReply print_reply) {
    reply(print_reply_to_json(print_reply));
  };
}

}  // namespace

void bind_print_commands(CommandBindings& commands) {
  commands.bind(Command::Print, [](const CommandArguments& args, const CommandContext& context,
                                   CommandReply reply) {
    if (args.data_too_large) {
      reply_with_json(std::move(reply))(to_reply(CheckFailure::TooLarge));
      return;
    }
    orv_print(services_of(context), args.target, args.data_b64, reply_with_json(std::move(reply)));
  });
  commands.bind(Command::OpenDrawer, [](const CommandArguments& args, const CommandContext& context,
                                        CommandReply reply) {
    orv_open_drawer(services_of(context), args.target, args.pin, reply_with_json(std::move(reply)));
  });
  commands.bind(Command::PrinterStatus, [](const CommandArguments& args,
                                           const CommandContext& context, CommandReply reply) {
    orv_status(services_of(context), args.target, reply_with_json(std::move(reply)));
  });
  commands.bind(Command::TestPrint, [](const CommandArguments& args, const CommandContext& context,
                                       CommandReply reply) {
    orv_test_print(services_of(context), args.target, args.width, args.stamp,
                   reply_with_json(std::move(reply)));
  });
  commands.bind(Command::ListPrinters, [](const CommandArguments&, const CommandContext& context,
                                          CommandReply reply) {
    orv_list_printers(services_of(context), [reply = std::move(reply)](Result<Json> listed) {
      reply(std::move(listed));
    });
  });
}

}  // namespace orv::core
