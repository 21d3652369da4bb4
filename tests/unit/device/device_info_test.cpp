#include "core/device/device_info.hpp"

#include <gtest/gtest.h>

#include "core/device/os_name.hpp"
#include "platform/device/device_facts.hpp"

namespace orv::core {
namespace {

TEST(DeviceInfo, HasItsFiveKeysInOrder) {
  DeviceInfo info{"1.4.0-beta.2+7", "TILL-01", "Windows 11 Pro 23H2 (build 22631)", "windows", true};
  EXPECT_EQ(device_info_to_json(info).dump(),
            R"j({"appVersion":"1.4.0-beta.2+7","deviceName":"TILL-01",)j"
            R"j("os":"Windows 11 Pro 23H2 (build 22631)","platform":"windows","release":true})j");
}

TEST(DeviceInfo, InfoCommandReportsThisPcWithTheGivenVersion) {
  const Json reply = info_command("0.1.0");
  ASSERT_TRUE(reply.is_object());
  std::vector<std::string> keys;
  for (const auto& [key, value] : reply.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"appVersion", "deviceName", "os", "platform", "release"}));
  // Each fact comes from its own source, so one in the place of another
  // shows; the sources themselves have tests of their own.
  EXPECT_EQ(reply["appVersion"], "0.1.0");
  EXPECT_EQ(reply["deviceName"], current_device_name());
  EXPECT_EQ(reply["os"], os_display_name());
  EXPECT_EQ(reply["platform"], std::string(platform::platform_name()));
  EXPECT_EQ(reply["release"], true);
}

}  // namespace
}  // namespace orv::core
