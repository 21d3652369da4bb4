// Installed printers as print server queues: the state rules, the failure
// texts and codes the till page gets, the names that never reach the server,
// the ports shown in the list, and the order of the list.
#include "core/printing/queue_printers.hpp"

#include <gtest/gtest.h>

#include <ostream>

#include "core/printing/print_commands.hpp"
#include "fake_print_queues.hpp"
#include "support/param_name.hpp"

namespace orv::core {
namespace {

using orv::testing::FakePrintQueues;
using platform::QueueError;
using platform::QueueListing;
using platform::QueueRunState;
using platform::QueueState;

struct StateCase {
  std::string name;
  QueueState state;
  std::optional<std::string> offline_text;  // nullopt: usable
};

// Rows print as their names when a case fails.
template <typename Row>
void print_row(const Row& row, std::ostream* out) {
  *out << row.name;
}
void PrintTo(const StateCase& row, std::ostream* out) {
  print_row(row, out);
}

class QueueStates : public ::testing::TestWithParam<StateCase> {};

TEST_P(QueueStates, AreUsableOrOfflineWithTheirReason) {
  auto usable = usable_queue(GetParam().state);
  if (!GetParam().offline_text) {
    EXPECT_TRUE(usable.ok()) << failure_detail(usable.error());
    return;
  }
  ASSERT_FALSE(usable.ok());
  EXPECT_EQ(to_reply(usable.error()), reply_failure("offline", *GetParam().offline_text));
}

QueueState with(QueueRunState run, bool accepting, std::vector<std::string> reasons,
                std::string message = "") {
  return QueueState{run, accepting, std::move(reasons), std::move(message)};
}

INSTANTIATE_TEST_SUITE_P(
    Table, QueueStates,
    ::testing::Values(
        StateCase{"idle", with(QueueRunState::Idle, true, {}), std::nullopt},
        StateCase{"printing", with(QueueRunState::Processing, true, {}), std::nullopt},
        StateCase{"stopped_with_message",
                  with(QueueRunState::Stopped, true, {"paused"}, " Paused "),
                  "CUPS has stopped this printer: Paused"},
        StateCase{"stopped_without_message", with(QueueRunState::Stopped, true, {"paused"}),
                  "CUPS has stopped this printer"},
        // A stopped queue is named first, whatever else it reports.
        StateCase{"stopped_and_refusing_and_offline",
                  with(QueueRunState::Stopped, false, {"offline-report"}),
                  "CUPS has stopped this printer"},
        StateCase{"refusing_jobs", with(QueueRunState::Idle, false, {}),
                  "CUPS is refusing jobs for this printer"},
        StateCase{"offline_report", with(QueueRunState::Idle, true, {"offline-report"}),
                  "CUPS reports the printer offline"},
        StateCase{"offline_before_paper",
                  with(QueueRunState::Idle, true, {"media-empty-error", "offline"}),
                  "CUPS reports the printer offline"},
        StateCase{"paper_out", with(QueueRunState::Idle, true, {"media-empty-error"}),
                  "The printer is out of paper"},
        StateCase{"paper_needed", with(QueueRunState::Processing, true, {"media-needed"}),
                  "The printer is out of paper"},
        StateCase{"paper_report_only", with(QueueRunState::Idle, true, {"media-empty-report"}),
                  std::nullopt},
        StateCase{"jam", with(QueueRunState::Idle, true, {"toner-low-warning", "media-jam-error"}),
                  "CUPS reports a printer error (media-jam)"},
        StateCase{"warning_only", with(QueueRunState::Idle, true, {"toner-low-warning"}),
                  std::nullopt}),
    orv::testing::ParamName());

struct FailureCase {
  std::string name;
  QueueError error;
  PrintReply reply;
};

void PrintTo(const FailureCase& row, std::ostream* out) {
  print_row(row, out);
}

class QueueFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(QueueFailures, MapToTheSpoolerCodes) {
  EXPECT_EQ(to_reply(queue_failure(GetParam().error)), GetParam().reply);
}

INSTANTIATE_TEST_SUITE_P(
    Table, QueueFailures,
    ::testing::Values(
        FailureCase{"not_found",
                    {QueueError::Kind::NotFound, "The printer or class does not exist."},
                    reply_failure("not_found", "That printer isn't installed on this PC")},
        FailureCase{
            "unreachable",
            {QueueError::Kind::Unreachable, "/run/cups/cups.sock"},
            reply_failure("spooler",
                          "The CUPS printing service can't be reached at /run/cups/cups.sock")},
        FailureCase{"unreachable_without_text",
                    {QueueError::Kind::Unreachable, ""},
                    reply_failure("spooler", "The CUPS printing service can't be reached")},
        FailureCase{"timed_out",
                    {QueueError::Kind::TimedOut, "Connection timed out"},
                    reply_failure("spooler", "The CUPS printing service did not answer in time")},
        FailureCase{"raw_refused",
                    {QueueError::Kind::FormatRefused, "Unsupported document-format"},
                    reply_failure("driver",
                                  "This printer's CUPS queue doesn't accept receipt data. Set it "
                                  "up as a raw queue, or with the maker's driver.")},
        FailureCase{"not_accepting",
                    {QueueError::Kind::NotAccepting, "Destination is not accepting jobs."},
                    reply_failure("offline", "CUPS is refusing jobs for this printer")},
        FailureCase{"refused",
                    {QueueError::Kind::Refused, "Forbidden"},
                    reply_failure("spooler", "CUPS refused the request: Forbidden")},
        FailureCase{"client_missing",
                    {QueueError::Kind::ClientMissing,
                     "libcups.so.2: cannot open shared object file: No such file or directory"},
                    reply_failure("spooler",
                                  "The CUPS client library (package libcups2) could not be loaded: "
                                  "libcups.so.2: cannot open shared object file: No such file or "
                                  "directory")}),
    orv::testing::ParamName());

struct NameCase {
  std::string name;
  std::string queue;
  bool accepted;
};

void PrintTo(const NameCase& row, std::ostream* out) {
  print_row(row, out);
}

class QueueNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(QueueNames, AreThoseCupsCanHave) {
  EXPECT_EQ(is_queue_name(GetParam().queue), GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Table, QueueNames,
    ::testing::Values(NameCase{"plain", "Receipt", true},
                      NameCase{"punctuation", "Bar-1_front.2@kitchen", true},
                      NameCase{"non_ascii",
                               "K\xC3\xBC"
                               "che",
                               true},
                      NameCase{"longest", std::string(127, 'a'), true},
                      NameCase{"too_long", std::string(128, 'a'), false},
                      NameCase{"empty", "", false}, NameCase{"space", "Bar 1", false},
                      NameCase{"tab", "Bar\t1", false}, NameCase{"delete", "Bar\x7F", false},
                      NameCase{"path", "../admin", false}, NameCase{"backslash", "a\\b", false},
                      NameCase{"query", "Bar?x=1", false}, NameCase{"fragment", "Bar#1", false},
                      NameCase{"quote", "Bar's", false}, NameCase{"double_quote", "\"Bar\"", false},
                      NameCase{"invalid_utf8", "Bar\xC3", false}),
    orv::testing::ParamName());

struct PortCase {
  std::string name;
  std::string uri;
  std::optional<std::string> port;
};

void PrintTo(const PortCase& row, std::ostream* out) {
  print_row(row, out);
}

class DevicePorts : public ::testing::TestWithParam<PortCase> {};

TEST_P(DevicePorts, ShowWhereTheQueuePrintsWithoutSecrets) {
  EXPECT_EQ(device_port(GetParam().uri), GetParam().port);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DevicePorts,
    ::testing::Values(
        PortCase{"socket", "socket://192.168.1.50:9100", "socket://192.168.1.50:9100"},
        PortCase{"usb_serial_left_out", "usb://EPSON/TM-T20II?serial=X4L1234",
                 "usb://EPSON/TM-T20II"},
        PortCase{"password_left_out", "smb://till:secret@office/receipt", "smb://office/receipt"},
        PortCase{"ipp_fragment", "ipp://print.local:631/printers/bar#x",
                 "ipp://print.local:631/printers/bar"},
        PortCase{"device_path", "parallel:/dev/lp0", "parallel:/dev/lp0"},
        PortCase{"empty", "", std::nullopt}, PortCase{"no_scheme", "lp0", std::nullopt},
        PortCase{"scheme_only", "file:", std::nullopt},
        PortCase{"no_host", "socket://", std::nullopt},
        PortCase{"only_a_user", "smb://till:secret@", std::nullopt}),
    orv::testing::ParamName());

class QueuePrintersTest : public ::testing::Test {
 protected:
  FakePrintQueues queues;
  QueuePrinters printers{queues};
};

TEST_F(QueuePrintersTest, JobGoesToAUsableQueueWithItsDocumentName) {
  queues.states["Receipt"] = with(QueueRunState::Processing, true, {"offline-report"});
  auto printed = printers.print_raw("Receipt", "Orvane receipt", Bytes{0x1B, 0x40, 0x00});
  ASSERT_TRUE(printed.ok()) << failure_detail(printed.error());
  // An offline report does not stop a job: CUPS keeps trying the printer.
  ASSERT_EQ(queues.jobs.size(), 1u);
  EXPECT_EQ(queues.jobs[0],
            (FakePrintQueues::Job{"Receipt", "Orvane receipt", {0x1B, 0x40, 0x00}}));
}

struct HeldCase {
  std::string name;
  QueueState state;
  std::string text;
};

void PrintTo(const HeldCase& row, std::ostream* out) {
  print_row(row, out);
}

class JobsToQueuesThatCannotPrint : public QueuePrintersTest,
                                    public ::testing::WithParamInterface<HeldCase> {};

TEST_P(JobsToQueuesThatCannotPrint, AreReportedAndNeverHanded) {
  queues.states["Receipt"] = GetParam().state;
  auto printed = printers.print_raw("Receipt", "Orvane receipt", Bytes{1});
  ASSERT_FALSE(printed.ok());
  EXPECT_EQ(to_reply(printed.error()), reply_failure("offline", GetParam().text));
  EXPECT_EQ(queues.calls, std::vector<std::string>{"state Receipt"});
}

INSTANTIATE_TEST_SUITE_P(
    Table, JobsToQueuesThatCannotPrint,
    ::testing::Values(HeldCase{"stopped", with(QueueRunState::Stopped, true, {"paused"}, "Paused"),
                               "CUPS has stopped this printer: Paused"},
                      HeldCase{"refusing", with(QueueRunState::Idle, false, {}),
                               "CUPS is refusing jobs for this printer"}),
    orv::testing::ParamName());

TEST_F(QueuePrintersTest, NamesCupsCannotHaveAreNotInstalledAndNeverSent) {
  const PrintReply not_found =
      reply_failure("not_found", "That printer isn't installed on this PC");
  auto printed = printers.print_raw("../jobs", "Orvane receipt", Bytes{1});
  ASSERT_FALSE(printed.ok());
  EXPECT_EQ(to_reply(printed.error()), not_found);
  auto status = printers.status("Bar?x");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(to_reply(status.error()), not_found);
  EXPECT_TRUE(queues.calls.empty());
}

TEST_F(QueuePrintersTest, FailuresOfTheServerReachTheReply) {
  queues.states["Receipt"] = {};
  queues.failures["submit"] = {QueueError::Kind::FormatRefused, "document-format"};
  auto printed = printers.print_raw("Receipt", "Orvane test page", Bytes{1});
  ASSERT_FALSE(printed.ok());
  EXPECT_EQ(printed.error().kind, SpoolFailure::Kind::Driver);

  auto unknown = printers.status("Kitchen");
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().kind, SpoolFailure::Kind::NotInstalled);

  queues.failures["state"] = {QueueError::Kind::TimedOut, "Connection timed out"};
  auto late = printers.print_raw("Receipt", "Orvane receipt", Bytes{1});
  ASSERT_FALSE(late.ok());
  EXPECT_EQ(to_reply(late.error()),
            reply_failure("spooler", "The CUPS printing service did not answer in time"));
}

TEST_F(QueuePrintersTest, ListIsSortedAsOnWindowsWithPortsDefaultAndRemoteQueues) {
  queues.listing = {
      QueueListing{"kitchen", "socket://192.168.1.60:9100", false, false},
      QueueListing{"Office", "ipp://office.local/printers/laser", true, true},
      QueueListing{"Bar", "usb://EPSON/TM-T20II?serial=1", false, false},
      QueueListing{"Broken\xC3", "socket://192.168.1.61:9100", false, false},
      QueueListing{"Spare", "", false, false},
  };
  auto listed = printers.list();
  ASSERT_TRUE(listed.ok()) << failure_detail(listed.error());
  EXPECT_EQ(printer_list_to_json(*listed), Json::parse(R"([
              {"id":"Office","name":"Office","kind":"windows",
               "port":"ipp://office.local/printers/laser","default":true,"shared":true},
              {"id":"Bar","name":"Bar","kind":"windows","port":"usb://EPSON/TM-T20II"},
              {"id":"kitchen","name":"kitchen","kind":"windows","port":"socket://192.168.1.60:9100"},
              {"id":"Spare","name":"Spare","kind":"windows","port":null}])"));
}

TEST_F(QueuePrintersTest, ListFailureIsTheTextThePageShows) {
  queues.failures["list"] = {QueueError::Kind::Unreachable, "printserver:631"};
  auto listed = printers.list();
  ASSERT_FALSE(listed.ok());
  EXPECT_EQ(failure_detail(listed.error()),
            "The CUPS printing service can't be reached at printserver:631");
}

}  // namespace
}  // namespace orv::core
