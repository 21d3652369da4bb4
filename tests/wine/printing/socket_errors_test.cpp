// The Winsock layer's reading of error codes: which codes mean a refused,
// reset or unreachable connection, and every code the system uses for a
// time-out. The numbers are the documented values, so a wrong name in the
// table shows here.
#include <gtest/gtest.h>

#include <vector>

#include "platform/printing/socket.hpp"

namespace orv::platform {
namespace {

struct CategoryCase {
  int code;
  SocketCategory category;
};

class WindowsCodes : public ::testing::TestWithParam<CategoryCase> {};

TEST_P(WindowsCodes, FallInTheirCategory) {
  EXPECT_EQ(system_sockets().category(GetParam().code), GetParam().category) << GetParam().code;
}

std::vector<CategoryCase> windows_cases() {
  std::vector<CategoryCase> cases = {
      {10061, SocketCategory::Refused},          {10054, SocketCategory::Reset},
      {10053, SocketCategory::Aborted},          {10057, SocketCategory::NotConnected},
      {109, SocketCategory::BrokenPipe},         {232, SocketCategory::BrokenPipe},
      {10058, SocketCategory::BrokenPipe},       {1232, SocketCategory::HostUnreachable},
      {10065, SocketCategory::HostUnreachable},  {1231, SocketCategory::NetworkUnreachable},
      {10051, SocketCategory::NetworkUnreachable}, {10049, SocketCategory::AddressNotAvailable},
      {10035, SocketCategory::WouldBlock},       {10004, SocketCategory::Interrupted},
      {10022, SocketCategory::Other},            {5, SocketCategory::Other},
      {0, SocketCategory::Other}};
  for (int code : {10060, 121, 258, 594, 995, 1053, 1121, 1460, 5910, 7012, 7040, 8014, 8226,
                   9705, 13805, 15402, 15403}) {
    cases.push_back({code, SocketCategory::TimedOut});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, WindowsCodes, ::testing::ValuesIn(windows_cases()));

TEST(WinsockMessages, CodeWithoutSystemTextSaysUnknown) {
  EXPECT_EQ(system_sockets().message(0x7FFF'FFF0), "Unknown error");
}

TEST(WinsockMessages, RefusedHasTheSystemTextWithoutTheLineBreak) {
  const std::string text = system_sockets().message(10061);
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text, "Unknown error");
  EXPECT_NE(text.back(), '\n');
  EXPECT_NE(text.back(), ' ');
}

}  // namespace
}  // namespace orv::platform
