// The POSIX side of the printing platform layer: errno values in the same
// categories as their Winsock counterparts; and a program given no installed
// printers.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "core/printing/installed_printers.hpp"
#include "core/printing/net_print.hpp"

namespace orv::core {
namespace {

using platform::SocketCategory;

// print_raw and status give errors that to_reply turns into a full reply, code and text, while
// list gives one that is read as text alone through failure_detail.
TEST(NoInstalledPrinters, EveryOperationIsUnsupported) {
  const std::string text = "Printing to installed printers only works on Windows";
  InstalledPrinters& printers = no_installed_printers();
  auto job = printers.print_raw("Bar", "Orvane receipt", Bytes{1});
  // ASSERT ends the test here if the call succeeded, since the next line reads error(), which a
  // successful result does not hold.
  ASSERT_FALSE(job.ok());
  EXPECT_EQ(to_reply(job.error()), reply_failure("unsupported", text));
  auto status = printers.status("Bar");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(to_reply(status.error()), reply_failure("unsupported", text));
  auto list = printers.list();
  ASSERT_FALSE(list.ok());
  EXPECT_EQ(failure_detail(list.error()), text);
}

struct ErrnoCase {
  int code;
  SocketCategory category;
};

class ErrnoCategories : public ::testing::TestWithParam<ErrnoCase> {};

TEST_P(ErrnoCategories, MatchTheWinsockTable) {
  // The strerror text names the failing row, because the raw number differs between POSIX systems.
  EXPECT_EQ(platform::system_sockets().category(GetParam().code), GetParam().category)
      << std::strerror(GetParam().code);
}

// EAGAIN and EWOULDBLOCK may be the same number or two different ones under POSIX, so both are
// listed. EPIPE and ESHUTDOWN share one category, and EMFILE and EACCES check that a code with no
// category of its own falls to Other.
INSTANTIATE_TEST_SUITE_P(
    Table, ErrnoCategories,
    ::testing::Values(ErrnoCase{ECONNREFUSED, SocketCategory::Refused},
                      ErrnoCase{ECONNRESET, SocketCategory::Reset},
                      ErrnoCase{ECONNABORTED, SocketCategory::Aborted},
                      ErrnoCase{ENOTCONN, SocketCategory::NotConnected},
                      ErrnoCase{EPIPE, SocketCategory::BrokenPipe},
                      ErrnoCase{ESHUTDOWN, SocketCategory::BrokenPipe},
                      ErrnoCase{EHOSTUNREACH, SocketCategory::HostUnreachable},
                      ErrnoCase{ENETUNREACH, SocketCategory::NetworkUnreachable},
                      ErrnoCase{EADDRNOTAVAIL, SocketCategory::AddressNotAvailable},
                      ErrnoCase{EAGAIN, SocketCategory::WouldBlock},
                      ErrnoCase{EWOULDBLOCK, SocketCategory::WouldBlock},
                      ErrnoCase{ETIMEDOUT, SocketCategory::TimedOut},
                      ErrnoCase{EINTR, SocketCategory::Interrupted},
                      ErrnoCase{EMFILE, SocketCategory::Other},
                      ErrnoCase{EACCES, SocketCategory::Other}));

TEST(SystemSocketMessages, AreTheSystemTextWithoutTrailingSpace) {
  const std::string message = platform::system_sockets().message(ECONNREFUSED);
  // strerror may reuse its buffer on a later call, so its text is copied into a std::string at
  // once.
  EXPECT_EQ(message, std::string(std::strerror(ECONNREFUSED)));
  EXPECT_FALSE(message.empty());
  // An io failure carries it in the "{address}: {error}" form.
  const NetworkDestination destination{{{10, 0, 0, 1}}, 9100};
  // The category is Other, so the text passed in is what the failure has to show. The "(os error
  // N)" part is added here by the test, not by message(); on Linux, where EMFILE is 24, the result
  // ends in "(os error 24)".
  const auto failure = classify_socket_failure(
      {SocketCategory::Other, platform::system_sockets().message(EMFILE) + " (os error " +
                                  std::to_string(EMFILE) + ")"},
      destination);
  EXPECT_EQ(failure.text, "10.0.0.1:9100: " + std::string(std::strerror(EMFILE)) +
                              " (os error " + std::to_string(EMFILE) + ")");
}

}  // namespace
}  // namespace orv::core
