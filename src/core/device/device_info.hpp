// The reply of orv_info: facts about this PC and this build, read afresh on
// every call.
#pragma once

#include <string>
#include <string_view>

#include "core/util/json.hpp"

namespace orv::core {

struct DeviceInfo {
  std::string app_version;
  std::string device_name;
  std::string os;
  std::string platform;
  bool release = true;
};

// Keys in this order: appVersion, deviceName, os, platform, release.
Json device_info_to_json(const DeviceInfo& info);

// The computer's name on the PC this runs on (environment, then the system's
// host name), read afresh.
std::string current_device_name();

// The facts of the PC this runs on, with the given application version.
DeviceInfo current_device_info(std::string_view app_version);

// orv_info: the device info of this PC as JSON.
Json info_command(std::string_view app_version);

}  // namespace orv::core
