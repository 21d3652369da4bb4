// The print commands through dispatch_command with the real Linux platform
// layer: checks answer before any printer is contacted, and installed
// printers are CUPS queues, so a PC whose CUPS service cannot be reached
// says so in every reply.
#include <gtest/gtest.h>

#include "bridge_test_support.hpp"
#include "core/printing/queue_printers.hpp"
#include "platform/posix/printing/cups_queues.hpp"
#include "support/scoped_env_posix.hpp"
#include "support/temp_folder.hpp"

namespace orv::core {
namespace {

class PrintThroughBridge : public ::testing::Test, public orv::testing::BridgeFixture {
 protected:
  void SetUp() override {
    bind_print_commands(commands);
    printers = &cups_printers;
  }

  // The installed printers as the Linux host makes them.
  platform::CupsQueues cups;
  QueuePrinters cups_printers{cups};
};

TEST_F(PrintThroughBridge, ChecksResolveWithFailedReplies) {
  const Json loopback = {{"kind", "network"}, {"host", "127.0.0.1"}, {"port", 9100}};
  auto refused = call("orv_print", {{"target", loopback}, {"dataB64", "AAAA"}});
  ASSERT_TRUE(refused.resolved);
  EXPECT_EQ(refused.value["error"], "not_allowed");

  auto empty = call("orv_print", {{"target", loopback}, {"dataB64", ""}});
  ASSERT_TRUE(empty.resolved);
  EXPECT_EQ(empty.value.dump(),
            R"({"ok":false,"error":"bad_data","detail":"The print data was not valid"})");

  auto pin = call("orv_open_drawer", {{"target", loopback}, {"pin", 2}});
  EXPECT_EQ(pin.value["error"], "bad_data");
  EXPECT_EQ(locks.size(), 0u);
  // Checks answer on the thread the call came in on: no job, no task.
  EXPECT_EQ(host.spawned_jobs(), 0);
  EXPECT_EQ(host.spawned_tasks(), 0);
}

// The CUPS client reads the server from CUPS_SERVER on each worker thread;
// here it names a socket nobody listens on.
TEST_F(PrintThroughBridge, InstalledPrintersWithoutACupsServiceReportItUnreachable) {
  orv::testing::TempFolder folder;
  orv::testing::ScopedEnv server("CUPS_SERVER", folder.file("cups.sock").c_str());
  const std::string detail =
      "The CUPS printing service can't be reached at " + folder.file("cups.sock");
  const Json bar = {{"kind", "windows"}, {"name", "Bar"}};

  auto listed = call("orv_list_printers");
  ASSERT_TRUE(listed.answered);
  EXPECT_FALSE(listed.resolved);
  EXPECT_EQ(listed.value, Json(detail));

  auto printed = call("orv_print", {{"target", bar}, {"dataB64", "AAAA"}});
  ASSERT_TRUE(printed.resolved);
  EXPECT_EQ(printed.value, (Json{{"ok", false}, {"error", "spooler"}, {"detail", detail}}));

  auto status = call("orv_status", {{"target", bar}});
  ASSERT_TRUE(status.resolved);
  EXPECT_EQ(status.value, printed.value);

  auto test_page = call("orv_test_print", {{"target", bar}, {"width", 48}, {"stamp", "now"}});
  EXPECT_EQ(test_page.value, printed.value);
}

}  // namespace
}  // namespace orv::core
