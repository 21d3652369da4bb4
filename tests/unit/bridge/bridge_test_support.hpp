// Shared set-up of the bridge tests: a fake host showing a page, command
// bindings for the tests to fill, and a helper that dispatches one call and waits
// (bounded) for its reply.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/bridge/argument_decoding.hpp"
#include "core/bridge/command_bridge.hpp"
#include "core/url/reference_urls.hpp"
#include "core/util/log.hpp"
#include "orv_build_settings.hpp"
#include "support/fake_host.hpp"
#include "support/log_capture.hpp"

namespace orv::testing {

inline std::string site_page(const std::string& path = "device") {
  return std::string(orv::build::kSiteUrl) + path;
}

using LogRecorder = ::orv::testing::LogCapture;

struct Outcome {
  bool answered = false;
  bool resolved = false;
  core::Json value;
  bool handled = false;
};

class BridgeFixture {
 public:
  BridgeFixture() { host.set_url("main", site_page()); }

  core::Bridge bridge() { return core::Bridge{host, commands, locks, urls, printers}; }

  Outcome call(const std::string& command, core::Json args = core::Json::object(),
               bool bytes_payload = false) {
    core::PageCall page_call;
    page_call.command = command;
    page_call.args = std::move(args);
    page_call.bytes_payload = bytes_payload;
    return dispatch(std::move(page_call));
  }

  // A call whose argument text arrives as the host delivers it.
  Outcome call_text(const std::string& command, std::string_view args_text) {
    core::PageCall page_call;
    page_call.command = command;
    core::read_call_arguments(page_call, args_text, false);
    return dispatch(std::move(page_call));
  }

  Outcome dispatch(core::PageCall page_call) {
    auto responder = std::make_shared<RecordingResponder>();
    page_call.webview = core::WebViewRef{"main"};
    page_call.responder = responder;
    Outcome outcome;
    const auto b = bridge();
    outcome.handled = core::dispatch_command(b, std::move(page_call));
    if (outcome.handled) {
      outcome.answered = responder->wait(std::chrono::seconds(20));
      outcome.resolved = responder->resolved();
      outcome.value = responder->value();
    } else {
      outcome.answered = responder->answered();
    }
    host.wait_idle();
    return outcome;
  }

  FakeHost host;
  core::CommandBindings commands;
  core::PrintLocks locks;
  // The build's, as site_page() is.
  core::ReferenceUrls urls =
      core::make_reference_urls(orv::build::kSiteUrl, orv::build::kLocalOrigin);
  // The installed printers the host would make; none unless a test gives them.
  core::InstalledPrinters* printers = nullptr;
};

}  // namespace orv::testing
