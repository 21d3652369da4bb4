// The five print commands as bridge handlers: the printing behaviour with the
// host's blocking pool, the PrintLocks table and the application's version.
#include "core/bridge/command_bridge.hpp"
#include "core/printing/print_commands.hpp"

namespace orv::core {
namespace {

// Built anew for each call. context.host must not be null, as the version is read from it here.
PrintServices services_of(const CommandContext& context) {
  PrintServices services;
  Host* host = context.host;
  // Captures the Host pointer by value and not the context reference, so a job may still be
  // started after the context is gone; the Host must outlive this function.
  services.spawn_blocking = [host](std::function<void()> job) {
    host->spawn_blocking(std::move(job));
  };
  services.locks = context.print_locks;
  services.version = host->version();
  return services;
}

// Adapts the page's reply to the type the print functions call: the PrintReply is turned into JSON
// first, and the lambda owns the reply until then.
PrintReplyFn reply_with_json(CommandReply reply) {
  return [reply = std::move(reply)](PrintReply print_reply) {
    reply(print_reply_to_json(print_reply));
  };
}

}  // namespace

// Replaces whatever these five members of `handlers` held before.
void add_print_handlers(CommandHandlers& handlers) {
  handlers.print = [](const Target& target, const std::string& data_b64,
                      const CommandContext& context, CommandReply reply) {
    orv_print(services_of(context), target, data_b64, reply_with_json(std::move(reply)));
  };
  handlers.open_drawer = [](const Target& target, std::uint8_t pin, const CommandContext& context,
                            CommandReply reply) {
    orv_open_drawer(services_of(context), target, pin, reply_with_json(std::move(reply)));
  };
  handlers.status = [](const Target& target, const CommandContext& context, CommandReply reply) {
    orv_status(services_of(context), target, reply_with_json(std::move(reply)));
  };
  handlers.test_print = [](const Target& target, std::uint8_t width, const std::string& stamp,
                           const CommandContext& context, CommandReply reply) {
    orv_test_print(services_of(context), target, width, stamp, reply_with_json(std::move(reply)));
  };
  // The listing hands back a Result<Json>, which goes to the reply unchanged, so an error text in
  // it rejects the call.
  handlers.list_printers = [](const CommandContext& context, CommandReply reply) {
    orv_list_printers(services_of(context), [reply = std::move(reply)](Result<Json> listed) {
      reply(std::move(listed));
    });
  };
}

}  // namespace orv::core
