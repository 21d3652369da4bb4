// The print commands' check order, replies, locks, abnormal job ends and the
// one warning for failed jobs, with scripted sockets and spooler.
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "core/printing/print_commands.hpp"
#include "core/util/log.hpp"
#include "fake_socket_layer.hpp"
#include "fake_spooler.hpp"
#include "support/log_capture.hpp"

namespace orv::core {
namespace {

using orv::testing::FakeSocketLayer;
using orv::testing::FakeSpooler;

// Runs jobs on threads of its own, or drops or refuses them, or holds them
// until the test lets them run.
class Pool {
 public:
  enum class Mode { Run, Drop, Throw, Hold };
  // Held jobs are started before the join, so a job that a test left waiting still runs. Each
  // thread must be joined, because destroying a joinable std::thread ends the process.
  ~Pool() {
    release();
    for (auto& thread : threads_) thread.join();
  }
  // The lambda keeps a pointer to this Pool and reads mode at each spawn, so a test can change the
  // mode between commands; the Pool must outlive each copy of the spawner.
  BlockingSpawner spawner() {
    return [this](std::function<void()> job) {
      // Counted before the mode is looked at, so refused, dropped and held jobs count as spawned
      // too.
      ++spawned;
      if (mode == Mode::Throw) throw std::runtime_error("thread limit reached");
      // Returning destroys the job without a call. The code under test has to notice that and
      // still reply, which the "dropped" case below relies on.
      if (mode == Mode::Drop) return;
      if (mode == Mode::Hold) {
        held_.push_back(std::move(job));
        return;
      }
      threads_.emplace_back(std::move(job));
    };
  }
  // Runs the held jobs.
  void release() {
    for (auto& job : held_) threads_.emplace_back(std::move(job));
    // The destructor calls release() again after a test has done so. Entries left here would be
    // moved-from functions, and a thread that calls an empty std::function throws and ends the
    // process.
    held_.clear();
  }
  Mode mode = Mode::Run;
  int spawned = 0;

 private:
  std::vector<std::thread> threads_;
  std::vector<std::function<void()>> held_;
};

class PrintCommands : public ::testing::Test {
 protected:
  // Builds a new value for each call, but its pointers lead to the fixture's members, so
  // successive commands in a test use the same locks and fakes. The caller may change its copy, as
  // AbnormalJobs does with sockets.
  PrintServices services() {
    PrintServices s;
    s.spawn_blocking = pool.spawner();
    s.locks = &locks;
    s.version = "2.3.4";
    s.sockets = &sockets;
    s.printers = &spooler_printers;
    return s;
  }

  // Runs a command and waits (bounded) for its one reply.
  template <typename Command>
  PrintReply run(Command command) {
    // std::promise cannot be copied, and a callback held in a std::function must be, hence the
    // shared_ptr. It also keeps the promise alive for a reply that arrives after the wait below
    // has given up.
    auto promise = std::make_shared<std::promise<PrintReply>>();
    auto future = promise->get_future();
    command([promise](PrintReply reply) { promise->set_value(std::move(reply)); });
    // A lost reply becomes a test failure after 20 seconds instead of a hang. The made-up "none"
    // reply then fails the caller's comparison as well.
    if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << "no reply";
      return reply_failure("none", "none");
    }
    return future.get();
  }

  Pool pool;
  PrintLocks locks;
  FakeSocketLayer sockets;
  FakeSpooler spooler;
  SpoolerPrinters spooler_printers{spooler};
};

const Target kNetwork = NetworkTarget{" 192.168.1.50 ", 9100};
// The port is in the allowed range, so it is the loopback address alone that gets this target
// refused.
const Target kBadNetwork = NetworkTarget{"127.0.0.1", 9100};

TEST_F(PrintCommands, PrintSendsTheDecodedBytesUnchanged) {
  auto reply = run([&](PrintReplyFn done) { orv_print(services(), kNetwork, "aGVsbG8=", done); });
  EXPECT_EQ(reply, reply_ok());
  EXPECT_EQ(sockets.sent, (Bytes{'h', 'e', 'l', 'l', 'o'}));
  EXPECT_EQ(locks.size(), 0u);  // the printer leaves the table once its job is over
}

// The command is stored as a function of the services because the table is built without a
// fixture; EarlyReplies passes in its own services when the test runs.
struct EarlyCase {
  std::string name;
  std::function<void(const PrintServices&, PrintReplyFn)> command;
  PrintReply expected;
};

class EarlyReplies : public PrintCommands, public ::testing::WithParamInterface<EarlyCase> {};

// An early reply must leave no trace: no entry in the lock table, no spawned job, no socket call.
// With nothing spawned, the reply has to come from the check itself.
TEST_P(EarlyReplies, ComeBeforeAnyLockOrJob) {
  auto reply = run([&](PrintReplyFn done) { GetParam().command(services(), done); });
  EXPECT_EQ(reply, GetParam().expected) << GetParam().name;
  EXPECT_EQ(locks.size(), 0u);
  EXPECT_EQ(pool.spawned, 0);
  EXPECT_TRUE(sockets.calls.empty());
}

const PrintReply kBadData = reply_failure("bad_data", "The print data was not valid");
const PrintReply kNotAllowed = reply_failure(
    "not_allowed",
    "Network printers must use a local IP address (10.x, 172.16-31.x or 192.168.x) and a port "
    "from 9100 to 9109");

// The "beats" rows break two rules at once to fix the order: data or pin is checked first, then
// the target. kBadNetwork would give not_allowed by itself, so another reply shows that the first
// check won. In "AB==" the second symbol, B, is 000001, and its low four bits belong to no byte
// and must be zero.
INSTANTIATE_TEST_SUITE_P(
    Table, EarlyReplies,
    ::testing::Values(
        EarlyCase{"empty data",
                  [](const PrintServices& s, PrintReplyFn d) { orv_print(s, kNetwork, "", d); },
                  kBadData},
        EarlyCase{
            "bad data beats a bad target",
            [](const PrintServices& s, PrintReplyFn d) { orv_print(s, kBadNetwork, "AB==", d); },
            kBadData},
        EarlyCase{"too large beats a bad target",
                  [](const PrintServices& s, PrintReplyFn d) {
                    // 256 KiB is 262,144 bytes, or 87,382 groups of four symbols, which makes
                    // 349,528. One symbol more is too large by length alone; as that length is no
                    // multiple of four, decoding first would have given bad_data.
                    orv_print(s, kBadNetwork, std::string(349'529, 'A'), d);
                  },
                  reply_failure("too_large", "The print is larger than 256 KB")},
        EarlyCase{
            "bad target",
            [](const PrintServices& s, PrintReplyFn d) { orv_print(s, kBadNetwork, "AAAA", d); },
            kNotAllowed},
        EarlyCase{"no printer name",
                  [](const PrintServices& s, PrintReplyFn d) {
                    orv_print(s, InstalledTarget{"   "}, "AAAA", d);
                  },
                  reply_failure("not_found", "No printer name was given")},
        EarlyCase{
            "pin 2 beats a bad target",
            [](const PrintServices& s, PrintReplyFn d) { orv_open_drawer(s, kBadNetwork, 2, d); },
            reply_failure("bad_data", "The drawer pin must be 0 (pin 2) or 1 (pin 5)")},
        EarlyCase{
            "drawer bad target",
            [](const PrintServices& s, PrintReplyFn d) { orv_open_drawer(s, kBadNetwork, 1, d); },
            kNotAllowed},
        EarlyCase{"test page bad target",
                  [](const PrintServices& s, PrintReplyFn d) {
                    orv_test_print(s, kBadNetwork, 48, "now", d);
                  },
                  kNotAllowed},
        EarlyCase{"test page no name",
                  [](const PrintServices& s, PrintReplyFn d) {
                    orv_test_print(s, InstalledTarget{""}, 48, "now", d);
                  },
                  reply_failure("not_found", "No printer name was given")},
        EarlyCase{"status bad target",
                  [](const PrintServices& s, PrintReplyFn d) { orv_status(s, kBadNetwork, d); },
                  kNotAllowed}));

TEST_F(PrintCommands, DrawerSendsThePulseForTheConnector) {
  auto reply = run([&](PrintReplyFn done) { orv_open_drawer(services(), kNetwork, 1, done); });
  EXPECT_EQ(reply, reply_ok());
  EXPECT_EQ(sockets.sent, (Bytes{0x1B, 0x70, 0x01, 0x19, 0xFA}));
}

TEST_F(PrintCommands, TestPageUsesTheVersionAndTheDocumentName) {
  spooler.printers[u"Bar"] = {};
  auto reply = run([&](PrintReplyFn done) {
    orv_test_print(services(), InstalledTarget{" Bar "}, 42, "now", done);
  });
  EXPECT_EQ(reply, reply_ok());
  EXPECT_EQ(spooler.documents, std::vector<std::u16string>{u"Orvane test page"});
  const std::string page(spooler.written.begin(), spooler.written.end());
  // The line break before Bar would not match if the spaces of " Bar " were still there. The
  // version comes from services(), the time text from the command's argument.
  EXPECT_NE(page.find("\nBar\nnow\nApp 2.3.4\n"), std::string::npos);
  EXPECT_NE(page.find("Paper width: 42 characters"), std::string::npos);
}

TEST_F(PrintCommands, DocumentNamesPerCommand) {
  spooler.printers[u"Bar"] = {};
  run([&](PrintReplyFn done) { orv_print(services(), InstalledTarget{"Bar"}, "AAAA", done); });
  run([&](PrintReplyFn done) { orv_open_drawer(services(), InstalledTarget{"Bar"}, 0, done); });
  EXPECT_EQ(spooler.documents,
            (std::vector<std::u16string>{u"Orvane receipt", u"Orvane cash drawer"}));
}

TEST_F(PrintCommands, NamesDifferingInCaseOrSpacesShareOneLock) {
  spooler.printers[u"Bar"] = {};
  // Both spellings are installed, so either job can succeed whichever spelling it opens; what they
  // share is the lock.
  spooler.printers[u"bar"] = {};
  // Hold keeps the first job unfinished while the second arrives. If it ran at once, the printer
  // could be free again and the counts below would depend on timing.
  pool.mode = Pool::Mode::Hold;
  auto first = std::make_shared<std::promise<PrintReply>>();
  auto second = std::make_shared<std::promise<PrintReply>>();
  orv_print(services(), InstalledTarget{"Bar"}, "AAAA",
            [first](PrintReply reply) { first->set_value(std::move(reply)); });
  orv_print(services(), InstalledTarget{" bar "}, "AAAA",
            [second](PrintReply reply) { second->set_value(std::move(reply)); });
  // One printer, one worker: the second job waits in the first one's queue.
  EXPECT_EQ(pool.spawned, 1);
  EXPECT_EQ(locks.size(), 1u);
  // A different printer gets a worker and a table entry of its own, so both counts go from 1 to 2.
  orv_print(services(), kNetwork, "AAAA", [](PrintReply) {});
  EXPECT_EQ(pool.spawned, 2);
  EXPECT_EQ(locks.size(), 2u);
  pool.release();
  auto first_reply = first->get_future();
  auto second_reply = second->get_future();
  ASSERT_EQ(second_reply.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(first_reply.get(), reply_ok());
  EXPECT_EQ(second_reply.get(), reply_ok());
  EXPECT_EQ(spooler.documents.size(), 2u);
}

TEST_F(PrintCommands, TransportFailuresResolveAsReplies) {
  sockets.connect_error = 10061;
  auto reply = run([&](PrintReplyFn done) { orv_print(services(), kNetwork, "AAAA", done); });
  EXPECT_EQ(reply, reply_failure("offline",
                                 "192.168.1.50:9100 refused the connection (is it a printer on "
                                 "port 9100?)"));
  // The lock is usable afterwards.
  sockets.connect_error.reset();
  EXPECT_EQ(run([&](PrintReplyFn done) { orv_print(services(), kNetwork, "AAAA", done); }),
            reply_ok());
}

// The name passes the early check, so a job does run and the spooler finds no such printer; an
// empty name gives not_found with another text and no job.
TEST_F(PrintCommands, SpoolerFailuresResolveAsReplies) {
  auto reply = run(
      [&](PrintReplyFn done) { orv_print(services(), InstalledTarget{"Nowhere"}, "AAAA", done); });
  EXPECT_EQ(reply, reply_failure("not_found", "That printer isn't installed on this PC"));
}

// mode decides what the pool does with the job; throw_inside swaps in ThrowingSockets, which needs
// Run, as a job that never runs reaches no socket.
struct AbnormalCase {
  std::string name;
  Pool::Mode mode;
  bool throw_inside;
  std::string detail;
};

class AbnormalJobs : public PrintCommands, public ::testing::WithParamInterface<AbnormalCase> {};

// Throws from inside the job, as a failing allocation or library would.
class ThrowingSockets final : public platform::SocketLayer {
 public:
  // This is the one method that throws. The others return plain results to complete the interface.
  // The text "out of sockets" has to appear in the reply after "the job failed: ".
  core::Result<platform::SocketHandle, platform::OsError> open_tcp() override {
    throw std::runtime_error("out of sockets");
  }
  core::Result<void, platform::OsError> set_blocking(platform::SocketHandle, bool) override { return {}; }
  core::Result<platform::ConnectStart, platform::OsError> connect(
      platform::SocketHandle, const std::array<std::uint8_t, 4>&, std::uint16_t) override {
    return platform::ConnectStart::Connected;
  }
  core::Result<platform::WaitOutcome, platform::OsError> wait_connected(
      platform::SocketHandle, std::chrono::milliseconds) override {
    return platform::WaitOutcome::Writable;
  }
  core::Result<platform::OsError, platform::OsError> pending_error(platform::SocketHandle) override {
    return 0;
  }
  core::Result<void, platform::OsError> set_no_delay(platform::SocketHandle) override { return {}; }
  core::Result<void, platform::OsError> set_send_timeout(platform::SocketHandle,
                                                         std::chrono::milliseconds) override {
    return {};
  }
  core::Result<void, platform::OsError> set_receive_timeout(platform::SocketHandle,
                                                            std::chrono::milliseconds) override {
    return {};
  }
  core::Result<std::size_t, platform::OsError> send(platform::SocketHandle, const std::uint8_t*,
                                                    std::size_t size) override {
    return size;
  }
  core::Result<std::size_t, platform::OsError> receive(platform::SocketHandle, std::uint8_t*,
                                                       std::size_t) override {
    return std::size_t{0};
  }
  core::Result<void, platform::OsError> shutdown_send(platform::SocketHandle) override { return {}; }
  core::Result<bool, platform::OsError> peer_has_all(platform::SocketHandle) override {
    return true;
  }
  core::Result<void, platform::OsError> shutdown_both(platform::SocketHandle) override { return {}; }
  void close(platform::SocketHandle) override {}
  platform::SocketCategory category(platform::OsError) const override {
    return platform::SocketCategory::Other;
  }
  std::string message(platform::OsError) const override { return {}; }
};

TEST_P(AbnormalJobs, GiveAnIoReply) {
  pool.mode = GetParam().mode;
  ThrowingSockets throwing;
  auto s = services();
  // Only this copy gets the throwing sockets; the print at the end calls services() again and so
  // has the fixture's fake.
  if (GetParam().throw_inside) s.sockets = &throwing;
  // A status query takes no printer lock and a print does, so both paths are run; either must
  // answer with the same reply.
  for (bool status : {false, true}) {
    auto reply = run([&](PrintReplyFn done) {
      if (status) {
        orv_status(s, kNetwork, done);
      } else {
        orv_print(s, kNetwork, "AAAA", done);
      }
    });
    EXPECT_EQ(reply, reply_failure("io", GetParam().detail)) << GetParam().name;
  }
  // A job that never ran leaves the printer free for the next one.
  EXPECT_EQ(locks.size(), 0u);
  pool.mode = Pool::Mode::Run;
  EXPECT_EQ(run([&](PrintReplyFn done) { orv_print(services(), kNetwork, "AAAA", done); }),
            reply_ok());
}

INSTANTIATE_TEST_SUITE_P(
    Table, AbnormalJobs,
    ::testing::Values(
        AbnormalCase{"dropped", Pool::Mode::Drop, false, "the job was cancelled before it ran"},
        AbnormalCase{"no thread", Pool::Mode::Throw, false,
                     "the job could not be started: thread limit reached"},
        AbnormalCase{"threw inside", Pool::Mode::Run, true, "the job failed: out of sockets"}));

TEST_F(PrintCommands, StatusProbesTheNetworkPrinterWithoutSending) {
  auto reply = run([&](PrintReplyFn done) { orv_status(services(), kNetwork, done); });
  EXPECT_EQ(reply, reply_ok());
  EXPECT_EQ(sockets.sends, 0);
  EXPECT_EQ(locks.size(), 0u);  // a status query takes no printer lock
}

TEST_F(PrintCommands, StatusAsksTheSpoolerWithTheTrimmedName) {
  // Indexing adds Bar under its trimmed name; a query for " Bar " as given would not match this
  // entry and could not report its paper status.
  spooler.printers[u"Bar"].status = 0x10;
  auto reply =
      run([&](PrintReplyFn done) { orv_status(services(), InstalledTarget{" Bar "}, done); });
  EXPECT_EQ(reply, reply_failure("offline", "The printer is out of paper"));
}

TEST_F(PrintCommands, StatusRunsWhileAJobHoldsThePrinterLock) {
  pool.mode = Pool::Mode::Hold;
  auto job = std::make_shared<std::promise<PrintReply>>();
  orv_print(services(), kNetwork, "AAAA",
            [job](PrintReply reply) { job->set_value(std::move(reply)); });
  ASSERT_EQ(locks.size(), 1u);  // the job has the printer and has not finished
  // The print is already held, so the switch affects only the status job. If status waited for the
  // lock, run() would give up after 20 seconds, because release() comes later.
  pool.mode = Pool::Mode::Run;
  auto reply = run([&](PrintReplyFn done) { orv_status(services(), kNetwork, done); });
  EXPECT_EQ(reply, reply_ok());
  pool.release();
  auto job_reply = job->get_future();
  ASSERT_EQ(job_reply.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(job_reply.get(), reply_ok());
}

TEST_F(PrintCommands, ListPrintersResolvesWithTheListOrRejectsWithTheText) {
  spooler.printers[u"Bar"] = {};
  auto promise = std::make_shared<std::promise<Result<Json>>>();
  auto future = promise->get_future();
  // A listing answers with Result<Json> instead of a PrintReply, so run() does not fit and the
  // promise is set up by hand.
  orv_list_printers(services(), [promise](Result<Json> r) { promise->set_value(std::move(r)); });
  ASSERT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  auto listed = future.get();
  ASSERT_TRUE(listed.ok());
  EXPECT_EQ(listed->dump(), R"([{"id":"Bar","name":"Bar","kind":"windows","port":"USB001"}])");

  spooler.failures["enum_size"] = 5;
  auto failed_promise = std::make_shared<std::promise<Result<Json>>>();
  auto failed_future = failed_promise->get_future();
  orv_list_printers(services(),
                    [failed_promise](Result<Json> r) { failed_promise->set_value(std::move(r)); });
  ASSERT_EQ(failed_future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  auto failed = failed_future.get();
  ASSERT_FALSE(failed.ok());
  // The error code 5 becomes 0x80070005, which is 2147942405 unsigned; taken as a signed 32-bit
  // number that is 2147942405 - 4294967296 = -2147024891. The system text is made from the first
  // form, and the number in brackets is the second.
  EXPECT_EQ(failed.error(), "System text 2147942405. (-2147024891)");
}

}  // namespace
}  // namespace orv::core

namespace orv::core {
namespace {

using LogRecorder = ::orv::testing::LogCapture;

TEST_F(PrintCommands, OnlyFailedJobsAreLoggedOnceAsWarnings) {
  LogRecorder recorder;
  // One scripted entry makes just the first send fail, with 10060 read as a timeout. The last
  // print of this test has to succeed; if it failed, there would be a second record.
  sockets.send_script = {{{}, 10060}};
  EXPECT_EQ(run([&](PrintReplyFn done) { orv_print(services(), kNetwork, "AAAA", done); }).error,
            "timeout");
  // Not logged: check failures, bad data, bad pins, status failures, successes.
  run([&](PrintReplyFn done) { orv_print(services(), kBadNetwork, "AAAA", done); });
  run([&](PrintReplyFn done) { orv_print(services(), kNetwork, "", done); });
  run([&](PrintReplyFn done) { orv_open_drawer(services(), kNetwork, 7, done); });
  run([&](PrintReplyFn done) { orv_status(services(), InstalledTarget{"Nowhere"}, done); });
  run([&](PrintReplyFn done) { orv_print(services(), kNetwork, "AAAA", done); });

  const auto records = recorder.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, log::Level::Warn);
  EXPECT_EQ(records[0].target, "orv_till_lib::bridge");
  EXPECT_EQ(records[0].message,
            "print failed: Some(\"timeout\") Some(\"The printer did not answer in time\")");
}

TEST_F(PrintCommands, AbnormalEndIsLoggedWithItsDescription) {
  LogRecorder recorder;
  pool.mode = Pool::Mode::Drop;
  // The job's body never runs here, so the warning has to come from the handling of the lost job,
  // not from the printing code.
  run([&](PrintReplyFn done) { orv_print(services(), kNetwork, "AAAA", done); });
  const auto records = recorder.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].message,
            "print failed: Some(\"io\") Some(\"the job was cancelled before it ran\")");
}

}  // namespace
}  // namespace orv::core
