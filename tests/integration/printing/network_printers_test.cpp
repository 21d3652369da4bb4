// The network transport against real fake printers on loopback. The loopback
// destination is handed to the transport directly; the target checks that
// refuse loopback in the program are not part of this path.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <random>

#include "core/printing/net_print.hpp"
#include "support/dropped_reply.hpp"
#include "support/fake_printer.hpp"

namespace orv::core {
namespace {

using orv::testing::FakePrinter;
using Behaviour = FakePrinter::Behaviour;
using Clock = std::chrono::steady_clock;

NetworkDestination loopback(std::uint16_t port) { return {{{127, 0, 0, 1}}, port}; }

Bytes random_job(std::size_t size, unsigned seed = 7) {
  std::mt19937 generator(seed);
  Bytes bytes(size);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(generator());
  return bytes;
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A printer's behaviour and the size of the job sent to it.
struct PrinterCase {
  std::string name;
  Behaviour behaviour;
  std::size_t size;
};

class PrinterThatTakesTheJob : public ::testing::TestWithParam<PrinterCase> {};

TEST_P(PrinterThatTakesTheJob, ReceivesExactlyTheBytesAndTheJobSucceeds) {
  FakePrinter printer(GetParam().behaviour);
  const Bytes job = random_job(GetParam().size);
  const auto start = Clock::now();
  auto result = send_to_network_printer(loopback(printer.port()), job);
  RecordProperty("seconds", std::to_string(seconds_since(start)));
  ASSERT_TRUE(result.ok()) << GetParam().name << ": " << result.error().text;
  ASSERT_TRUE(printer.wait_closed(1));
  const auto connections = printer.connections();
  ASSERT_EQ(connections.size(), 1u);
  EXPECT_EQ(connections[0].bytes, job) << GetParam().name;
  EXPECT_TRUE(connections[0].saw_end) << "the sending side was shut down";
}

INSTANTIATE_TEST_SUITE_P(
    Printers, PrinterThatTakesTheJob,
    ::testing::Values(PrinterCase{"reads and closes", Behaviour::ReadAndClose, 4096},
                      PrinterCase{"reads and closes, largest job", Behaviour::ReadAndClose, 262'144},
                      PrinterCase{"holds the line silently", Behaviour::HoldSilent, 4096},
                      PrinterCase{"reads slowly, long after the drain", Behaviour::ReadSlowly, 250'000},
                      PrinterCase{"streams without end", Behaviour::Stream, 4096}),
    [](const auto& param) { return std::to_string(param.index); });

// A printer that drops the connection before it has plainly taken the job
// (a reset, or a close before the job reached it) must never be reported as
// printed, however much of the job the socket buffers had accepted.
class PrinterThatDropsTheJob : public ::testing::TestWithParam<PrinterCase> {};

TEST_P(PrinterThatDropsTheJob, IsNeverReportedAsPrinted) {
  FakePrinter printer(GetParam().behaviour);
  constexpr int kJobs = 20;
  for (int i = 0; i < kJobs; ++i) {
    auto result = send_to_network_printer(loopback(printer.port()), random_job(GetParam().size));
    ASSERT_FALSE(result.ok()) << GetParam().name << ": job " << i << " reported printed";
    EXPECT_TRUE(orv::testing::dropped_reply(to_reply(result.error()),
                                            "127.0.0.1:" + std::to_string(printer.port())))
        << GetParam().name << ": " << result.error().text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Printers, PrinterThatDropsTheJob,
    ::testing::Values(PrinterCase{"resets on accept, small job", Behaviour::ResetAtOnce, 64},
                      PrinterCase{"resets on accept, largest job", Behaviour::ResetAtOnce, 262'144},
                      PrinterCase{"closes on accept, small job", Behaviour::CloseAtOnce, 64},
                      PrinterCase{"closes on accept, largest job", Behaviour::CloseAtOnce, 262'144},
                      PrinterCase{"resets mid-job, largest job", Behaviour::ResetMidJob, 262'144}),
    [](const auto& param) { return std::to_string(param.index); });

TEST(NetworkPrinter, ResetAfterReadingIsAnIoFailureInTheSystemsWords) {
  // The printer read the job, then reset instead of closing: from this side
  // that looks the same as a printer that threw the job away.
  FakePrinter printer(Behaviour::ResetAfterRead);
  auto result = send_to_network_printer(loopback(printer.port()), random_job(4096));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(to_reply(result.error()),
            reply_failure("io", "127.0.0.1:" + std::to_string(printer.port()) +
                                    ": Connection reset by peer (os error 104)"));
}

TEST(NetworkPrinter, PrinterThatResetsBeforeReadingTheWholeJobDidNotPrintIt) {
  // The job fits in the two sides' socket buffers, so every send succeeds at
  // once; the printer reads a little of it slowly, then resets with most of
  // it still unacknowledged in this side's queue.
  FakePrinter printer(Behaviour::ReadSlowlyThenReset);
  const auto start = Clock::now();
  auto result = send_to_network_printer(loopback(printer.port()), random_job(250'000));
  RecordProperty("seconds", std::to_string(seconds_since(start)));
  ASSERT_FALSE(result.ok()) << "reported printed";
  EXPECT_EQ(to_reply(result.error()),
            reply_failure("timeout", "The printer did not take the whole receipt"));
  ASSERT_TRUE(printer.wait_closed(1));
  EXPECT_LT(printer.connections()[0].bytes.size(), 250'000u);
}

TEST(NetworkPrinter, SilentPrinterIsLeftAfterTheDrain) {
  FakePrinter printer(Behaviour::HoldSilent);
  ASSERT_TRUE(send_to_network_printer(loopback(printer.port()), Bytes{'x'}).ok());
  // The transport closed its side long before the printer's own hold ran out:
  // the printer's connection is still open now, and the job is over.
  EXPECT_TRUE(printer.connections().empty());
  ASSERT_TRUE(printer.wait_closed(1));
}

TEST(NetworkPrinter, ClosedPortIsOfflineWithThePortWrittenTwice) {
  const std::uint16_t port = orv::testing::closed_loopback_port();
  for (bool probe : {false, true}) {
    auto result = probe ? probe_network_printer(loopback(port))
                        : send_to_network_printer(loopback(port), Bytes{'x'});
    ASSERT_FALSE(result.ok());
    const std::string p = std::to_string(port);
    EXPECT_EQ(to_reply(result.error()),
              reply_failure("offline", "127.0.0.1:" + p +
                                           " refused the connection (is it a printer on port " +
                                           p + "?)"));
  }
}

TEST(NetworkPrinter, ResetWhileSendingIsOffline) {
  // A job far larger than the socket buffers cannot be swallowed before the
  // reset arrives.
  FakePrinter printer(Behaviour::ResetAtOnce, "127.0.0.1", 0, 4096);
  auto result = send_to_network_printer(loopback(printer.port()), Bytes(32u << 20, 0x41));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(to_reply(result.error()),
            reply_failure("offline", "127.0.0.1:" + std::to_string(printer.port()) +
                                         " closed the connection"));
}

TEST(NetworkPrinter, PrinterThatStopsReadingTimesOut) {
  FakePrinter printer(Behaviour::StopReading, "127.0.0.1", 0, 4096);
  const auto start = Clock::now();
  auto result = send_to_network_printer(loopback(printer.port()), Bytes(32u << 20, 0x41));
  RecordProperty("seconds", std::to_string(seconds_since(start)));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(to_reply(result.error()),
            reply_failure("timeout", "The printer did not answer in time"));
}

TEST(NetworkPrinter, ProbeOpensAndClosesWithoutSending) {
  FakePrinter printer(Behaviour::ReadAndClose);
  ASSERT_TRUE(probe_network_printer(loopback(printer.port())).ok());
  ASSERT_TRUE(printer.wait_closed(1));
  const auto connections = printer.connections();
  ASSERT_EQ(connections.size(), 1u);
  EXPECT_TRUE(connections[0].bytes.empty());
  EXPECT_TRUE(connections[0].saw_end);
}

TEST(NetworkPrinter, NoSocketIsLeftOpen) {
  // Every path closes its socket: after many jobs of every kind the process
  // holds no more descriptors than before.
  auto count_fds = [] {
    std::size_t count = 0;
    for (int fd = 0; fd < 4096; ++fd) {
      if (::fcntl(fd, F_GETFD) != -1) ++count;
    }
    return count;
  };
  const std::size_t before = count_fds();
  {
    FakePrinter reads(Behaviour::ReadAndClose);
    FakePrinter resets(Behaviour::ResetAfterRead);
    const std::uint16_t closed = orv::testing::closed_loopback_port();
    for (int i = 0; i < 5; ++i) {
      (void)send_to_network_printer(loopback(reads.port()), Bytes{'a'});
      (void)send_to_network_printer(loopback(resets.port()), Bytes{'b'});
      (void)send_to_network_printer(loopback(closed), Bytes{'c'});
      (void)probe_network_printer(loopback(reads.port()));
      (void)probe_network_printer(loopback(closed));
    }
    ASSERT_TRUE(reads.wait_closed(10));
    ASSERT_TRUE(resets.wait_closed(5));
  }
  EXPECT_EQ(count_fds(), before);
}

}  // namespace
}  // namespace orv::core
