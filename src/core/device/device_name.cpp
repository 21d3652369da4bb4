#include "core/device/device_name.hpp"

#include "core/util/text.hpp"

namespace orv::core {

std::string device_name(const EnvironmentReader& read_environment) {
  for (const std::string_view name : {std::string_view("COMPUTERNAME"), std::string_view("HOSTNAME")}) {
    const std::optional<std::string> value = read_environment(name);
    if (!value || !is_valid_utf8(*value)) continue;
    if (trim_white_space(*value).empty()) continue;
    return *value;
  }
  return std::string(kUnknownDeviceName);
}

}  // namespace orv::core
