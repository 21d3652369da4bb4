#include <gtest/gtest.h>

#include <thread>

#include "bridge_test_support.hpp"

namespace orv::core {
namespace {

using orv::testing::BridgeFixture;
using orv::testing::Outcome;

const Json kNetworkTarget = {{"kind", "network"}, {"host", "10.0.0.5"}, {"port", 9100}};

// Work that records what it was given and succeeds.
class Dispatch : public ::testing::Test, public BridgeFixture {
 protected:
  void SetUp() override {
    auto returning_work = [this](const char* name) {
      return returning([this, name](const CommandArguments&, const CommandContext& context) {
        record(name, context);
        return CommandResult(Json(std::string(name) + " done"));
      });
    };
    auto pooled_work = [this](const char* name) {
      return [this, name](const CommandArguments&, const CommandContext& context,
                          CommandReply reply) {
        record(name, context);
        reply(Json(std::string(name) + " done"));
      };
    };
    commands.bind(Command::Alive, returning_work("alive"));
    commands.bind(Command::Info, returning_work("info"));
    commands.bind(Command::Autostart,
                  returning([this](const CommandArguments& args, const CommandContext& context) {
                    record("autostart", context);
                    return CommandResult(args.enabled ? Json(*args.enabled) : Json("read"));
                  }));
    commands.bind(Command::GetSettings, returning_work("get_settings"));
    commands.bind(Command::SaveReceiptPrinter,
                  returning([this](const CommandArguments& args, const CommandContext& context) {
                    record("save_receipt_printer", context);
                    return CommandResult(args.receipt ? receipt_printer_to_json(*args.receipt)
                                                      : Json("removed"));
                  }));
    commands.bind(Command::Reload, returning_work("reload"));
    commands.bind(Command::Repair, returning_work("repair"));
    commands.bind(Command::Exit, returning_work("exit"));
    commands.bind(Command::ListPrinters, pooled_work("list_printers"));
    commands.bind(Command::Print, [this](const CommandArguments& args,
                                         const CommandContext& context, CommandReply reply) {
      record("print", context);
      reply(Json::array({lock_key(args.target), args.data_b64}));
    });
    commands.bind(Command::OpenDrawer, [this](const CommandArguments& args,
                                              const CommandContext& context, CommandReply reply) {
      record("open_drawer", context);
      reply(Json::array({lock_key(args.target), args.pin}));
    });
    commands.bind(Command::PrinterStatus, [this](const CommandArguments& args,
                                                 const CommandContext& context,
                                                 CommandReply reply) {
      record("status", context);
      reply(Json(lock_key(args.target)));
    });
    commands.bind(Command::TestPrint, [this](const CommandArguments& args,
                                             const CommandContext& context, CommandReply reply) {
      record("test_print", context);
      reply(Json::array({lock_key(args.target), args.width, args.stamp}));
    });
    commands.bind(Command::UpdateCheck, pooled_work("update_check"));
    commands.bind(Command::UpdateInstall, pooled_work("update_install"));
  }

  void record(const std::string& name, const CommandContext& context) {
    std::lock_guard<std::mutex> lock(mutex_);
    ran_.push_back(name);
    threads_.push_back(std::this_thread::get_id());
    EXPECT_EQ(context.host, &host);
    EXPECT_EQ(context.print_locks, &locks);
    EXPECT_EQ(context.webview.label, "main");
  }
  std::vector<std::string> ran() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ran_;
  }
  std::vector<std::thread::id> threads() {
    std::lock_guard<std::mutex> lock(mutex_);
    return threads_;
  }

  std::mutex mutex_;
  std::vector<std::string> ran_;
  std::vector<std::thread::id> threads_;
};

// A valid argument object for each command.
Json good_args(std::string_view command) {
  if (command == "orv_print") return {{"target", kNetworkTarget}, {"dataB64", "AAAA"}};
  if (command == "orv_open_drawer") return {{"target", kNetworkTarget}, {"pin", 1}};
  if (command == "orv_status") return {{"target", kNetworkTarget}};
  if (command == "orv_test_print") {
    return {{"target", kNetworkTarget}, {"width", 48}, {"stamp", "now"}};
  }
  return Json::object();
}

// Where each command must run: calls that go to one printer are queued from
// the delivering thread, so they keep the page's order; the listing and the
// updater's wait on the system or the network, so they go to the blocking
// pool; the rest inline.
Runs expected_runs(std::string_view command) {
  if (command == "orv_print" || command == "orv_open_drawer" || command == "orv_status" ||
      command == "orv_test_print") {
    return Runs::Queued;
  }
  if (command == "orv_list_printers" || command == "orv_update_check" ||
      command == "orv_update_install") {
    return Runs::Blocking;
  }
  return Runs::Inline;
}

TEST_F(Dispatch, EveryCommandRunsWhereItsTableEntrySays) {
  const auto names = command_names();
  ASSERT_EQ(names.size(), 15u);
  Runs seen = Runs::Inline;
  commands.bind(Command::Print, [&](const CommandArguments&, const CommandContext& context,
                                    CommandReply reply) {
    record("print", context);
    seen = context.runs;
    reply(Json("printed"));
  });
  for (auto name : names) {
    const int tasks_before = host.spawned_tasks();
    const int jobs_before = host.spawned_jobs();
    Outcome outcome = call(std::string(name), good_args(name));
    ASSERT_TRUE(outcome.handled) << name;
    ASSERT_TRUE(outcome.answered) << name;
    EXPECT_TRUE(outcome.resolved) << name << ": " << outcome.value.dump();
    const Runs runs = expected_runs(name);
    EXPECT_EQ(host.spawned_tasks() - tasks_before, 0) << name;
    EXPECT_EQ(host.spawned_jobs() - jobs_before, runs == Runs::Blocking ? 1 : 0) << name;
    EXPECT_EQ(threads().back() == std::this_thread::get_id(),
              runs == Runs::Inline || runs == Runs::Queued)
        << name;
  }
  EXPECT_EQ(ran().size(), 15u);
  // The work learns it is queued from the delivering thread, so it hands its
  // printer work on to the blocking pool.
  EXPECT_EQ(seen, Runs::Queued);
}

TEST_F(Dispatch, InlineCommandsHaveRepliedWhenDispatchReturns) {
  auto responder = std::make_shared<orv::testing::RecordingResponder>();
  PageCall page_call{"orv_alive", Json::object(), false, WebViewRef{"main"}, responder, {}};
  const auto b = bridge();
  ASSERT_TRUE(dispatch_command(b, std::move(page_call)));
  EXPECT_TRUE(responder->answered());
  EXPECT_EQ(responder->value(), Json("alive done"));
}

TEST_F(Dispatch, UnknownNamesAreLeftToTheHost) {
  for (std::string name : {"ORV_PRINT", "orv_Print", "orv_print ", "orv_unknown", "", "print"}) {
    Outcome outcome = call(name, good_args("orv_print"));
    EXPECT_FALSE(outcome.handled) << name;
    EXPECT_FALSE(outcome.answered) << name;
  }
  EXPECT_TRUE(ran().empty());
}

TEST_F(Dispatch, ArgumentsAreDecodedInTableOrder) {
  Outcome print = call("orv_print", {{"dataB64", "AAAA"},
                                     {"target", {{"kind", "windows"}, {"name", " Bar "}}},
                                     {"unused", 1}});
  EXPECT_EQ(print.value, Json::array({"w:bar", "AAAA"}));
  Outcome test_print = call("orv_test_print",
                            {{"stamp", "s"}, {"width", 255}, {"target", kNetworkTarget}});
  EXPECT_EQ(test_print.value, Json::array({"n:10.0.0.5:9100", 255, "s"}));
  Outcome drawer = call("orv_open_drawer", {{"pin", 0}, {"target", kNetworkTarget}});
  EXPECT_EQ(drawer.value, Json::array({"n:10.0.0.5:9100", 0}));
}

struct RejectCase {
  std::string command;
  Json args;
  bool bytes_payload;
  std::string text;  // exact text, or a prefix when it ends with "…"
};

class Rejections : public Dispatch, public ::testing::WithParamInterface<RejectCase> {};

TEST_P(Rejections, CarryTheDecodingText) {
  // The page would be refused, but decoding comes first.
  host.set_url("main", "https://elsewhere.example/");
  Outcome outcome = call(GetParam().command, GetParam().args, GetParam().bytes_payload);
  ASSERT_TRUE(outcome.handled);
  ASSERT_TRUE(outcome.answered);
  EXPECT_FALSE(outcome.resolved);
  ASSERT_TRUE(outcome.value.is_string()) << outcome.value.dump();
  const std::string text = outcome.value.get<std::string>();
  const std::string& expected = GetParam().text;
  if (expected.size() >= 3 && expected.substr(expected.size() - 3) == "\u2026") {
    EXPECT_EQ(text.substr(0, expected.size() - 3), expected.substr(0, expected.size() - 3));
    EXPECT_GT(text.size(), expected.size() - 3) << "the decoder's description follows";
  } else {
    EXPECT_EQ(text, expected);
  }
  EXPECT_TRUE(ran().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, Rejections,
    ::testing::Values(
        RejectCase{"orv_print", {{"dataB64", "AAAA"}}, false,
                   "invalid args `target` for command `orv_print`: command orv_print missing "
                   "required key target"},
        RejectCase{"orv_print", {{"target", kNetworkTarget}}, false,
                   "invalid args `dataB64` for command `orv_print`: command orv_print missing "
                   "required key dataB64"},
        RejectCase{"orv_print", nullptr, true,
                   "invalid args `target` for command `orv_print`: command orv_print expected a "
                   "value for key target but the IPC call used a bytes payload"},
        RejectCase{"orv_autostart", nullptr, true,
                   "invalid args `enabled` for command `orv_autostart`: command orv_autostart "
                   "expected a value for key enabled but the IPC call used a bytes payload"},
        RejectCase{"orv_print", {{"target", {{"kind", "usb"}}}, {"dataB64", "AAAA"}}, false,
                   "invalid args `target` for command `orv_print`: \u2026"},
        RejectCase{"orv_print", {{"target", {{"kind", "network"}, {"host", "10.0.0.5"}}}}, false,
                   "invalid args `target` for command `orv_print`: \u2026"},
        RejectCase{"orv_print", {{"target", kNetworkTarget}, {"dataB64", 5}}, false,
                   "invalid args `dataB64` for command `orv_print`: \u2026"},
        RejectCase{"orv_open_drawer", {{"target", kNetworkTarget}, {"pin", 300}}, false,
                   "invalid args `pin` for command `orv_open_drawer`: \u2026"},
        RejectCase{"orv_open_drawer", {{"target", kNetworkTarget}, {"pin", nullptr}}, false,
                   "invalid args `pin` for command `orv_open_drawer`: \u2026"},
        RejectCase{"orv_test_print",
                   {{"target", kNetworkTarget}, {"width", -1}, {"stamp", ""}}, false,
                   "invalid args `width` for command `orv_test_print`: \u2026"},
        RejectCase{"orv_test_print",
                   {{"target", kNetworkTarget}, {"width", 4.5}, {"stamp", ""}}, false,
                   "invalid args `width` for command `orv_test_print`: \u2026"},
        RejectCase{"orv_test_print", {{"target", kNetworkTarget}, {"width", 48}}, false,
                   "invalid args `stamp` for command `orv_test_print`: command orv_test_print "
                   "missing required key stamp"},
        // Table order: target is decoded before width fails.
        RejectCase{"orv_test_print", {{"width", 999}}, false,
                   "invalid args `target` for command `orv_test_print`: command orv_test_print "
                   "missing required key target"},
        RejectCase{"orv_status", Json::array(), false,
                   "invalid args `target` for command `orv_status`: command orv_status missing "
                   "required key target"},
        RejectCase{"orv_autostart", {{"enabled", "yes"}}, false,
                   "invalid args `enabled` for command `orv_autostart`: \u2026"},
        RejectCase{"orv_save_receipt_printer", {{"receipt", 5}}, false,
                   "invalid args `receipt` for command `orv_save_receipt_printer`: invalid "
                   "type: integer `5`, expected struct ReceiptPrinter"},
        RejectCase{"orv_save_receipt_printer", {{"receipt", {{"width", 48}}}}, false,
                   "invalid args `receipt` for command `orv_save_receipt_printer`: \u2026"}));

TEST_F(Dispatch, OptionalArgumentsTreatMissingAndNullAlike) {
  EXPECT_EQ(call("orv_autostart").value, Json("read"));
  EXPECT_EQ(call("orv_autostart", {{"enabled", nullptr}}).value, Json("read"));
  EXPECT_EQ(call("orv_autostart", {{"enabled", true}}).value, Json(true));
  EXPECT_EQ(call("orv_autostart", {{"enabled", false}}).value, Json(false));
  EXPECT_EQ(call("orv_save_receipt_printer").value, Json("removed"));
  EXPECT_EQ(call("orv_save_receipt_printer", {{"receipt", nullptr}}).value, Json("removed"));
  // The work gets the receipt printer decoded.
  const Json receipt = {{"target", kNetworkTarget}, {"width", 48}};
  EXPECT_EQ(call("orv_save_receipt_printer", {{"receipt", receipt}}).value,
            (Json{{"target", kNetworkTarget}, {"label", ""}, {"width", 48}, {"drawer", "none"}}));
}

TEST_F(Dispatch, CommandsWithoutArgumentsAcceptAnyPayload) {
  EXPECT_TRUE(call("orv_alive", nullptr, true).resolved);
  EXPECT_TRUE(call("orv_info", {{"unused", 1}}).resolved);
}

TEST_F(Dispatch, EveryCommandRefusesAForeignPage) {
  host.set_url("main", "https://evil.example/device");
  orv::testing::LogRecorder recorder;
  for (auto name : command_names()) {
    Outcome outcome = call(std::string(name), good_args(name));
    ASSERT_TRUE(outcome.answered) << name;
    EXPECT_FALSE(outcome.resolved) << name;
    EXPECT_EQ(outcome.value, Json("This page can't use the till bridge")) << name;
  }
  EXPECT_TRUE(ran().empty());
  EXPECT_EQ(recorder.records().size(), 15u);
}

TEST_F(Dispatch, CommandFailuresRejectWithAString) {
  commands.bind(Command::GetSettings,
                returning([](const CommandArguments&, const CommandContext&) -> CommandResult {
                  return fail(std::string("Couldn't read the settings"));
                }));
  commands.bind(Command::UpdateCheck,
                [](const CommandArguments&, const CommandContext&, CommandReply reply) {
                  reply(fail(std::string("no network")));
                });
  Outcome inline_failure = call("orv_get_settings");
  EXPECT_FALSE(inline_failure.resolved);
  EXPECT_EQ(inline_failure.value, Json("Couldn't read the settings"));
  Outcome blocking_failure = call("orv_update_check");
  EXPECT_FALSE(blocking_failure.resolved);
  EXPECT_EQ(blocking_failure.value, Json("no network"));
}

TEST_F(Dispatch, UnwiredHandlersFailClearly) {
  commands = CommandBindings{};
  for (auto name : command_names()) {
    Outcome outcome = call(std::string(name), good_args(name));
    ASSERT_TRUE(outcome.answered) << name;
    EXPECT_FALSE(outcome.resolved) << name;
    EXPECT_EQ(outcome.value, Json("the command " + std::string(name) +
                                  " is not available: no handler was wired for it"));
  }
}

TEST_F(Dispatch, UpdateCommandsThatNeverReplyStillAnswerThePage) {
  // A handler that drops its reply, and a blocking pool that drops the job.
  commands.bind(Command::UpdateCheck, [](const CommandArguments&, const CommandContext&,
                                         CommandReply) {});
  Outcome lost = call("orv_update_check");
  ASSERT_TRUE(lost.answered);
  EXPECT_EQ(lost.value, Json("the command orv_update_check ended without a reply"));

  host.set_blocking_mode(orv::testing::FakeHost::WorkMode::Drop);
  Outcome dropped = call("orv_update_install");
  ASSERT_TRUE(dropped.answered);
  EXPECT_EQ(dropped.value, Json("the command orv_update_install ended without a reply"));
  EXPECT_TRUE(ran().empty());

  host.set_blocking_mode(orv::testing::FakeHost::WorkMode::Throw);
  Outcome refused = call("orv_update_check");
  ASSERT_TRUE(refused.answered);
  EXPECT_FALSE(refused.resolved);
}

TEST_F(Dispatch, BlockingJobsThatNeverRunStillAnswerThePage) {
  host.set_blocking_mode(orv::testing::FakeHost::WorkMode::Drop);
  Outcome dropped = call("orv_list_printers");
  ASSERT_TRUE(dropped.answered);
  EXPECT_EQ(dropped.value, Json("the command orv_list_printers ended without a reply"));

  host.set_blocking_mode(orv::testing::FakeHost::WorkMode::Throw);
  Outcome refused = call("orv_list_printers");
  ASSERT_TRUE(refused.answered);
  EXPECT_FALSE(refused.resolved);
  ASSERT_TRUE(refused.value.is_string());
  EXPECT_EQ(refused.value.get<std::string>().rfind("the command orv_list_printers failed: ", 0),
            0u)
      << refused.value.dump();
  EXPECT_TRUE(ran().empty());
}

TEST_F(Dispatch, HandlerExceptionsBecomeRejections) {
  commands.bind(Command::Info,
                returning([](const CommandArguments&, const CommandContext&) -> CommandResult {
                  throw std::runtime_error("boom");
                }));
  commands.bind(Command::UpdateCheck,
                [](const CommandArguments&, const CommandContext&, CommandReply) {
                  throw std::runtime_error("bang");
                });
  EXPECT_EQ(call("orv_info").value, Json("the command orv_info failed: boom"));
  EXPECT_EQ(call("orv_update_check").value, Json("the command orv_update_check failed: bang"));
}

TEST_F(Dispatch, RespondersAreUsedExactlyOnce) {
  commands.bind(Command::UpdateCheck,
                [](const CommandArguments&, const CommandContext&, CommandReply reply) {
                  reply(Json(1));
                  reply(Json(2));
                });
  auto responder = std::make_shared<orv::testing::RecordingResponder>();
  PageCall page_call{"orv_update_check", Json::object(), false, WebViewRef{"main"}, responder, {}};
  const auto b = bridge();
  ASSERT_TRUE(dispatch_command(b, std::move(page_call)));
  ASSERT_TRUE(responder->wait());
  host.wait_idle();
  EXPECT_EQ(responder->calls(), 1);
  EXPECT_EQ(responder->value(), Json(1));
}

}  // namespace
}  // namespace orv::core
