// The CUPS client library is loaded on first use: a till that prints only to
// network printers never maps it, and a missing or wrong library gives a
// failure that names it.
#include "platform/posix/printing/cups_library.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/posix/printing/cups_queues.hpp"
#include "support/param_name.hpp"

namespace orv::platform {
namespace {

bool process_maps(const std::string& file) {
  std::ifstream maps("/proc/self/maps");
  std::stringstream text;
  text << maps.rdbuf();
  return text.str().find("/" + file) != std::string::npos;
}

TEST(CupsLibrary, IsLoadedOnlyWhenAnInstalledPrinterIsFirstUsed) {
  ASSERT_FALSE(process_maps(kCupsLibraryFile)) << "the program maps libcups from its start";
  CupsQueues queues(CupsServer{"/nonexistent/orvane-test/cups.sock", 0});
  auto listed = queues.list_queues();
  ASSERT_FALSE(listed.ok());
  // The library ran: the failure is its connection's, not a loading one.
  EXPECT_EQ(listed.error(),
            (QueueError{QueueError::Kind::Unreachable, "/nonexistent/orvane-test/cups.sock"}));
  EXPECT_TRUE(process_maps(kCupsLibraryFile));
}

struct LoadCase {
  std::string name;
  std::string file;
  std::string failure;  // the start of the failure text
};

void PrintTo(const LoadCase& row, std::ostream* out) {
  *out << row.name;
}

class CupsLibraryLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(CupsLibraryLoad, FailsNamingTheFile) {
  auto library = load_cups_library(GetParam().file.c_str());
  ASSERT_FALSE(library.ok());
  EXPECT_EQ(library.error().substr(0, GetParam().failure.size()), GetParam().failure)
      << library.error();
}

INSTANTIATE_TEST_SUITE_P(
    Table, CupsLibraryLoad,
    ::testing::Values(LoadCase{"missing", "libcups-orvane-absent.so.2",
                               "libcups-orvane-absent.so.2: cannot open shared object file"},
                      // A library that loads but is not the CUPS client.
                      LoadCase{"not_cups", "libc.so.6",
                               "libc.so.6: has no function cupsCancelJob2"}),
    orv::testing::ParamName());

}  // namespace
}  // namespace orv::platform
