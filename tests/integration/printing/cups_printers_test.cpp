// Installed printers on Linux against a real CUPS server: a private cupsd
// whose raw queues print to fake receipt printers on loopback. The print
// commands run as in the program, with the server named on each connection.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <ostream>
#include <thread>

#include "core/printing/escpos.hpp"
#include "core/printing/print_commands.hpp"
#include "core/printing/queue_printers.hpp"
#include "integration/printing/private_cupsd.hpp"
#include "platform/posix/printing/cups_queues.hpp"
#include "support/base64.hpp"
#include "support/fake_printer.hpp"

namespace orv::core {
namespace {

using orv::testing::FakePrinter;
using orv::testing::PrivateCupsd;
using platform::CupsLimits;
using platform::CupsQueues;
using platform::CupsServer;

// Bounds the wait in run() and list(), so a reply that never comes fails the test there.
constexpr auto kReplyLimit = std::chrono::seconds(30);

std::string socket_uri(const FakePrinter& printer) {
  return "socket://127.0.0.1:" + std::to_string(printer.port());
}

// The titles of every job the server has had for `queue`, as it records them.
std::vector<std::string> job_titles(const std::string& server, const std::string& queue) {
  // The server is named by the path of its local socket, for which the port 0 has no meaning;
  // connecting may take 5000 ms.
  http_t* http = httpConnect2(server.c_str(), 0, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED,
                              1, 5000, nullptr);
  std::vector<std::string> titles;
  if (http == nullptr) return titles;
  cups_job_t* jobs = nullptr;
  // The 0 asks for the jobs of all users, and CUPS_WHICHJOBS_ALL includes finished ones, without
  // which a receipt already printed would be missing. An error gives -1, so the loop adds nothing.
  const int count = cupsGetJobs2(http, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
  for (int i = 0; i < count; ++i) titles.emplace_back(jobs[i].title);
  cupsFreeJobs(count, jobs);
  httpClose(http);
  return titles;
}

// Gives each test a scheduler of its own and turns the callback style of the print commands into
// plain return values: services() supplies what a command needs, run() and list() wait for its
// answer.
class CupsPrinters : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip leaves cupsd_ empty, yet gtest still calls TearDown, which is why that checks it
    // before stopping the server.
    if (auto why = PrivateCupsd::missing()) GTEST_SKIP() << *why;
    cupsd_.emplace();
    use_limits(CupsLimits{});
  }

  // The program's CUPS client for the test server, bounded by `limits`.
  void use_limits(CupsLimits limits) {
    // printers_ is built on *queues_, so it goes first and comes back last when the queues are
    // replaced. Call this between commands, not during one.
    printers_.reset();
    queues_.emplace(CupsServer{cupsd_->socket(), 0}, limits);
    printers_.emplace(*queues_);
  }

  void TearDown() override {
    // A command can reply before its thread has ended. Joining first keeps the server and the
    // members alive for such a thread, and destroying a thread not joined would end the program.
    for (auto& thread : threads_) thread.join();
    if (cupsd_) cupsd_->stop();
  }

  // The result points into the fixture, at locks_ and at the current printers_, so run() and
  // list() ask for a new one at each call.
  PrintServices services() {
    PrintServices s;
    s.spawn_blocking = [this](std::function<void()> job) {
      // Guards the vector against two jobs being handed over at once from different threads.
      std::lock_guard<std::mutex> lock(threads_lock_);
      threads_.emplace_back(std::move(job));
    };
    s.locks = &locks_;
    s.version = "2.3.4";
    s.printers = &*printers_;
    return s;
  }

  // Runs one command and returns its reply. The callback shares ownership of the promise, so a
  // reply that comes after the wait was given up still has somewhere to go. The command must call
  // it once: a second set_value would throw.
  template <typename Command>
  PrintReply run(Command command) {
    auto promise = std::make_shared<std::promise<PrintReply>>();
    auto future = promise->get_future();
    command(services(), [promise](PrintReply reply) { promise->set_value(std::move(reply)); });
    if (future.wait_for(kReplyLimit) != std::future_status::ready) {
      ADD_FAILURE() << "no reply";
      return reply_failure("none", "none");
    }
    return future.get();
  }

  Result<Json> list() {
    auto promise = std::make_shared<std::promise<Result<Json>>>();
    auto future = promise->get_future();
    orv_list_printers(services(),
                      [promise](Result<Json> listed) { promise->set_value(std::move(listed)); });
    // A timeout comes back as an error, which the caller's check on ok() then reports.
    if (future.wait_for(kReplyLimit) != std::future_status::ready) return fail("no reply");
    return future.get();
  }

  std::optional<PrivateCupsd> cupsd_;
  std::optional<CupsQueues> queues_;
  std::optional<QueuePrinters> printers_;
  PrintLocks locks_;
  std::mutex threads_lock_;
  std::vector<std::thread> threads_;
};

// The spaces are deliberate input: the queues are added as "Receipt", so the tests that use this
// target pass only if the name is trimmed before the lookup.
const Target kReceipt = InstalledTarget{" Receipt "};

TEST_F(CupsPrinters, ReceiptBytesReachThePrinterUnchangedInAJobNamedAsOnWindows) {
  FakePrinter printer(FakePrinter::Behaviour::ReadAndClose);
  cupsd_->add_queue("Receipt", socket_uri(printer));
  // Every byte value, the ESC/POS initialise and cut among them: a filter
  // would change or drop some.
  Bytes receipt;
  // Four rounds of 256 values make a job of 1024 bytes.
  for (int round = 0; round < 4; ++round) {
    for (int value = 0; value < 256; ++value) receipt.push_back(static_cast<std::uint8_t>(value));
  }
  const std::string data = orv::testing::base64(receipt);

  auto reply = run([&](const PrintServices& s, PrintReplyFn done) {
    orv_print(s, kReceipt, data, std::move(done));
  });
  ASSERT_EQ(reply, reply_ok());
  // CUPS delivers a job by itself once it has accepted it, so the bytes can be compared only after
  // the printer's connection has closed.
  ASSERT_TRUE(printer.wait_closed(1));
  EXPECT_EQ(printer.connections()[0].bytes, receipt);
  EXPECT_EQ(job_titles(cupsd_->socket(), "Receipt"), std::vector<std::string>{"Orvane receipt"});
}

TEST_F(CupsPrinters, TestPageAndDrawerPulseGoThroughAQueue) {
  FakePrinter printer(FakePrinter::Behaviour::ReadAndClose);
  cupsd_->add_queue("Receipt", socket_uri(printer));

  auto page = run([&](const PrintServices& s, PrintReplyFn done) {
    orv_test_print(s, kReceipt, 32, "15/12/2026, 10:00", std::move(done));
  });
  ASSERT_EQ(page, reply_ok());
  // The page must have arrived before the drawer job is sent; this fixes connection 0 as the page
  // and connection 1 as the pulse.
  ASSERT_TRUE(printer.wait_closed(1));
  auto drawer = run([&](const PrintServices& s, PrintReplyFn done) {
    orv_open_drawer(s, kReceipt, 1, std::move(done));
  });
  ASSERT_EQ(drawer, reply_ok());
  ASSERT_TRUE(printer.wait_closed(2));

  const auto connections = printer.connections();
  // The "2.3.4" is the version set in services(), so this also checks that the page carries it.
  EXPECT_EQ(connections[0].bytes, build_test_page(kReceipt, 32, "15/12/2026, 10:00", "2.3.4"));
  EXPECT_EQ(connections[1].bytes, drawer_pulse(1));
  EXPECT_EQ(job_titles(cupsd_->socket(), "Receipt"),
            (std::vector<std::string>{"Orvane test page", "Orvane cash drawer"}));
}

TEST_F(CupsPrinters, ListingShowsEveryQueueWithTheDefaultFirst) {
  auto empty = list();
  ASSERT_TRUE(empty.ok()) << empty.error();
  EXPECT_EQ(*empty, Json::array()) << "a server without queues lists none";

  // Added in an order other than the expected one: kitchen, Bar, Receipt must come back as
  // Receipt, Bar, kitchen, with the default first and the others by name.
  cupsd_->add_queue("kitchen", "socket://127.0.0.1:9");
  cupsd_->add_queue("Bar", "socket://127.0.0.1:9101");
  cupsd_->add_queue("Receipt", "socket://127.0.0.1:9102");
  cupsd_->set_default("Receipt");

  auto listed = list();
  ASSERT_TRUE(listed.ok()) << listed.error();
  // The "default" member appears on the default queue alone, and "kind" is "windows" for a CUPS
  // queue too.
  EXPECT_EQ(*listed, Json::parse(R"([
    {"id":"Receipt","name":"Receipt","kind":"windows","port":"socket://127.0.0.1:9102","default":true},
    {"id":"Bar","name":"Bar","kind":"windows","port":"socket://127.0.0.1:9101"},
    {"id":"kitchen","name":"kitchen","kind":"windows","port":"socket://127.0.0.1:9"}])"));
}

TEST_F(CupsPrinters, StatusOfAUsableQueueIsOk) {
  // The test starts no printer behind this queue: the answer comes from the state CUPS holds for
  // it, not from the device.
  cupsd_->add_queue("Receipt", "socket://127.0.0.1:9");
  EXPECT_EQ(run([&](const PrintServices& s, PrintReplyFn done) {
              orv_status(s, kReceipt, std::move(done));
            }),
            reply_ok());
}

// The name also becomes part of the gtest test name, so it may hold only letters, digits and
// underscores.
struct HeldQueueCase {
  std::string name;
  std::string tool;  // stops the queue, or makes it refuse jobs
  std::string detail;
};

// gtest finds this by argument-dependent lookup and prints the row's name in place of its raw
// bytes.
void PrintTo(const HeldQueueCase& row, std::ostream* out) {
  *out << row.name;
}

class QueueThatCannotPrint : public CupsPrinters,
                             public ::testing::WithParamInterface<HeldQueueCase> {};

// CUPS would hold a job for a stopped queue until someone starts it again:
// the till is told instead, and nothing is queued.
TEST_P(QueueThatCannotPrint, ReportsItsStateAndRefusesTheJob) {
  FakePrinter printer(FakePrinter::Behaviour::ReadAndClose);
  cupsd_->add_queue("Receipt", socket_uri(printer));
  // No reason is passed to the tool, so a disabled queue shows the "Paused" that the expected
  // detail ends with.
  cupsd_->run(GetParam().tool, {"Receipt"});
  const PrintReply expected = reply_failure("offline", GetParam().detail);

  EXPECT_EQ(run([&](const PrintServices& s, PrintReplyFn done) {
              orv_status(s, kReceipt, std::move(done));
            }),
            expected);
  EXPECT_EQ(run([&](const PrintServices& s, PrintReplyFn done) {
              orv_print(s, kReceipt, "G0A=", std::move(done));
            }),
            expected);
  // The refusal must come before submission: the server has no record of a job, and the printer
  // saw no connection.
  EXPECT_TRUE(job_titles(cupsd_->socket(), "Receipt").empty());
  EXPECT_EQ(printer.accepted(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, QueueThatCannotPrint,
                         ::testing::Values(HeldQueueCase{"disabled", "cupsdisable",
                                                         "CUPS has stopped this printer: Paused"},
                                           HeldQueueCase{"rejecting", "cupsreject",
                                                         "CUPS is refusing jobs for this printer"}),
                         [](const auto& row) { return row.param.name; });

TEST_F(CupsPrinters, UnknownQueueIsNotFound) {
  // With another queue installed, the failure comes from the name not matching rather than from an
  // empty server.
  cupsd_->add_queue("Receipt", "socket://127.0.0.1:9");
  const PrintReply not_found =
      reply_failure("not_found", "That printer isn't installed on this PC");
  const Target kitchen = InstalledTarget{"Kitchen"};
  EXPECT_EQ(run([&](const PrintServices& s, PrintReplyFn done) {
              orv_print(s, kitchen, "G0A=", std::move(done));
            }),
            not_found);
  EXPECT_EQ(run([&](const PrintServices& s, PrintReplyFn done) {
              orv_status(s, kitchen, std::move(done));
            }),
            not_found);
}

TEST_F(CupsPrinters, ServerThatStopsAnsweringFailsEachCallWithinTheTimeLimit) {
  cupsd_->add_queue("Receipt", "socket://127.0.0.1:9");
  // The queue is added before the freeze because lpadmin needs an answering server. The short
  // limits make the calls below give up well within kReplyLimit.
  use_limits(CupsLimits{1000, 1.0});
  // The stopped process keeps its listening socket, so this is a server that is silent, unlike the
  // one that has gone in the last test.
  cupsd_->freeze();
  const PrintReply late =
      reply_failure("spooler", "The CUPS printing service did not answer in time");
  EXPECT_EQ(run([&](const PrintServices& s, PrintReplyFn done) {
              orv_status(s, kReceipt, std::move(done));
            }),
            late);
  EXPECT_EQ(run([&](const PrintServices& s, PrintReplyFn done) {
              orv_print(s, kReceipt, "G0A=", std::move(done));
            }),
            late);
  // Listing has no failure kind such as "spooler"; its error is the bare text.
  auto listed = list();
  ASSERT_FALSE(listed.ok());
  EXPECT_EQ(listed.error(), "The CUPS printing service did not answer in time");
  cupsd_->thaw();
  EXPECT_EQ(run([&](const PrintServices& s, PrintReplyFn done) {
              orv_status(s, kReceipt, std::move(done));
            }),
            reply_ok())
      << "each call has a connection of its own: the next one works again";
}

TEST_F(CupsPrinters, ServerThatHasGoneIsUnreachable) {
  cupsd_->add_queue("Receipt", "socket://127.0.0.1:9");
  // The folder outlives the scheduler, so socket() still gives the path the message names. The
  // second stop() in TearDown finds no process and does nothing.
  cupsd_->stop();
  auto reply = run([&](const PrintServices& s, PrintReplyFn done) {
    orv_print(s, kReceipt, "G0A=", std::move(done));
  });
  const std::string detail = "The CUPS printing service can't be reached at " + cupsd_->socket();
  EXPECT_EQ(reply, reply_failure("spooler", detail));
  auto listed = list();
  ASSERT_FALSE(listed.ok());
  EXPECT_EQ(listed.error(), detail);
}

}  // namespace
}  // namespace orv::core
