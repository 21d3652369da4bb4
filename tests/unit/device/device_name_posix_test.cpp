// The computer's name on Linux when the environment names none: the kernel's
// host name, not the fixed "This computer".
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "core/device/device_info.hpp"

namespace orv::core {
namespace {

// Unsets a variable for one test and puts it back afterwards.
class UnsetVariable {
 public:
  explicit UnsetVariable(const char* name) : name_(name) {
    if (const char* value = std::getenv(name)) saved_ = value;
    ::unsetenv(name);
  }
  ~UnsetVariable() {
    if (saved_) ::setenv(name_, saved_->c_str(), 1);
  }
  UnsetVariable(const UnsetVariable&) = delete;
  UnsetVariable& operator=(const UnsetVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

TEST(DeviceNamePosix, WithoutVariablesTheSystemHostNameNamesThePc) {
  UnsetVariable computer_name("COMPUTERNAME");
  UnsetVariable host_name("HOSTNAME");
  utsname system{};
  ASSERT_EQ(::uname(&system), 0);
  const std::string node_name = system.nodename;
  if (node_name.empty()) GTEST_SKIP() << "this system has no host name";
  EXPECT_EQ(current_device_name(), node_name);
  EXPECT_EQ(current_device_info("0.1.0").device_name, node_name);
}

TEST(DeviceNamePosix, ExportedHostNameStillComesFirst) {
  UnsetVariable computer_name("COMPUTERNAME");
  UnsetVariable host_name("HOSTNAME");
  ::setenv("HOSTNAME", "exported-name", 1);
  EXPECT_EQ(current_device_name(), "exported-name");
  ::unsetenv("HOSTNAME");
}

}  // namespace
}  // namespace orv::core
