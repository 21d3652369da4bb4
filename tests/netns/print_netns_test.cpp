// orv_print end to end through dispatch_command to fake printers on private
// addresses. The binary refuses to run unless it is inside a fresh network
// namespace that holds the printers' addresses on its loopback device, so
// nothing it sends can reach a real network.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "core/bridge/command_bridge.hpp"
#include "core/url/reference_urls.hpp"
#include "orv_build_settings.hpp"
#include "support/base64.hpp"
#include "support/dropped_reply.hpp"
#include "support/fake_host.hpp"
#include "support/fake_printer.hpp"
#include "support/param_name.hpp"
#include "support/runtime_host.hpp"

namespace orv::core {
namespace {

using orv::testing::base64;
using orv::testing::FakeHost;
using orv::testing::FakePrinter;
using orv::testing::RecordingResponder;

// Both addresses must be on the loopback device before main() lets a test run. Several expected
// messages spell them out as text, so a changed address has to be changed there too.
constexpr const char* kPrinterA = "10.77.0.5";
constexpr const char* kPrinterB = "10.77.0.6";

// The standard fixes the sequence mt19937 gives for a seed, so the same seed and size always
// produce the same bytes. Tests use this to build the expected job again, as receipt(3), instead
// of keeping it, and give jobs different seeds to tell them apart.
std::vector<std::uint8_t> receipt(unsigned seed, std::size_t size = 4096) {
  std::mt19937 generator(seed);
  std::vector<std::uint8_t> bytes(size);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(generator());
  return bytes;
}

// Tests start calls with print() or status(), which return at once with a responder, then wait for
// the answers and compare what the fake printer received. All calls of a test share the host, the
// commands and the lock table, because queueing at one printer works only through a shared table.
class PrintEndToEnd : public ::testing::Test {
 protected:
  PrintEndToEnd() {
    bind_print_commands(commands);
    // The bridge checks the calling page's address, so the page has to lie under the site the
    // program was built for. RefusedPageSendsNothing replaces it with a foreign address.
    host.set_url("main", std::string(orv::build::kSiteUrl) + "bills/12?table=4");
  }

  // Does not wait for the job, so two calls in a row are both under way at once. Whoever needs the
  // result calls wait() on the responder first.
  std::shared_ptr<RecordingResponder> print(const std::string& address,
                                            const std::vector<std::uint8_t>& bytes) {
    auto responder = std::make_shared<RecordingResponder>();
    PageCall call;
    call.command = "orv_print";
    call.args = {{"target", {{"kind", "network"}, {"host", address}, {"port", 9100}}},
                 {"dataB64", base64(bytes)}};
    call.webview = WebViewRef{"main"};
    call.responder = responder;
    const Bridge bridge{host, commands, locks, urls};
    // True means that the call was taken up, not that it worked: a call from a refused page also
    // gets true here and then a rejected answer.
    EXPECT_TRUE(dispatch_command(bridge, std::move(call)));
    return responder;
  }

  // Sends the same target as print() but no data, so that a status can be asked of a printer that
  // is busy with a job.
  std::shared_ptr<RecordingResponder> status(const std::string& address) {
    auto responder = std::make_shared<RecordingResponder>();
    PageCall call;
    call.command = "orv_status";
    call.args = {{"target", {{"kind", "network"}, {"host", address}, {"port", 9100}}}};
    call.webview = WebViewRef{"main"};
    call.responder = responder;
    const Bridge bridge{host, commands, locks, urls};
    EXPECT_TRUE(dispatch_command(bridge, std::move(call)));
    return responder;
  }

  FakeHost host;
  CommandBindings commands;
  // Holds the printers in use. Several tests expect size 0 once all calls are answered, which
  // proves that entries do not pile up.
  PrintLocks locks;
  const ReferenceUrls urls = make_reference_urls(orv::build::kSiteUrl, orv::build::kLocalOrigin);
};

bool overlap(const FakePrinter::Connection& a, const FakePrinter::Connection& b) {
  // Strict comparisons, so a connection that opens at the very moment another closes does not
  // overlap it. Times 0 to 300 and 300 to 600 give false, since 300 < 300 fails; 0 to 400 and 10
  // to 410 give true.
  return a.opened < b.closed && b.opened < a.closed;
}

TEST_F(PrintEndToEnd, TwoCallsToOnePrinterArriveOneAfterTheOther) {
  // The printer holds each connection for 300 ms after reading. Without that pause two jobs let
  // through together could finish too fast for their overlap to show.
  FakePrinter printer(FakePrinter::Behaviour::ReadAndClose, kPrinterA, 9100, 0,
                      std::chrono::milliseconds(300));
  const auto first_bytes = receipt(1);
  const auto second_bytes = receipt(2);
  auto first = print(kPrinterA, first_bytes);
  auto second = print(kPrinterA, second_bytes);
  ASSERT_TRUE(first->wait());
  ASSERT_TRUE(second->wait());
  EXPECT_EQ(first->value(), Json({{"ok", true}}));
  EXPECT_EQ(second->value(), Json({{"ok", true}}));
  // The connections are complete only once closed, so this wait has to come before their bytes and
  // closing times are read.
  ASSERT_TRUE(printer.wait_closed(2));
  const auto connections = printer.connections();
  ASSERT_EQ(connections.size(), 2u);
  EXPECT_FALSE(overlap(connections[0], connections[1]));
  // Each job arrived whole on its own connection.
  std::set<std::vector<std::uint8_t>> received{connections[0].bytes, connections[1].bytes};
  EXPECT_EQ(received, (std::set<std::vector<std::uint8_t>>{first_bytes, second_bytes}));
}

TEST_F(PrintEndToEnd, CallsToTwoPrintersOverlap) {
  // Both printers hold their connection for 400 ms. Had the second call waited for the first, its
  // connection would open only after the other had closed, and overlap() would be false.
  FakePrinter a(FakePrinter::Behaviour::ReadAndClose, kPrinterA, 9100, 0,
                std::chrono::milliseconds(400));
  FakePrinter b(FakePrinter::Behaviour::ReadAndClose, kPrinterB, 9100, 0,
                std::chrono::milliseconds(400));
  auto to_a = print(kPrinterA, receipt(3));
  auto to_b = print(kPrinterB, receipt(4));
  ASSERT_TRUE(to_a->wait());
  ASSERT_TRUE(to_b->wait());
  EXPECT_EQ(to_a->value(), Json({{"ok", true}}));
  EXPECT_EQ(to_b->value(), Json({{"ok", true}}));
  ASSERT_TRUE(a.wait_closed(1));
  ASSERT_TRUE(b.wait_closed(1));
  EXPECT_TRUE(overlap(a.connections()[0], b.connections()[0]));
  EXPECT_EQ(a.connections()[0].bytes, receipt(3));
  EXPECT_EQ(b.connections()[0].bytes, receipt(4));
}

TEST_F(PrintEndToEnd, RefusedPageSendsNothing) {
  FakePrinter printer(FakePrinter::Behaviour::ReadAndClose, kPrinterA, 9100);
  host.set_url("main", "https://elsewhere.example/");
  auto refused = print(kPrinterA, receipt(5));
  ASSERT_TRUE(refused->wait());
  EXPECT_TRUE(refused->rejected());
  EXPECT_EQ(refused->value(), Json("This page can't use the till bridge"));
  // Lets any work still queued finish before the printer is asked, so that a late connection could
  // not slip past the count.
  host.wait_idle();
  EXPECT_EQ(printer.accepted(), 0u);
  EXPECT_EQ(locks.size(), 0u);
}

TEST_F(PrintEndToEnd, ClosedPortIsOffline) {
  // The address is on loopback but nothing listens on its port, so the kernel refuses at once.
  // This needs no time limit, unlike a printer that stays silent.
  auto responder = print(kPrinterB, receipt(6));
  ASSERT_TRUE(responder->wait());
  EXPECT_EQ(responder->value(),
            Json({{"ok", false},
                  {"error", "offline"},
                  {"detail", "10.77.0.6:9100 refused the connection (is it a printer on port 9100?)"}}));
}

TEST_F(PrintEndToEnd, DrawerPulseAndTestPageArriveByteForByte) {
  FakePrinter printer(FakePrinter::Behaviour::ReadAndClose, kPrinterA, 9100);
  const Json target = {{"kind", "network"}, {"host", kPrinterA}, {"port", 9100}};
  const Bridge bridge{host, commands, locks, urls};

  auto drawer = std::make_shared<RecordingResponder>();
  ASSERT_TRUE(dispatch_command(
      bridge, PageCall{"orv_open_drawer", {{"target", target}, {"pin", 1}}, false,
                       WebViewRef{"main"}, drawer, {}}));
  ASSERT_TRUE(drawer->wait());
  EXPECT_EQ(drawer->value(), Json({{"ok", true}}));
  // Waiting for the drawer's connection to close before sending the page fixes the order:
  // connection 0 is the pulse and connection 1 the page.
  ASSERT_TRUE(printer.wait_closed(1));

  auto page = std::make_shared<RecordingResponder>();
  ASSERT_TRUE(dispatch_command(
      bridge, PageCall{"orv_test_print",
                       {{"target", target}, {"width", 42}, {"stamp", "15/12/2026 04:00"}}, false,
                       WebViewRef{"main"}, page, {}}));
  ASSERT_TRUE(page->wait());
  EXPECT_EQ(page->value(), Json({{"ok", true}}));
  ASSERT_TRUE(printer.wait_closed(2));

  const auto connections = printer.connections();
  // The third byte follows the requested pin: 0x01 here for pin 1, and 0x00 for pin 0 in the
  // ordering test below.
  EXPECT_EQ(connections[0].bytes, (std::vector<std::uint8_t>{0x1B, 0x70, 0x01, 0x19, 0xFA}));
  const std::string received(connections[1].bytes.begin(), connections[1].bytes.end());
  EXPECT_EQ(received.substr(0, 8), std::string("\x1B\x40\x1B\x74\x10\x1B\x61\x01", 8));
  // The version comes from the host, so a new version number does not break this check.
  EXPECT_NE(received.find("\nNetwork printer 10.77.0.5:9100\n15/12/2026 04:00\nApp " +
                          host.version() + "\n"),
            std::string::npos);
  EXPECT_NE(received.find("Paper width: 42 characters\n"), std::string::npos);
  // The length is given because the last byte is zero; built from the bare literal, the string
  // would stop after three bytes.
  EXPECT_EQ(received.substr(received.size() - 4), std::string("\x1D\x56\x42\x00", 4));
}

TEST_F(PrintEndToEnd, AddressWithoutARouteCannotBeReached) {
  // Nothing in this namespace routes 10.77.0.9: the system reports it unreachable.
  auto responder = print("10.77.0.9", receipt(7));
  ASSERT_TRUE(responder->wait());
  // An address without a route gives the same "offline" error as a closed port. Only the detail
  // tells the two apart, so it is compared too.
  EXPECT_EQ(responder->value(),
            Json({{"ok", false},
                  {"error", "offline"},
                  {"detail", "10.77.0.9:9100 can't be reached from this PC"}}));
}

TEST_F(PrintEndToEnd, StatusAnswersWhileAJobIsPrinting) {
  // The 1500 ms hold keeps the job open long enough for the status to be asked and answered in the
  // meantime.
  FakePrinter printer(FakePrinter::Behaviour::ReadAndClose, kPrinterA, 9100, 0,
                      std::chrono::milliseconds(1500));
  auto job = print(kPrinterA, receipt(8));
  // Wait until the job's connection is open, then ask for the status.
  for (int i = 0; i < 1000 && printer.accepted() == 0; ++i) {
    // At most 1000 rounds of 5 ms, so about 5 s. If the job never connects, the check below fails
    // instead of the test hanging.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(printer.accepted(), 1u);
  auto probe = status(kPrinterA);
  ASSERT_TRUE(probe->wait());
  EXPECT_EQ(probe->value(), Json({{"ok", true}}));
  // A status that queued behind the job could be answered only after it, and the job would then
  // have its own answer by now.
  EXPECT_FALSE(job->answered()) << "the status did not wait for the job";
  ASSERT_TRUE(job->wait());
  EXPECT_EQ(job->value(), Json({{"ok", true}}));
}

// Turns the JSON answer back into a PrintReply so that it can be compared with the replies the
// code builds. A missing "ok" counts as a failure and missing texts become empty.
PrintReply reply_of(const Json& value) {
  if (value.value("ok", false)) return reply_ok();
  return reply_failure(value.value("error", ""), value.value("detail", ""));
}

// Calls queued at a misbehaving printer: what each call gets, and a bound on
// when the last one has its answer. The bounds are generous; they prove that
// no call waits without end, not how fast a call is.
struct Misbehaviour {
  std::string name;
  std::optional<FakePrinter::Behaviour> behaviour;  // nullopt: never accepts
  std::size_t size;
  int calls;
  // Dropped leaves the exact wording to dropped_reply(), and TimedOut asks for one fixed text. The
  // third value accepts two texts, because the amount the socket buffers take in decides which one
  // the call ends with.
  enum class Reply { Dropped, TimedOut, NotTakenOrTimedOut } reply;
  // Measured from before the first call to the last answer, so it covers the whole queue and not a
  // single call.
  std::chrono::seconds bound;
};

// Each row of the table runs as a test of its own with a new fixture, so no row inherits locks or
// connections from another.
class MisbehavingPrinter : public PrintEndToEnd,
                           public ::testing::WithParamInterface<Misbehaviour> {};

TEST_P(MisbehavingPrinter, EveryQueuedCallGetsItsReplyInBoundedTime) {
  const auto& row = GetParam();
  // Exactly one of these two is set, depending on the row. They are declared outside the branches
  // so that the printer lives until all the calls are answered.
  std::unique_ptr<FakePrinter> printer;
  std::unique_ptr<orv::testing::FullAcceptQueue> silent;
  if (row.behaviour) {
    // A small receive buffer, so the printer's side swallows little of a job.
    printer = std::make_unique<FakePrinter>(*row.behaviour, kPrinterA, 9100, 4096);
  } else {
    silent = std::make_unique<orv::testing::FullAcceptQueue>(kPrinterA, 9100);
  }
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::shared_ptr<RecordingResponder>> calls;
  // All calls go out before any is waited for, so the later ones really queue behind the first.
  // Each gets its own seed and so its own bytes.
  for (int i = 0; i < row.calls; ++i) calls.push_back(print(kPrinterA, receipt(10 + i, row.size)));
  // The 120 s lie above every bound in the table. They stop a lost answer from hanging the run,
  // while the row's own bound is checked below.
  for (auto& call : calls) ASSERT_TRUE(call->wait(std::chrono::seconds(120))) << row.name;
  const auto last = std::chrono::steady_clock::now() - start;
  // Puts the measured time into the test report, so that it can be seen how near a row comes to
  // its bound.
  RecordProperty("last_call_ms",
                 std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(last).count()));
  EXPECT_LT(last, row.bound) << row.name;

  const PrintReply timed_out = reply_failure("timeout", "The printer did not answer in time");
  for (auto& call : calls) {
    // A call whose connection failed must not be answered a second time, for example once by the
    // send and once by a time-out.
    EXPECT_EQ(call->calls(), 1);
    const PrintReply reply = reply_of(call->value());
    switch (row.reply) {
      case Misbehaviour::Reply::Dropped:
        EXPECT_TRUE(orv::testing::dropped_reply(reply, "10.77.0.5:9100"))
            << row.name << ": " << call->value().dump();
        break;
      case Misbehaviour::Reply::TimedOut:
        EXPECT_EQ(reply, timed_out) << row.name;
        break;
      case Misbehaviour::Reply::NotTakenOrTimedOut:
        EXPECT_TRUE(reply == reply_failure("timeout", "The printer did not take the whole receipt") ||
                    reply == timed_out)
            << row.name << ": " << call->value().dump();
        break;
    }
  }
  EXPECT_EQ(locks.size(), 0u) << "the printer left the table";
}

using Behaviour = FakePrinter::Behaviour;
using std::chrono::seconds;

// The large jobs are 262144 bytes, 64 times the 4096-byte receive buffer asked for above, so the
// printer's side cannot simply absorb one before it misbehaves. The small jobs suit the rows where
// the connection fails before the size matters.
INSTANTIATE_TEST_SUITE_P(
    Table, MisbehavingPrinter,
    ::testing::Values(
        Misbehaviour{"resets on accept", Behaviour::ResetAtOnce, 4096, 20,
                     Misbehaviour::Reply::Dropped, seconds(20)},
        Misbehaviour{"resets mid-job", Behaviour::ResetMidJob, 262'144, 10,
                     Misbehaviour::Reply::Dropped, seconds(20)},
        Misbehaviour{"accepts and closes at once", Behaviour::CloseAtOnce, 4096, 20,
                     Misbehaviour::Reply::Dropped, seconds(20)},
        // Twenty calls one connect limit (4 s) each would take 80 s; the calls
        // queued behind the first get its time-out at once.
        Misbehaviour{"never accepts, calls queued", std::nullopt, 4096, 20,
                     Misbehaviour::Reply::TimedOut, seconds(30)},
        // When the socket buffers take the whole job, the printer still never
        // acknowledges the bytes its own buffer cannot hold: not taken.
        // Otherwise the send runs into its time limit.
        Misbehaviour{"never reads a full-size job", Behaviour::StopReading, 262'144, 5,
                     Misbehaviour::Reply::NotTakenOrTimedOut, seconds(40)}),
    orv::testing::ParamName{});

// Many prints at once over ten printers: each job arrives byte for byte,
// exactly once, and jobs for one printer never overlap.
TEST_F(PrintEndToEnd, ThousandPrintsOverTenPrintersArriveWholeOnceAndInTurn) {
  // The ten printers share one address and differ only in their port, 9100 to 9109, so jobs have
  // to be kept apart by port as well.
  constexpr int kPrinters = 10;
  constexpr int kEach = 100;
  std::vector<std::unique_ptr<FakePrinter>> printers;
  for (int p = 0; p < kPrinters; ++p) {
    printers.push_back(std::make_unique<FakePrinter>(FakePrinter::Behaviour::ReadAndClose,
                                                     kPrinterA, static_cast<std::uint16_t>(9100 + p)));
  }
  std::vector<std::shared_ptr<RecordingResponder>> calls;
  // Multisets, because they count repeats: a job printed twice, or one missing, makes the
  // comparison fail. Order is left out here and tested separately below.
  std::vector<std::multiset<std::vector<std::uint8_t>>> sent(kPrinters);
  const Bridge bridge{host, commands, locks, urls};
  for (int i = 0; i < kPrinters * kEach; ++i) {
    // Deals the calls out in turn: calls 0, 10 and 20 go to printer 0, calls 1, 11 and 21 to
    // printer 1. Every printer gets 100 jobs, and the calls for different printers are mixed.
    const int p = i % kPrinters;
    // The seeds run from 1000 to 1999, one for each call, so a job that reached the wrong printer
    // would show up.
    auto bytes = receipt(1000 + static_cast<unsigned>(i), 512);
    sent[static_cast<std::size_t>(p)].insert(bytes);
    auto responder = std::make_shared<RecordingResponder>();
    ASSERT_TRUE(dispatch_command(
        bridge, PageCall{"orv_print",
                         {{"target", {{"kind", "network"}, {"host", kPrinterA}, {"port", 9100 + p}}},
                          {"dataB64", base64(bytes)}},
                         false, WebViewRef{"main"}, responder, {}}));
    calls.push_back(responder);
  }
  for (auto& call : calls) {
    ASSERT_TRUE(call->wait(std::chrono::seconds(120)));
    EXPECT_EQ(call->value(), Json({{"ok", true}}));
  }
  for (int p = 0; p < kPrinters; ++p) {
    auto& printer = *printers[static_cast<std::size_t>(p)];
    ASSERT_TRUE(printer.wait_closed(kEach));
    auto connections = printer.connections();
    // Exactly 100 connections for 100 jobs means that no job was sent again on a second
    // connection.
    ASSERT_EQ(connections.size(), static_cast<std::size_t>(kEach));
    std::multiset<std::vector<std::uint8_t>> received;
    for (const auto& connection : connections) received.insert(connection.bytes);
    EXPECT_EQ(received, sent[static_cast<std::size_t>(p)]) << "printer " << p;
    // Once sorted by opening time it is enough to compare neighbours: if each connection closes
    // before the next opens, no two further apart can overlap either.
    std::sort(connections.begin(), connections.end(),
              [](const auto& a, const auto& b) { return a.opened < b.opened; });
    for (std::size_t c = 1; c < connections.size(); ++c) {
      EXPECT_FALSE(overlap(connections[c - 1], connections[c])) << "printer " << p;
    }
  }
  EXPECT_EQ(locks.size(), 0u);
}

TEST_F(PrintEndToEnd, CallsMadeTogetherReachASlowPrinterInTheOrderMade) {
  // The printer holds each connection a while after reading it, so later
  // calls are all waiting while the first prints.
  FakePrinter printer(FakePrinter::Behaviour::ReadAndClose, kPrinterA, 9100, 0,
                      std::chrono::milliseconds(20));
  const Json target = {{"kind", "network"}, {"host", kPrinterA}, {"port", 9100}};
  const Bridge bridge{host, commands, locks, urls};
  std::vector<std::vector<std::uint8_t>> expected;
  std::vector<std::shared_ptr<RecordingResponder>> replies;
  for (int i = 0; i < 30; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "job-%02d\n", i);
    // Copies the text up to but not including its terminating zero, so the printer should receive
    // just these 7 bytes, such as "job-00" and a newline.
    expected.emplace_back(name, name + std::strlen(name));
    replies.push_back(print(kPrinterA, expected.back()));
  }
  // The drawer pulse right after the last receipt comes after it.
  auto drawer = std::make_shared<RecordingResponder>();
  ASSERT_TRUE(dispatch_command(bridge, PageCall{"orv_open_drawer", {{"target", target}, {"pin", 0}},
                                                false, WebViewRef{"main"}, drawer, {}}));
  // The pulse goes to the end of both lists, so the loop and the counts below cover 31 jobs: 30
  // receipts and the drawer.
  replies.push_back(drawer);
  expected.push_back({0x1B, 0x70, 0x00, 0x19, 0xFA});

  for (auto& reply : replies) {
    ASSERT_TRUE(reply->wait());
    EXPECT_EQ(reply->value(), Json({{"ok", true}}));
  }
  ASSERT_TRUE(printer.wait_closed(expected.size()));
  auto connections = printer.connections();
  // Puts the connections in the order they were opened, which is what the test is about. The list
  // comparison at the end then checks order and content together.
  std::sort(connections.begin(), connections.end(),
            [](const auto& a, const auto& b) { return a.opened < b.opened; });
  std::vector<std::vector<std::uint8_t>> received;
  for (const auto& connection : connections) received.push_back(connection.bytes);
  EXPECT_EQ(received, expected);
}

TEST_F(PrintEndToEnd, ATestPageWithAStampOfAnyLengthPrintsItsFirstFortyCharacters) {
  FakePrinter printer(FakePrinter::Behaviour::ReadAndClose, kPrinterA, 9100);
  const Json target = {{"kind", "network"}, {"host", kPrinterA}, {"port", 9100}};
  const Bridge bridge{host, commands, locks, urls};
  // A stamp of 5000 characters whose first 40 differ from the rest, so a single 'Z' on the page
  // proves that the cut came too late.
  const std::string stamp = std::string(40, 's') + std::string(4960, 'Z');
  auto page = std::make_shared<RecordingResponder>();
  ASSERT_TRUE(dispatch_command(
      bridge, PageCall{"orv_test_print", {{"target", target}, {"width", 48}, {"stamp", stamp}},
                       false, WebViewRef{"main"}, page, {}}));
  ASSERT_TRUE(page->wait());
  EXPECT_EQ(page->value(), Json({{"ok", true}}));
  ASSERT_TRUE(printer.wait_closed(1));
  const auto bytes = printer.connections()[0].bytes;
  const std::string received(bytes.begin(), bytes.end());
  // The newlines on both sides prove that the line holds exactly 40 characters, neither fewer nor
  // more.
  EXPECT_NE(received.find("\n" + std::string(40, 's') + "\n"), std::string::npos);
  // Searches the whole page, so the fixed text of the test page must not contain a capital Z
  // either.
  EXPECT_EQ(received.find('Z'), std::string::npos);
}

// A blocking pool of five threads with three shared seats stands in for the
// program's 256 and 32, so a handful of dead printers would be enough to
// fill it. Dead printers are addresses of the namespace's own whose port has
// a full accept queue: every connection attempt goes unanswered until the
// connect limit.
TEST(PrintStarvation, DeadPrintersAndStatusStormsNeverHoldUpAWorkingPrinter) {
  constexpr std::uint16_t kDeadPort = 9105;
  orv::testing::FullAcceptQueue black_hole("0.0.0.0", kDeadPort);
  FakePrinter healthy(FakePrinter::Behaviour::ReadAndClose, kPrinterA, 9100);
  // The 5 is the number of blocking threads, and the 3 given to the lock table below is the number
  // of shared seats. The dead printers further down are counted against these, so change them
  // together.
  orv::testing::RuntimeHost host(1, 5);
  PrintLocks locks(3);
  CommandBindings commands;
  bind_print_commands(commands);
  const Bridge bridge{host, commands, locks,
                      make_reference_urls(orv::build::kSiteUrl, orv::build::kLocalOrigin)};
  auto call = [&](const char* command, const std::string& address, std::uint16_t port) {
    auto responder = std::make_shared<RecordingResponder>();
    Json args = {{"target", {{"kind", "network"}, {"host", address}, {"port", port}}}};
    // Only a print carries data; a status call goes out with the target alone.
    if (std::string(command) == "orv_print") args["dataB64"] = base64(receipt(7, 64));
    PageCall page_call{command, std::move(args), false, WebViewRef{"main"}, responder, {}};
    EXPECT_TRUE(dispatch_command(bridge, std::move(page_call)));
    return responder;
  };

  // The till's own printer has printed before.
  auto first = call("orv_print", kPrinterA, 9100);
  ASSERT_TRUE(first->wait());
  ASSERT_EQ(first->value(), Json({{"ok", true}}));

  std::vector<std::shared_ptr<RecordingResponder>> dead;
  // Five dead printers are as many as the pool has threads and more than the three shared seats.
  // If each could hold a thread, none would be left for the working printer. The 200 status calls
  // then press on one further dead address.
  for (int i = 1; i <= 5; ++i) dead.push_back(call("orv_print", "10.79.0." + std::to_string(i), kDeadPort));
  for (int i = 0; i < 200; ++i) dead.push_back(call("orv_status", "10.79.1.1", kDeadPort));

  auto receipt_reply = call("orv_print", kPrinterA, 9100);
  ASSERT_TRUE(receipt_reply->wait(std::chrono::seconds(60)));
  EXPECT_EQ(receipt_reply->value(), Json({{"ok", true}}));
  // It went out while every dead printer was still waiting out its connect
  // limit, not after one of them.
  std::size_t answered = 0;
  // Has to be read straight after the receipt's answer. Later the connect limits run out, the dead
  // calls get their time-outs, and the count would no longer prove anything.
  for (auto& responder : dead) answered += responder->answered() ? 1 : 0;
  EXPECT_EQ(answered, 0u);

  const Json no_answer = {
      {"ok", false}, {"error", "timeout"}, {"detail", "The printer did not answer in time"}};
  for (auto& responder : dead) {
    ASSERT_TRUE(responder->wait(std::chrono::seconds(60)));
    EXPECT_EQ(responder->value(), no_answer);
  }
  // Two connections: the print made at the start and the receipt sent among the dead calls.
  EXPECT_TRUE(healthy.wait_closed(2));
}

// True only inside a namespace of the test's own: loopback is the only
// device, and it carries the printers' private addresses.
bool inside_own_namespace(std::string& why) {
  // if_nameindex asks the kernel (netlink), so it sees this namespace's
  // devices; /sys may still show the host's.
  std::set<std::string> devices;
  // If the lookup fails, the set stays empty and does not equal {"lo"}, so a failure ends in a
  // refusal and not in a run.
  if (struct if_nameindex* names = ::if_nameindex()) {
    // The array has no length; an entry with index 0 marks its end.
    for (struct if_nameindex* it = names; it->if_index != 0; ++it) devices.insert(it->if_name);
    ::if_freenameindex(names);
  }
  // Compares the whole set, so one extra device is enough to refuse, and so is a missing lo.
  if (devices != std::set<std::string>{"lo"}) {
    why = "network devices other than lo are present";
    return false;
  }
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) {
    why = "getifaddrs failed";
    return false;
  }
  std::set<std::string> addresses;
  for (ifaddrs* it = list; it; it = it->ifa_next) {
    // An interface may be listed without an address, so the pointer has to be tested before its
    // family is read. Other families are passed over because the printers' addresses are IPv4.
    if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET) continue;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(it->ifa_addr)->sin_addr, text,
                sizeof text);
    if (std::string(it->ifa_name) == "lo") addresses.insert(text);
  }
  ::freeifaddrs(list);
  // Both addresses are required, because the tests open fake printers on them and count on a
  // closed port at the second being refused locally.
  if (!addresses.count(kPrinterA) || !addresses.count(kPrinterB)) {
    why = "10.77.0.5 and 10.77.0.6 are not on lo";
    return false;
  }
  return true;
}

}  // namespace
}  // namespace orv::core

int main(int argc, char** argv) {
  std::string why;
  // Comes before GoogleTest reads its arguments, so even listing the tests needs the namespace.
  if (!orv::core::inside_own_namespace(why)) {
    std::fprintf(stderr,
                 "refusing to run outside a fresh network namespace (%s); run it through "
                 "ctest, which wraps it in unshare --net\n",
                 why.c_str());
    // A non-zero exit makes a run in the wrong place count as failed and not as passed with no
    // tests run.
    return 1;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
