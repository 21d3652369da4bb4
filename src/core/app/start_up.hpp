// The start-up step: run once by the host on the UI thread, before any window
// exists. It announces the program, keeps the PC awake, brings start with the
// OS in line with the saved choice, and opens the till window on the start
// page with the page shell script and the navigation hooks.
#pragma once

#include <functional>
#include <string>

#include "core/host/host.hpp"
#include "core/shell/navigation_policy.hpp"
#include "core/shell/supervision.hpp"
#include "core/url/reference_urls.hpp"
#include "core/util/result.hpp"

namespace orv::core {

struct StartUpContext {
  Host& host;
  // The site URL for the start line and the page shell script; the local
  // origin for the start page.
  const ReferenceUrls& urls;
  NavigationPolicy& navigation;
  Supervisor& supervisor;
  // Facts for the start line.
  std::string os_name{};
  std::string device_name{};
  // "windows" or "linux", for the page shell script.
  std::string platform{};
  // The page shell script text, holding __ORV_CONFIG__ once.
  std::string shell_script{};
  // Asks the OS to keep the PC and its display awake for as long as the
  // program runs.
  std::function<void()> keep_awake{};
  // Reads the saved settings and applies their start-with-the-OS choice;
  // failures are logged there and start-up goes on.
  std::function<void()> apply_saved_autostart{};
  // Starts the update service's background task without waiting for it.
  std::function<void()> start_update_service{};
};

Status start_up(StartUpContext& context);

// The start line: "Orvane Till {version} on {os} ({device}), site {site}".
std::string start_line(const std::string& version, const std::string& os,
                       const std::string& device, const std::string& site);

}  // namespace orv::core
