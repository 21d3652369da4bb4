// The network transport's paths driven through a scripted socket layer:
// call order, EINTR retry, short and zero sends, mode-switch failures, how
// the drain decides delivery, and a closed socket on every path.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>

#include "core/printing/net_print.hpp"
#include "fake_socket_layer.hpp"
#include "support/param_name.hpp"

namespace orv::core {
namespace {

using orv::testing::FakeSocketLayer;
using platform::SocketCategory;

const NetworkDestination kPrinter{{{192, 168, 1, 50}}, 9100};
// Seven bytes, two of them not letters. The short-send scripts below are worked out against this
// length.
const Bytes kJob = {'h', 'e', 'l', 'l', 'o', 0x1B, 0x40};

TEST(SendToNetworkPrinter, SendsEverythingThenShutsDownDrainsAndCloses) {
  FakeSocketLayer sockets;
  auto result = send_to_network_printer(sockets, kPrinter, kJob);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(sockets.sent, kJob);
  // Sends, receives, receive time-outs and acknowledgement checks are counted apart and do not
  // appear in this list. The socket goes back to blocking before the wait, and the send time-out
  // is set before any byte leaves. The so_error near the end belongs to the drain, which looks for
  // a reset after the printer has closed in order.
  EXPECT_EQ(sockets.calls,
            (std::vector<std::string>{"open", "non_blocking", "connect", "blocking", "wait 4000",
                                      "no_delay", "send_timeout 7000", "shutdown_send",
                                      "so_error", "close"}));
  EXPECT_TRUE(sockets.open.empty());
  // The first receive time-out is the whole drain, rounded up to a millisecond.
  ASSERT_FALSE(sockets.receive_timeouts.empty());
  EXPECT_LE(sockets.receive_timeouts.front().count(), 600);
  // The bounds form a range because the time left is measured on a real clock, and a little has
  // passed by the first receive.
  EXPECT_GT(sockets.receive_timeouts.front().count(), 500);
}

TEST(SendToNetworkPrinter, ShortSendsContinueWithTheRest) {
  FakeSocketLayer sockets;
  // The first two sends take 2 and 1 bytes. The third offers to take 100 but is capped at the 4
  // that remain, so the job is complete after three sends.
  sockets.send_script = {{2, {}}, {1, {}}, {100, {}}};
  ASSERT_TRUE(send_to_network_printer(sockets, kPrinter, kJob).ok());
  EXPECT_EQ(sockets.sent, kJob);
  EXPECT_EQ(sockets.sends, 3);
}

TEST(SendToNetworkPrinter, InterruptedSendIsRepeated) {
  FakeSocketLayer sockets;
  // Two interruptions move no bytes, the third send takes 3, and the fourth finds the script empty
  // and takes the other 4.
  sockets.send_script = {{{}, 10004}, {{}, 10004}, {3, {}}};
  ASSERT_TRUE(send_to_network_printer(sockets, kPrinter, kJob).ok());
  EXPECT_EQ(sockets.sent, kJob);
  EXPECT_EQ(sockets.sends, 4);
}

TEST(SendToNetworkPrinter, ZeroBytesSentIsAnIoFailure) {
  FakeSocketLayer sockets;
  // Going on after a send that accepts nothing could loop without progress, so it ends the job
  // even though 3 bytes have already gone out.
  sockets.send_script = {{3, {}}, {0, {}}};
  auto result = send_to_network_printer(sockets, kPrinter, kJob);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), (NetFailure{NetFailure::Kind::Io,
                                        "192.168.1.50:9100: failed to write whole buffer"}));
  EXPECT_TRUE(sockets.open.empty());
  EXPECT_EQ(sockets.closes, 1);
}

TEST(SendToNetworkPrinter, FailedSendEndsTheJob) {
  FakeSocketLayer sockets;
  // A reset while sending is reported as the printer closing the connection. The same code met
  // after the whole job was sent gives the system's words instead, as the drain cases show.
  sockets.send_script = {{{}, 10054}};
  auto result = send_to_network_printer(sockets, kPrinter, kJob);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(),
            (NetFailure{NetFailure::Kind::Offline, "192.168.1.50:9100 closed the connection"}));
  EXPECT_EQ(sockets.sends, 1);
  EXPECT_TRUE(sockets.open.empty());
}

TEST(SendToNetworkPrinter, SendTimeoutIsTimeout) {
  FakeSocketLayer sockets;
  // A send that runs into its time-out fails as Timeout and not as Io, and the reply carries a
  // fixed sentence without the address.
  sockets.send_script = {{{}, 10060}};
  auto result = send_to_network_printer(sockets, kPrinter, kJob);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().kind, NetFailure::Kind::Timeout);
  EXPECT_EQ(to_reply(result.error()).detail, "The printer did not answer in time");
}

TEST(SendToNetworkPrinter, NoDelayFailureIsIgnored) {
  FakeSocketLayer sockets;
  // Losing this option does not stop the bytes from arriving, so the job carries on. The send
  // time-out in the next test is treated more strictly.
  sockets.no_delay_error = 10022;
  ASSERT_TRUE(send_to_network_printer(sockets, kPrinter, kJob).ok());
  EXPECT_EQ(sockets.sent, kJob);
  EXPECT_TRUE(sockets.open.empty());
}

TEST(SendToNetworkPrinter, SendTimeoutOptionFailureClosesAndFails) {
  FakeSocketLayer sockets;
  // The job stops before its first byte, since without this limit a printer that stops reading
  // could hold a blocking send indefinitely.
  sockets.send_timeout_error = 10022;
  auto result = send_to_network_printer(sockets, kPrinter, kJob);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), (NetFailure{NetFailure::Kind::Io,
                                        "192.168.1.50:9100: message 10022 (os error 10022)"}));
  EXPECT_EQ(sockets.sends, 0);
  EXPECT_TRUE(sockets.open.empty());
}

// How a job that was sent whole ends: delivered when the printer closes in
// order having acknowledged the whole job, or the drain runs out; a reset or
// other error before then means the printer dropped the job, and the reply
// says so in the system's words.
struct DrainCase {
  std::string name;
  std::function<void(FakeSocketLayer&)> setup;
  std::optional<NetFailure> expected;  // nullopt: delivered
  // Tells a drain that stopped at the right point from one that read on. It is 0 where the
  // shutdown fails, because the drain is then not entered.
  int receive_calls;
};

class DrainEndings : public ::testing::TestWithParam<DrainCase> {};

TEST_P(DrainEndings, DecideWhetherTheJobWasDelivered) {
  FakeSocketLayer sockets;
  GetParam().setup(sockets);
  auto result = send_to_network_printer(sockets, kPrinter, kJob);
  if (GetParam().expected) {
    ASSERT_FALSE(result.ok()) << GetParam().name;
    EXPECT_EQ(result.error(), *GetParam().expected) << GetParam().name;
  } else {
    // The error text is streamed only when the check fails, so a successful result is never asked
    // for its error.
    EXPECT_TRUE(result.ok()) << GetParam().name << ": " << result.error().text;
  }
  // Holds for every row, failures included: these cases go wrong only after the whole job has been
  // sent.
  EXPECT_EQ(sockets.sent, kJob) << GetParam().name;
  EXPECT_EQ(sockets.receives, GetParam().receive_calls) << GetParam().name;
  EXPECT_TRUE(sockets.open.empty()) << GetParam().name;
  EXPECT_EQ(sockets.closes, 1) << GetParam().name;
}

// Builds the failure from the fake layer's message, so 10054 gives "message 10054 (os error
// 10054)" after the address. Its kind is Io, unlike a reset during sending.
NetFailure dropped(int code) {
  const std::string c = std::to_string(code);
  return {NetFailure::Kind::Io, "192.168.1.50:9100: message " + c + " (os error " + c + ")"};
}

using Steps = std::deque<FakeSocketLayer::SendStep>;

std::function<void(FakeSocketLayer&)> receives(Steps steps) {
  // The steps are captured by value because the table's functions run long after the argument that
  // held them is gone.
  return [steps](FakeSocketLayer& s) { s.receive_script = steps; };
}

// A receive script that runs out reports an orderly close. So no steps means one receive, replies
// of 256 and 17 bytes mean three, and an interruption means two. Silence ends the drain as
// delivered whether the system calls it a time-out or would-block. The last two rows fail at the
// shutdown, where the connection is already gone.
INSTANTIATE_TEST_SUITE_P(
    Table, DrainEndings,
    ::testing::Values(
        DrainCase{"closes in order at once", receives({}), std::nullopt, 1},
        DrainCase{"replies, then closes in order", receives({{256, {}}, {17, {}}}), std::nullopt,
                  3},
        DrainCase{"silent until the drain runs out", receives({{{}, 10060}}), std::nullopt, 1},
        DrainCase{"receive time-out as would-block", receives({{{}, 10035}}), std::nullopt, 1},
        DrainCase{"interrupted receive is repeated", receives({{{}, 10004}}), std::nullopt, 2},
        DrainCase{"resets at once", receives({{{}, 10054}}), dropped(10054), 1},
        DrainCase{"replies, then resets", receives({{256, {}}, {17, {}}, {{}, 10054}}),
                  dropped(10054), 3},
        DrainCase{"connection aborted", receives({{{}, 10053}}), dropped(10053), 1},
        DrainCase{"any other receive error", receives({{{}, 10022}}), dropped(10022), 1},
        DrainCase{"closes in order, the job acknowledged a moment later",
                  [](FakeSocketLayer& s) { s.unacknowledged_checks = 3; }, std::nullopt, 1},
        DrainCase{"closes in order where the system cannot tell what was acknowledged",
                  [](FakeSocketLayer& s) { s.acknowledged_error = 10045; }, std::nullopt, 1},
        // Closed before the job reached it: the job meets a reset.
        DrainCase{"closes in order with a reset pending",
                  [](FakeSocketLayer& s) { s.pending = 10054; }, dropped(10054), 1},
        DrainCase{"closes in order, then the unacknowledged job meets a reset",
                  [](FakeSocketLayer& s) {
                    // The job stays unacknowledged while the pending error is read as 0 twice and
                    // then as a reset. An orderly close followed by such a reset means the job was
                    // not taken.
                    s.unacknowledged_checks = 1000;
                    s.pending_script = {0, 0, 10054};
                  },
                  dropped(10054), 1},
        DrainCase{"closes in order and never acknowledges the job",
                  [](FakeSocketLayer& s) { s.unacknowledged_checks = 1'000'000; },
                  NetFailure{NetFailure::Kind::Offline, "192.168.1.50:9100 closed the connection"},
                  1},
        DrainCase{"shutdown finds the connection gone",
                  [](FakeSocketLayer& s) { s.shutdown_error = 10057; }, dropped(10057), 0},
        DrainCase{"shutdown finds the connection reset",
                  [](FakeSocketLayer& s) { s.shutdown_error = 10054; }, dropped(10054), 0}),
    orv::testing::ParamName{});

// A printer that keeps the line open past the drain: the job is printed once
// it has acknowledged every byte, for as long as it keeps taking bytes, and
// not when it stops taking them, resets first, or runs past the limit.
struct SilentDrainCase {
  // There is no receive count here, unlike in the drain table: these waits run against the clock,
  // so the number of receives can vary.
  std::string name;
  std::function<void(FakeSocketLayer&)> setup;
  std::optional<NetFailure> expected;  // nullopt: delivered
};

class AfterASilentDrain : public ::testing::TestWithParam<SilentDrainCase> {};

TEST_P(AfterASilentDrain, TheJobIsPrintedOnlyOnceThePrinterHasEveryByte) {
  FakeSocketLayer sockets;
  // The printer says nothing during the drain; what it sends after is
  // scripted by the case (by default: it closes its side).
  sockets.receive_script = {{{}, 10060}};
  // Runs after the first receive step is in place, so a case must append to the script. Replacing
  // it would lose the silent drain that the case depends on.
  GetParam().setup(sockets);
  JobLimits limits;
  // Short limits keep the suite quick, as the waits take real time. The stall limit is well below
  // the overall one, so a printer that stops and one that never finishes are ended by different
  // limits.
  limits.drain = std::chrono::milliseconds(5);
  limits.acknowledgement_stall = std::chrono::milliseconds(150);
  limits.acknowledgement_limit = std::chrono::milliseconds(600);
  auto result = send_to_network_printer(sockets, kPrinter, kJob, limits);
  if (GetParam().expected) {
    ASSERT_FALSE(result.ok()) << GetParam().name;
    EXPECT_EQ(result.error(), *GetParam().expected) << GetParam().name;
  } else {
    EXPECT_TRUE(result.ok()) << GetParam().name << ": " << result.error().text;
  }
  EXPECT_TRUE(sockets.open.empty()) << GetParam().name;
}

// One text covers every way of ending with the job unfinished, whether by stall, overall limit or
// reset.
const NetFailure kNotTaken{NetFailure::Kind::Timeout, "The printer did not take the whole receipt"};

// The printer answers the wait's receives with its own time-outs: the line
// stays open and quiet.
void quiet(FakeSocketLayer& s) {
  // The count is large because an empty script reports a close. Running out during the wait would
  // turn a quiet open line into a printer that has closed its side.
  for (int i = 0; i < 100000; ++i) s.receive_script.push_back({{}, 10060});
}

// Three things decide the outcome: whether every byte is acknowledged, whether the mark still
// moves, and whether an error is pending. The first row sets nothing, so the first acknowledgement
// check already succeeds. Rows that leave moving_marks unset have a layer that cannot report a
// mark at all.
INSTANTIATE_TEST_SUITE_P(
    Table, AfterASilentDrain,
    ::testing::Values(
        SilentDrainCase{"everything acknowledged by the drain's end", [](FakeSocketLayer&) {},
                        std::nullopt},
        SilentDrainCase{"acknowledged a little after the drain",
                        [](FakeSocketLayer& s) {
                          quiet(s);
                          // The mark can be read but does not move, so the three failed checks
                          // must be over before the 150 ms stall limit runs out.
                          s.moving_marks = 0;
                          s.unacknowledged_checks = 3;
                        },
                        std::nullopt},
        SilentDrainCase{"takes bytes for long after the drain, then has them all",
                        [](FakeSocketLayer& s) {
                          quiet(s);
                          // The mark has far more moves than the 2000 failed checks, so the
                          // printer is seen taking bytes until it has them all and the stall limit
                          // does not end the wait.
                          s.moving_marks = 1'000'000;
                          s.unacknowledged_checks = 2000;
                        },
                        std::nullopt},
        SilentDrainCase{"talks, closes its side, then acknowledges the rest",
                        [](FakeSocketLayer& s) {
                          // After the silent drain the printer sends 256 bytes, then the script is
                          // empty and it closes its side. The close alone does not settle the job:
                          // the wait goes on through five failed checks until the rest is
                          // acknowledged.
                          s.receive_script.push_back({256, {}});
                          s.moving_marks = 0;
                          s.unacknowledged_checks = 5;
                        },
                        std::nullopt},
        SilentDrainCase{"stops taking bytes with the job unfinished",
                        [](FakeSocketLayer& s) {
                          quiet(s);
                          // The mark moves ten times and then sticks with the job unfinished, so
                          // the 150 ms stall limit ends the wait.
                          s.moving_marks = 10;
                          s.unacknowledged_checks = 1'000'000'000;
                        },
                        kNotTaken},
        SilentDrainCase{"takes bytes without end, past the limit",
                        [](FakeSocketLayer& s) {
                          quiet(s);
                          // The mark keeps moving, so the stall limit cannot end this one. Only
                          // the 600 ms overall limit does.
                          s.moving_marks = 1'000'000'000;
                          s.unacknowledged_checks = 1'000'000'000;
                        },
                        kNotTaken},
        SilentDrainCase{"resets with the job unfinished, seen as the pending error",
                        [](FakeSocketLayer& s) {
                          quiet(s);
                          s.moving_marks = 1'000'000;
                          s.unacknowledged_checks = 1'000'000'000;
                          // The pending error reads as 0 three times and as a reset on the fourth.
                          // As bytes are still unacknowledged, the reply says the receipt was not
                          // taken and does not quote the reset.
                          s.pending_script = {0, 0, 0, 10054};
                        },
                        kNotTaken},
        SilentDrainCase{"resets with the job unfinished, seen by a receive",
                        [](FakeSocketLayer& s) {
                          // With the time-out already in the script, the reset is the third
                          // receive. It gives the same result as one found through the pending
                          // error.
                          s.receive_script.push_back({{}, 10060});
                          s.receive_script.push_back({{}, 10054});
                          s.moving_marks = 1'000'000;
                          s.unacknowledged_checks = 1'000'000'000;
                        },
                        kNotTaken},
        SilentDrainCase{"resets once it has everything",
                        [](FakeSocketLayer& s) {
                          quiet(s);
                          // The acknowledgement check succeeds from the start, yet the pending
                          // reset still fails the job. The reply now quotes the system, since the
                          // printer did have every byte.
                          s.pending = 10054;
                        },
                        dropped(10054)},
        SilentDrainCase{"where the system cannot tell what was acknowledged",
                        [](FakeSocketLayer& s) {
                          quiet(s);
                          // If the system cannot say what was acknowledged, the job counts as
                          // delivered, because nothing shows that it was lost.
                          s.acknowledged_error = 10045;
                        },
                        std::nullopt}),
    orv::testing::ParamName{});

TEST(SendToNetworkPrinter, DrainStopsWhenTheReceiveTimeOutCannotBeSet) {
  FakeSocketLayer sockets;
  // A receive without a time-out could block for as long as the printer stays silent, so the drain
  // is skipped. The job has been sent by then and still counts as delivered.
  sockets.receive_timeout_error = 10022;
  ASSERT_TRUE(send_to_network_printer(sockets, kPrinter, kJob).ok());
  EXPECT_EQ(sockets.receives, 0);
  EXPECT_TRUE(sockets.open.empty());
}

struct ConnectCase {
  std::string name;
  std::function<void(FakeSocketLayer&)> setup;
  NetFailure expected;
  int closes;  // sockets closed (0 when none was opened)
};

class ConnectFailures : public ::testing::TestWithParam<ConnectCase> {};

TEST_P(ConnectFailures, AreClassifiedAndLeaveNoSocketOpen) {
  // Printing and probing must report a connection failure alike, so each case runs through both.
  // The fake is new each time, or scripts and close counts would carry over.
  for (bool probe : {false, true}) {
    FakeSocketLayer sockets;
    GetParam().setup(sockets);
    auto result = probe ? probe_network_printer(sockets, kPrinter)
                        : send_to_network_printer(sockets, kPrinter, kJob);
    ASSERT_FALSE(result.ok()) << GetParam().name;
    EXPECT_EQ(result.error(), GetParam().expected) << GetParam().name;
    EXPECT_TRUE(sockets.open.empty()) << GetParam().name;
    EXPECT_EQ(sockets.closes, GetParam().closes) << GetParam().name;
    // No byte of the job may go out on a connection that was not fully set up.
    EXPECT_TRUE(sockets.sent.empty());
  }
}

// Used for a refusal at once and for one found after the wait, which must read the same.
const NetFailure kRefused{NetFailure::Kind::Offline,
                          "192.168.1.50:9100 refused the connection (is it a printer on port "
                          "9100?)"};
const NetFailure kTimeout{NetFailure::Kind::Timeout, "The printer did not answer in time"};

// The rows follow the connection steps in order. Only the first expects no close, because no
// handle exists when opening fails. From the mode switch on, the socket has to be closed exactly
// once.
INSTANTIATE_TEST_SUITE_P(
    Table, ConnectFailures,
    ::testing::Values(
        ConnectCase{"socket creation", [](FakeSocketLayer& s) { s.open_error = 10024; },
                    {NetFailure::Kind::Io, "192.168.1.50:9100: message 10024 (os error 10024)"},
                    0},
        ConnectCase{"non-blocking switch", [](FakeSocketLayer& s) { s.non_blocking_error = 10038; },
                    {NetFailure::Kind::Io, "192.168.1.50:9100: message 10038 (os error 10038)"},
                    1},
        // The switch back fails after a connect that worked: still a failure.
        ConnectCase{"blocking switch",
                    [](FakeSocketLayer& s) {
                      // Connecting at once skips the wait, so the switch back to blocking is the
                      // only step that can fail here.
                      s.connect_start = platform::ConnectStart::Connected;
                      s.blocking_error = 10038;
                    },
                    {NetFailure::Kind::Io, "192.168.1.50:9100: message 10038 (os error 10038)"},
                    1},
        ConnectCase{"refused at once", [](FakeSocketLayer& s) { s.connect_error = 10061; },
                    kRefused, 1},
        ConnectCase{"wait times out",
                    [](FakeSocketLayer& s) { s.wait_outcome = platform::WaitOutcome::TimedOut; },
                    kTimeout, 1},
        ConnectCase{"select fails", [](FakeSocketLayer& s) { s.wait_error = 10022; },
                    {NetFailure::Kind::Io, "192.168.1.50:9100: message 10022 (os error 10022)"},
                    1},
        ConnectCase{"pending refused",
                    [](FakeSocketLayer& s) {
                      // NotWritable does not say what went wrong. The code has to ask for the
                      // pending error, and 10061 then gives the same text as a refusal at once.
                      s.wait_outcome = platform::WaitOutcome::NotWritable;
                      s.pending = 10061;
                    },
                    kRefused, 1},
        ConnectCase{"pending unreachable",
                    [](FakeSocketLayer& s) {
                      s.wait_outcome = platform::WaitOutcome::NotWritable;
                      s.pending = 10065;
                    },
                    {NetFailure::Kind::Offline, "192.168.1.50:9100 can't be reached from this PC"},
                    1},
        ConnectCase{"SO_ERROR itself fails",
                    [](FakeSocketLayer& s) {
                      s.wait_outcome = platform::WaitOutcome::NotWritable;
                      // The query itself fails, so its own code is reported, as there is no
                      // pending error to show.
                      s.pending_error_call_error = 10038;
                    },
                    {NetFailure::Kind::Io, "192.168.1.50:9100: message 10038 (os error 10038)"},
                    1}));

TEST(ConnectWithLimit, NotWritableWithoutPendingErrorCountsAsConnected) {
  FakeSocketLayer sockets;
  // The pending error keeps its default of 0. Without an error to report the connection counts as
  // made, and the whole job goes out.
  sockets.wait_outcome = platform::WaitOutcome::NotWritable;
  ASSERT_TRUE(send_to_network_printer(sockets, kPrinter, kJob).ok());
  EXPECT_EQ(sockets.sent, kJob);
}

TEST(ConnectWithLimit, ImmediateConnectSkipsTheWait) {
  FakeSocketLayer sockets;
  sockets.connect_start = platform::ConnectStart::Connected;
  ASSERT_TRUE(probe_network_printer(sockets, kPrinter).ok());
  // Even without a wait the socket is put back to blocking. A probe then shuts down both
  // directions, while a job shuts down only its sending side.
  EXPECT_EQ(sockets.calls, (std::vector<std::string>{"open", "non_blocking", "connect",
                                                     "blocking", "shutdown_both", "close"}));
}

TEST(ProbeNetworkPrinter, SendsAndReadsNothing) {
  FakeSocketLayer sockets;
  // The probe already has its answer once the connection stands, so a failed shutdown changes
  // nothing. For a job the same code is a failure.
  sockets.shutdown_error = 10057;  // ignored
  ASSERT_TRUE(probe_network_printer(sockets, kPrinter).ok());
  EXPECT_EQ(sockets.sends, 0);
  EXPECT_EQ(sockets.receives, 0);
  EXPECT_TRUE(sockets.open.empty());
}

struct ClassifyCase {
  SocketCategory category;
  NetFailure expected;
};

class Classify : public ::testing::TestWithParam<ClassifyCase> {};

// Calls the classifier directly, which also reaches categories that the fake layer's code table
// does not produce, such as BrokenPipe. The address and port differ from the other tests, so a
// fixed text would be noticed.
TEST_P(Classify, GivesTheMemberAndText) {
  const NetworkDestination destination{{{10, 0, 0, 7}}, 9105};
  EXPECT_EQ(classify_socket_failure({GetParam().category, "Some text (os error 1)"}, destination),
            GetParam().expected);
}

const std::string kClosed = "10.0.0.7:9105 closed the connection";
const std::string kUnreachable = "10.0.0.7:9105 can't be reached from this PC";

// Only the Other row passes the system's text on; the rest use fixed sentences. Interrupted has no
// row, as interrupted sends and receives are repeated and not reported. WouldBlock counts as a
// time-out, matching how the drain treats it.
INSTANTIATE_TEST_SUITE_P(
    Table, Classify,
    ::testing::Values(
        ClassifyCase{SocketCategory::Refused,
                     {NetFailure::Kind::Offline,
                      "10.0.0.7:9105 refused the connection (is it a printer on port 9105?)"}},
        ClassifyCase{SocketCategory::Reset, {NetFailure::Kind::Offline, kClosed}},
        ClassifyCase{SocketCategory::Aborted, {NetFailure::Kind::Offline, kClosed}},
        ClassifyCase{SocketCategory::NotConnected, {NetFailure::Kind::Offline, kClosed}},
        ClassifyCase{SocketCategory::BrokenPipe, {NetFailure::Kind::Offline, kClosed}},
        ClassifyCase{SocketCategory::HostUnreachable, {NetFailure::Kind::Offline, kUnreachable}},
        ClassifyCase{SocketCategory::NetworkUnreachable,
                     {NetFailure::Kind::Offline, kUnreachable}},
        ClassifyCase{SocketCategory::AddressNotAvailable,
                     {NetFailure::Kind::Offline, kUnreachable}},
        ClassifyCase{SocketCategory::WouldBlock, {NetFailure::Kind::Timeout, "The printer did not answer in time"}},
        ClassifyCase{SocketCategory::TimedOut, {NetFailure::Kind::Timeout, "The printer did not answer in time"}},
        ClassifyCase{SocketCategory::Other,
                     {NetFailure::Kind::Io, "10.0.0.7:9105: Some text (os error 1)"}}));

}  // namespace
}  // namespace orv::core
