// The manifest address may name the running version and the platform through
// placeholders; they are filled in before each request.
#pragma once

#include <string>
#include <string_view>

namespace orv::core {

struct EndpointValues {
  std::string current_version;
  std::string target;       // system name, e.g. "windows"
  std::string arch;         // processor name, e.g. "x86_64"
  std::string bundle_type;  // installer kind, e.g. "nsis"
};

// Replaces {{current_version}}, {{target}}, {{arch}} and {{bundle_type}},
// written plainly or percent-encoded (%7B%7Btarget%7D%7D, either hex case).
std::string fill_endpoint_placeholders(std::string_view url, const EndpointValues& values);

}  // namespace orv::core
