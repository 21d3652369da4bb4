/*
 * Picks the first usable computer name from an ordered list of sources, ending in a fixed text, so
 * the result is never empty.
 */
#include "core/device/device_name.hpp"

#include "core/util/text.hpp"

namespace orv::core {

namespace {

bool usable(const std::optional<std::string>& name) {
  return name && is_valid_utf8(*name) && !trim_white_space(*name).empty();
}

}  // namespace

std::string device_name(const EnvironmentReader& read_environment,
                        const HostNameReader& read_host_name) {
  for (const std::string_view name : {std::string_view("COMPUTERNAME"), std::string_view("HOSTNAME")}) {
    std::optional<std::string> value = read_environment(name);
    if (usable(value)) return std::move(*value);
  }
  // The reader may be left out, and calling an empty std::function would throw.
  if (read_host_name) {
    std::optional<std::string> host_name = read_host_name();
    if (usable(host_name)) return std::move(*host_name);
  }
  return std::string(kUnknownDeviceName);
}

}  // namespace orv::core
