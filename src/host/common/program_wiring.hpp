// What each host's main hands from the program to its host: the page calls,
// the second starts and the two origin tests of the access list, and the
// page shell script built into the program.
#pragma once

#include <string>
#include <utility>

#include "core/app/program.hpp"
#include "host/common/embedded_files.hpp"

namespace orv::host {

// `config` is a host's configuration with command_handler, on_second_start,
// is_local_origin and is_site_origin; `program` outlives the host.
template <typename HostConfig>
void connect_program(HostConfig& config, core::Program& program) {
  config.command_handler = [&program](core::PageCall call) {
    return program.dispatch(std::move(call));
  };
  config.on_second_start = [&program] { program.second_start(); };
  config.is_local_origin = [&program](const orv::core::Url& url) {
    return program.is_local_origin(url);
  };
  config.is_site_origin = [&program](const orv::core::Url& url) {
    return program.is_site_origin(url);
  };
}

// The page shell script's text (shell.js, holding __ORV_CONFIG__ once).
inline std::string page_shell_script() {
  for (const auto& file : page_shell_files()) {
    return std::string(reinterpret_cast<const char*>(file.data), file.size);
  }
  return {};
}

}  // namespace orv::host
