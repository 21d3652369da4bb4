// Fuzzes the decoding of every command's arguments as a page call brings
// them: the input's first byte picks one of the fifteen commands (or a name
// outside the table), the rest is the argument text. The call goes through
// the host's reader and dispatch_command with handlers that check what they
// were given instead of printing or writing files. Every call is answered
// exactly once; a rejection is a short text.
#include <memory>

#include "core/bridge/argument_decoding.hpp"
#include "core/bridge/command_bridge.hpp"
#include "core/settings/local_settings.hpp"
#include "core/url/reference_urls.hpp"
#include "orv_build_settings.hpp"
#include "support/fuzz_check.hpp"
#include "support/site_page_host.hpp"

using orv::fuzz::check;
using namespace orv::core;

namespace {

class CountingResponder final : public Responder {
 public:
  void resolve(const Json&) override { ++answers; }
  void reject(const Json& value) override {
    ++answers;
    check(value.is_string() && value.get_ref<const std::string&>().size() < 1000);
  }
  int answers = 0;
};

void check_round_trip(const Target& target) {
  const auto again = target_from_json(target_to_json(target));
  check(again.ok() && *again == target);
}

CommandBindings checking_bindings() {
  CommandBindings commands;
  const auto done = [](const CommandArguments&, const CommandContext&, CommandReply reply) {
    reply(Json(nullptr));
  };
  for (const auto& entry : command_table()) commands.bind(entry.command, done);
  const auto checking_target = [](const CommandArguments& args, const CommandContext&,
                                  CommandReply reply) {
    check_round_trip(args.target);
    check(args.data_b64.size() <= kMaxJsonTextBytes);
    check(args.stamp.size() <= 4096);
    reply(Json(nullptr));
  };
  for (Command command :
       {Command::Print, Command::OpenDrawer, Command::PrinterStatus, Command::TestPrint}) {
    commands.bind(command, checking_target);
  }
  commands.bind(Command::SaveReceiptPrinter, [](const CommandArguments& args, const CommandContext&,
                                                CommandReply reply) {
    if (args.receipt) {
      const auto again = receipt_printer_from_json(receipt_printer_to_json(*args.receipt));
      check(again.ok() && *again == *args.receipt);
    }
    reply(Json(nullptr));
  });
  return commands;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static orv::testing::SitePageHost host;
  static PrintLocks locks;
  static const Bridge bridge{host, checking_bindings(), locks,
                             make_reference_urls(orv::build::kSiteUrl, orv::build::kLocalOrigin)};

  const auto& names = command_names();
  const std::size_t pick = data[0] % (names.size() + 1);
  PageCall call;
  call.command = pick < names.size() ? std::string(names[pick]) : "orv_unknown";
  read_call_arguments(call, orv::fuzz::text_of(data + 1, size - 1), false);
  call.webview = WebViewRef{"main"};
  auto responder = std::make_shared<CountingResponder>();
  call.responder = responder;
  const bool handled = dispatch_command(bridge, std::move(call));
  check(handled == (pick < names.size()));
  check(responder->answers == (handled ? 1 : 0));
  return 0;
}
