// The spooler transport over the real winspool of the Windows build.
#include <gtest/gtest.h>

#include "core/printing/installed_printers.hpp"
#include "platform/windows/printing/spooler_windows.hpp"

namespace orv::core {
namespace {

TEST(Winspool, NameThatIsNotInstalledIsNotFound) {
  const std::string name = "Orvane test printer that is not installed";
  SpoolerPrinters printers(platform::system_spooler());
  auto job = printers.print_raw(name, "Orvane receipt", Bytes{0x1B, 0x40});
  ASSERT_FALSE(job.ok());
  // The print failure is checked as the reply built from it, with its code and wording, while the
  // status failure below is checked by its kind alone.
  EXPECT_EQ(to_reply(job.error()),
            reply_failure("not_found", "That printer isn't installed on this PC"));
  auto status = printers.status(name);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().kind, SpoolFailure::Kind::NotInstalled);
}

TEST(Winspool, PcWithoutPrintersListsAnEmptyArray) {
  auto list = SpoolerPrinters(platform::system_spooler()).list();
  ASSERT_TRUE(list.ok()) << failure_detail(list.error());
  // Having no printers is a success with an empty array, not an error and not null.
  EXPECT_EQ(printer_list_to_json(*list).dump(), "[]")
      << "this prefix has printers installed; the test expects a fresh one";
}

TEST(Winspool, SystemMessagesAreTrimmedText) {
  const auto& spooler = platform::system_spooler();
  EXPECT_TRUE(spooler.available());
  const std::string text = result_form_text(spooler, 5);
  // Windows error 5 wrapped as an HRESULT is 0x80070005, which is -2147024891 as a signed 32-bit
  // number; the job form keeps the plain 5. Only the ends are compared because the words before
  // them come from the system.
  EXPECT_EQ(text.substr(text.size() - std::string(" (-2147024891)").size()), " (-2147024891)");
  EXPECT_NE(text.front(), ' ');
  EXPECT_EQ(job_form_text(spooler, 5).substr(job_form_text(spooler, 5).size() - 4), " (5)");
}

}  // namespace
}  // namespace orv::core
