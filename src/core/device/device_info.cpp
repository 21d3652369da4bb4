/*
 * Gathers the facts about this PC and turns them into the JSON reply, keeping nothing between
 * calls.
 */
#include "core/device/device_info.hpp"

#include "core/device/device_name.hpp"
#include "core/device/os_name.hpp"
#include "platform/device/device_facts.hpp"

namespace orv::core {

Json device_info_to_json(const DeviceInfo& info) {
  Json object = Json::object();
  object["appVersion"] = info.app_version;
  object["deviceName"] = info.device_name;
  object["os"] = info.os;
  object["platform"] = info.platform;
  object["release"] = info.release;
  return object;
}

std::string current_device_name() {
  // Passes the platform's readers as functions, so device_name holds the order of fallbacks and
  // asks for the host name only when the environment gives no usable name.
  return device_name(platform::environment_variable, platform::system_host_name);
}

DeviceInfo current_device_info(std::string_view app_version) {
  // `release` is not assigned below and keeps its default, true.
  DeviceInfo info;
  info.app_version = std::string(app_version);
  info.device_name = current_device_name();
  info.os = os_display_name();
  info.platform = std::string(platform::platform_name());
  return info;
}

Json info_command(std::string_view app_version) {
  return device_info_to_json(current_device_info(app_version));
}

}  // namespace orv::core
