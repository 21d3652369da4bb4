// The spooler transport's call order, error texts and clean-up, driven
// through a scripted spooler.
#include <gtest/gtest.h>

#include "core/printing/spooler.hpp"
#include "fake_spooler.hpp"

namespace orv::core {
namespace {

using orv::testing::FakeSpooler;

// Five bytes, among them control bytes and a line feed, so comparing the written data with this
// shows whether a job went through byte for byte.
const Bytes kJob = {0x1B, 0x40, 'h', 'i', '\n'};

// Returns a fresh fake by value with one default printer installed, so a test can script failures
// or printer properties before its first call. The fake keys printers by UTF-16 name, while the
// functions under test are given UTF-8.
FakeSpooler with_printer(const std::u16string& name = u"Bar") {
  FakeSpooler spooler;
  spooler.printers[name] = {};
  return spooler;
}

// Both forms look up the system text by HRESULT and differ in the number in parentheses: the
// result form shows the signed HRESULT, the job form the plain Win32 code. For code 5 the HRESULT
// is 0x80070005, which reads 2147942405 unsigned and -2147024891 signed.
TEST(SpoolerErrorText, ResultFormUsesTheHresultAndJobFormTheCode) {
  FakeSpooler spooler;
  EXPECT_EQ(hresult_from_win32(5), -2147024891);
  // Zero and negative codes come back unchanged, so success stays 0 and a value that is already an
  // HRESULT isn't wrapped twice.
  EXPECT_EQ(hresult_from_win32(0), 0);
  EXPECT_EQ(hresult_from_win32(-5), -5);
  // Just the low 16 bits fit beside 0x8007, so 0x12345 loses its leading 1 and becomes 0x80072345.
  EXPECT_EQ(hresult_from_win32(0x12345), static_cast<std::int32_t>(0x80072345u));
  EXPECT_EQ(result_form_text(spooler, 5), "System text 2147942405. (-2147024891)");
  EXPECT_EQ(job_form_text(spooler, 5), "System text 2147942405. (5)");
  EXPECT_EQ(result_form_text(spooler, 0), "System text 0. (0)");
  // A COM description replaces the system text in the job form, with its outer spaces trimmed; the
  // number in parentheses stays the Win32 code.
  spooler.com_description = " The COM error. ";
  EXPECT_EQ(job_form_text(spooler, 5), "The COM error. (5)");
  // Only the job form looks at the thread's COM error.
  EXPECT_EQ(result_form_text(spooler, 5), "System text 2147942405. (-2147024891)");
}

TEST(SpoolRawJob, OneRawDocumentWithOnePageThenClose) {
  auto spooler = with_printer();
  ASSERT_TRUE(spool_raw_job(spooler, "Bar", "Orvane receipt", kJob).ok());
  EXPECT_EQ(spooler.written, kJob);
  EXPECT_EQ(spooler.documents, std::vector<std::u16string>{u"Orvane receipt"});
  // The page nests inside the document and the document inside the open handle, so they must end
  // in reverse order. The single write shows that a job taken whole isn't sent again.
  EXPECT_EQ(spooler.calls, (std::vector<std::string>{"open Bar", "start_doc", "start_page",
                                                     "write", "end_page", "end_doc", "close"}));
  EXPECT_TRUE(spooler.open_handles.empty());
}

TEST(SpoolRawJob, PartialWritesContinueWithTheRest) {
  auto spooler = with_printer();
  // With two bytes taken per call, the five-byte job needs writes of 2, 2 and 1. Restarting from
  // the front or skipping ahead would change the bytes compared below.
  spooler.write_limit = 2;
  ASSERT_TRUE(spool_raw_job(spooler, "Bar", "Orvane receipt", kJob).ok());
  EXPECT_EQ(spooler.written, kJob);
}

TEST(SpoolRawJob, NotInstalledIsNotFound) {
  FakeSpooler spooler;
  auto result = spool_raw_job(spooler, "Nowhere", "Orvane receipt", kJob);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(to_reply(result.error()),
            reply_failure("not_found", "That printer isn't installed on this PC"));
  EXPECT_TRUE(spooler.written.empty());
}

// A failed open is split by cause: an unknown name becomes not_found, while another code, here 5,
// is reported as a spooler error carrying the HRESULT. Later steps carry the plain code instead.
TEST(SpoolRawJob, OpenFailureOtherThanNameIsSpoolerInResultForm) {
  auto spooler = with_printer();
  spooler.failures["open"] = 5;
  auto result = spool_raw_job(spooler, "Bar", "Orvane receipt", kJob);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(to_reply(result.error()),
            reply_failure("spooler", "System text 2147942405. (-2147024891)"));
}

TEST(SpoolRawJob, DriverThatRefusesRawWritesNothing) {
  auto spooler = with_printer();
  spooler.printers[u"Bar"].rejects_raw = true;
  auto result = spool_raw_job(spooler, "Bar", "Orvane receipt", kJob);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(to_reply(result.error()),
            reply_failure("driver",
                          "This printer's Windows driver doesn't accept receipt data. Install "
                          "the maker's driver, or use \"Generic / Text Only\"."));
  EXPECT_TRUE(spooler.written.empty());
  // The refusal comes from starting the document, so there is no page or document to end, but the
  // handle was opened and still has to be closed.
  EXPECT_EQ(spooler.calls, (std::vector<std::string>{"open Bar", "start_doc", "close"}));
}

// One failing step and the exact calls expected around it. The step name is used as the key into
// the fake's failures and is spelled as in the call log.
struct StepCase {
  std::string failing;
  std::vector<std::string> calls;
};

class SpoolStepFailure : public ::testing::TestWithParam<StepCase> {};

// The text is looked up by HRESULT, 0x80070000 + 1722 = 2147944122, while the parentheses keep
// 1722. An error on the way out must not leave a handle or document open.
TEST_P(SpoolStepFailure, GivesTheJobFormAndEndsWhatWasStarted) {
  auto spooler = with_printer();
  spooler.failures[GetParam().failing] = 1722;
  auto result = spool_raw_job(spooler, "Bar", "Orvane test page", kJob);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(to_reply(result.error()), reply_failure("spooler", "System text 2147944122. (1722)"));
  EXPECT_EQ(spooler.calls, GetParam().calls);
  EXPECT_TRUE(spooler.open_handles.empty());
  EXPECT_FALSE(spooler.doc_open);
}

// Clean-up undoes just the steps that succeeded: a failed start_page gets no end_page, but its
// document is ended. A failed end_page or end_doc isn't tried a second time, and the calls after
// it still run.
INSTANTIATE_TEST_SUITE_P(
    Table, SpoolStepFailure,
    ::testing::Values(
        StepCase{"start_doc", {"open Bar", "start_doc", "close"}},
        StepCase{"start_page", {"open Bar", "start_doc", "start_page", "end_doc", "close"}},
        StepCase{"write",
                 {"open Bar", "start_doc", "start_page", "write", "end_page", "end_doc", "close"}},
        StepCase{"end_page",
                 {"open Bar", "start_doc", "start_page", "write", "end_page", "end_doc", "close"}},
        StepCase{"end_doc",
                 {"open Bar", "start_doc", "start_page", "write", "end_page", "end_doc",
                  "close"}}));

// A write that succeeds but takes nothing makes no progress, so retrying the rest could loop
// forever. It counts as a failure with code 0, which gives the 0 in both places of the text.
TEST(SpoolRawJob, ZeroBytesWrittenIsAFailure) {
  auto spooler = with_printer();
  spooler.write_limit = 0;
  auto result = spool_raw_job(spooler, "Bar", "Orvane receipt", kJob);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(to_reply(result.error()), reply_failure("spooler", "System text 0. (0)"));
  EXPECT_FALSE(spooler.doc_open);
  EXPECT_TRUE(spooler.open_handles.empty());
}

// By the time the handle is closed the document has already ended, so a close error doesn't turn a
// delivered job into a failed one.
TEST(SpoolRawJob, CloseFailureIsIgnored) {
  auto spooler = with_printer();
  spooler.failures["close"] = 6;
  EXPECT_TRUE(spool_raw_job(spooler, "Bar", "Orvane receipt", kJob).ok());
}

struct StatusCase {
  std::string name;
  std::uint32_t status;
  std::uint32_t attributes;
  std::optional<std::string> detail;  // nullopt: usable
};

class SpoolerStatus : public ::testing::TestWithParam<StatusCase> {};

// The first match decides the text: offline or not available, then out of paper, then error, and
// last the attribute for use offline. Thus 0x80 | 0x10 reads as offline and 0x10 | 0x2 as out of
// paper. Paused, busy, jam and door-open bits don't block printing.
TEST_P(SpoolerStatus, LooksAtTheBitsInOrder) {
  auto spooler = with_printer();
  spooler.printers[u"Bar"].status = GetParam().status;
  spooler.printers[u"Bar"].attributes = GetParam().attributes;
  auto result = query_spooler_status(spooler, "Bar");
  if (!GetParam().detail) {
    EXPECT_TRUE(result.ok()) << GetParam().name;
  } else {
    ASSERT_FALSE(result.ok()) << GetParam().name;
    EXPECT_EQ(to_reply(result.error()), reply_failure("offline", *GetParam().detail))
        << GetParam().name;
  }
  EXPECT_TRUE(spooler.open_handles.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, SpoolerStatus,
    ::testing::Values(
        StatusCase{"ready", 0, 0, std::nullopt},
        StatusCase{"paused", 0x1, 0, std::nullopt},
        StatusCase{"busy, printing, paper jam, door open", 0x200 | 0x400 | 0x8 | 0x400000, 0,
                   std::nullopt},
        StatusCase{"offline", 0x80, 0, "Windows reports the printer offline"},
        StatusCase{"not available", 0x1000, 0, "Windows reports the printer offline"},
        StatusCase{"offline and out of paper", 0x80 | 0x10, 0,
                   "Windows reports the printer offline"},
        StatusCase{"out of paper", 0x10, 0, "The printer is out of paper"},
        StatusCase{"paper out and error", 0x10 | 0x2, 0, "The printer is out of paper"},
        StatusCase{"error", 0x2, 0, "Windows reports a printer error"},
        StatusCase{"use printer offline", 0, 0x400,
                   "\"Use printer offline\" is ticked in Windows"},
        StatusCase{"error wins over use offline", 0x2, 0x400,
                   "Windows reports a printer error"},
        StatusCase{"shared and ready", 0, 0x10, std::nullopt}));

// Status and attributes are read separately, so losing the status still leaves the attribute
// check.
TEST(SpoolerStatus, UnreadableStatusFallsBackToTheAttributes) {
  auto spooler = with_printer();
  spooler.printers[u"Bar"].status_readable = false;
  // If this were read, the answer would be the offline text, so the different text expected below
  // proves that the attributes decided.
  spooler.printers[u"Bar"].status = 0x80;  // never seen
  spooler.printers[u"Bar"].attributes = 0x400;
  auto result = query_spooler_status(spooler, "Bar");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().text, "\"Use printer offline\" is ticked in Windows");

  // With neither source readable nothing speaks against the printer, and it counts as usable.
  spooler.printers[u"Bar"].info4_readable = false;
  EXPECT_TRUE(query_spooler_status(spooler, "Bar").ok());
}

TEST(SpoolerStatus, NotInstalledIsNotFound) {
  FakeSpooler spooler;
  auto result = query_spooler_status(spooler, "Kitchen");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().kind, SpoolFailure::Kind::NotInstalled);
}

TEST(PrinterList, DefaultFirstThenLowerCasedNames) {
  FakeSpooler spooler;
  spooler.printers[u"kitchen"] = {};
  spooler.printers[u"Office"] = {};
  spooler.printers[u"Bar"] = {};
  spooler.default_name = u"Office";
  // Office would sort last by lower-cased name, so its first place can come just from being the
  // default.
  auto list = list_installed_printers(spooler);
  ASSERT_TRUE(list.ok());
  std::vector<std::string> names;
  for (const auto& entry : *list) names.push_back(entry.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Office", "Bar", "kitchen"}));
  EXPECT_TRUE(spooler.open_handles.empty());
}

// A missing, unreadable or undecodable port becomes null without dropping the printer, and default
// and shared are written when true. Lower-casing also fixes the order here: a backslash sorts
// before a small b but after a capital B.
TEST(PrinterList, EntriesCarryPortDefaultAndShared) {
  FakeSpooler spooler;
  spooler.printers[u"Office"].port = u"IP_10.0.0.9";
  spooler.printers[u"\\\\pc\\Bar"].attributes = 0x10;
  spooler.printers[u"\\\\pc\\Bar"].port = std::nullopt;
  spooler.printers[u"Unreadable"].port_readable = false;
  spooler.printers[u"Bad port"].port = std::u16string{u'A', static_cast<char16_t>(0xD800)};
  spooler.default_name = u"Office";
  auto list = list_installed_printers(spooler);
  ASSERT_TRUE(list.ok());
  EXPECT_EQ(printer_list_to_json(*list).dump(),
            R"([{"id":"Office","name":"Office","kind":"windows","port":"IP_10.0.0.9","default":true},)"
            R"({"id":"\\\\pc\\Bar","name":"\\\\pc\\Bar","kind":"windows","port":null,"shared":true},)"
            R"({"id":"Bad port","name":"Bad port","kind":"windows","port":null},)"
            R"({"id":"Unreadable","name":"Unreadable","kind":"windows","port":null}])");
}

TEST(PrinterList, SkipsNullAndInvalidNamesAndMatchesDefaultExactly) {
  FakeSpooler spooler;
  spooler.printers[u"office"] = {};
  // A null name and one with a lone surrogate can't be shown as text, so they are skipped without
  // failing the list.
  spooler.enumeration = std::vector<platform::EnumeratedPrinter>{
      {std::nullopt, 0},
      {std::u16string{u'X', static_cast<char16_t>(0xDC00)}, 0},
      {u"office", 0},
      {u"\u00C9cran", 0},
      {u"ab", 0},
      {u"Abc", 0}};
  spooler.default_name = u"Office";  // differs in case: not the default
  auto list = list_installed_printers(spooler);
  ASSERT_TRUE(list.ok());
  std::vector<std::string> names;
  for (const auto& entry : *list) {
    names.push_back(entry.name);
    EXPECT_FALSE(entry.is_default);
  }
  // Code point order after lower-casing; a prefix comes first; É after ASCII.
  EXPECT_EQ(names, (std::vector<std::string>{"ab", "Abc", "office", "\u00C9cran"}));
}

TEST(PrinterList, EmptyPcGivesAnEmptyArray) {
  FakeSpooler spooler;
  auto list = list_installed_printers(spooler);
  ASSERT_TRUE(list.ok());
  EXPECT_EQ(printer_list_to_json(*list).dump(), "[]");
}

// Enumeration has two calls that can fail, one for the size and one for the data. Either one fails
// the whole list, with the signed HRESULT in parentheses: 1722 gives -2147023174.
TEST(PrinterList, EnumerationFailuresUseTheResultForm) {
  FakeSpooler spooler;
  spooler.failures["enum_size"] = 1722;
  auto list = list_installed_printers(spooler);
  ASSERT_FALSE(list.ok());
  EXPECT_EQ(failure_detail(list.error()), "System text 2147944122. (-2147023174)");

  auto second = with_printer();
  second.failures["enum"] = 5;
  auto failed = list_installed_printers(second);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failure_detail(failed.error()), "System text 2147942405. (-2147024891)");
}

}  // namespace
}  // namespace orv::core
